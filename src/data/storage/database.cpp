#include "data/storage/database.h"

#include "data/storage/migrations.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <condition_variable>
#include <map>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace morvane {
namespace {

std::unexpected<Error> failure(const QString& path, const char* code, const QString& what) {
    return fail("Database " + path + ": " + what, code);
}

std::unexpected<Error> failure(const QString& path, const SQLite::Exception& exception) {
    const int code = exception.getErrorCode();
    const QString what = QString::fromUtf8(exception.what());
    if (code == SQLITE_BUSY)
        return failure(path, DATABASE_BUSY, what);
    return failure(path, code == SQLITE_CONSTRAINT ? DATABASE_CONSTRAINT : DATABASE_FAILED, what);
}

// Only reads, so that a file which is turned down stays as it was.
Result<int> usable_schema_version(SQLite::Database& connection, const QString& path) {
    Sql sql(connection);
    sql.scalar("SELECT count(*) FROM sqlite_master"); // throws for a damaged file
    const int version = stored_schema_version(sql);
    if (version < 0 || version > latest_schema_version())
        return failure(path, DATABASE_FAILED, "it was written by a newer version of the program");
    if (sqlite3_db_readonly(connection.getHandle(), "main") == 1)
        return failure(path, DATABASE_FAILED, "the file is read-only");
    return version;
}

// SQLite answers at once, without waiting, when other connections are opening a new file too.
void use_write_ahead_log(SQLite::Database& connection, std::chrono::milliseconds patience) {
    constexpr auto PAUSE = std::chrono::milliseconds(10);
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (true) {
        try {
            connection.exec("PRAGMA journal_mode=WAL");
            return;
        } catch (const SQLite::Exception& exception) {
            if (exception.getErrorCode() != SQLITE_BUSY ||
                std::chrono::steady_clock::now() >= give_up)
                throw;
        }
        std::this_thread::sleep_for(PAUSE);
    }
}

bool has_moved(SQLite::Database& connection) {
    int moved = 0;
    return sqlite3_file_control(connection.getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
               SQLITE_OK &&
           moved != 0;
}

// SQLite's own threshold for copying the log into the file.
constexpr int LONG_LOG_PAGES = 1000;

// Writers on the connections of one process to a file take turns here, and the next is woken as
// soon as the lock is free. SQLite's busy handler would sleep in steps of up to 100 ms, and a
// writer that commits often, on a thread of its own, could keep the window's writes waiting.
std::shared_ptr<std::recursive_timed_mutex> write_turn_of(const QString& path) {
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<std::recursive_timed_mutex>> turns;
    const QFileInfo file(path);
    const QString key = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    const std::scoped_lock lock(mutex);
    std::erase_if(turns, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<std::recursive_timed_mutex>& entry = turns[key];
    std::shared_ptr<std::recursive_timed_mutex> turn = entry.lock();
    if (!turn) {
        turn = std::make_shared<std::recursive_timed_mutex>();
        entry = turn;
    }
    return turn;
}

// SQLite counts the memory it holds under one lock of the whole process, which the threads that
// write the history, the replay's bars and the window's own reads would otherwise take turns on.
// Nothing here reads those counts. Asked once, before the first connection is opened.
void leave_memory_uncounted() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)once;
}

} // namespace

// Copies the log into the database file, with every sync that takes, on a thread of its own. A
// passive copy takes no lock that a writer waits for, and stops short of the frames that a reader
// still needs, or of the whole log while another connection copies it: what is left is tried again
// a little later, after pauses that double, until it is all in the file or a new commit asks.
class WalCheckpointer {
public:
    explicit WalCheckpointer(const QString& path) : _path(path.toStdString()) {}

    void ask() {
        {
            const std::scoped_lock lock(_mutex);
            _asked = true;
        }
        _wake.notify_one();
    }

private:
    // A reader lets go within moments; one that holds on for longer leaves the rest to the next
    // long log, some twenty seconds after the copy it held back.
    static constexpr auto FIRST_PAUSE = std::chrono::milliseconds(20);
    static constexpr int RETRIES = 10;

    void _run(const std::stop_token& stop) {
        std::unique_ptr<SQLite::Database> connection;
        const auto asked = [this] { return _asked; };
        // The tries since the last ask, while some of the log is still to be copied.
        std::optional<int> retried;
        std::unique_lock lock(_mutex);
        while (true) {
            if (!retried)
                _wake.wait(lock, stop, asked);
            else
                _wake.wait_for(lock, stop, FIRST_PAUSE * (1 << *retried), asked);
            // What was asked for before the close is still copied.
            if (stop.stop_requested() && !_asked)
                return;
            retried = _asked ? 0 : *retried + 1;
            _asked = false;
            lock.unlock();
            const bool whole = _copy(connection);
            lock.lock();
            if (whole || *retried == RETRIES)
                retried.reset();
        }
    }

    // Whether the whole log is in the file.
    bool _copy(std::unique_ptr<SQLite::Database>& connection) const {
        try {
            if (!connection) {
                auto opened = std::make_unique<SQLite::Database>(_path, SQLITE_OPEN_READWRITE |
                                                                            SQLITE_OPEN_NOMUTEX);
                // Until it has read, a connection has not found the log.
                opened->exec("SELECT count(*) FROM sqlite_master");
                connection = std::move(opened);
            }
            int frames = 0;
            int copied = 0;
            return sqlite3_wal_checkpoint_v2(connection->getHandle(), "main",
                                             SQLITE_CHECKPOINT_PASSIVE, &frames,
                                             &copied) == SQLITE_OK &&
                   copied == frames;
        } catch (const SQLite::Exception&) {
            return false;
        }
    }

    const std::string _path;
    std::mutex _mutex;
    std::condition_variable_any _wake;
    bool _asked = false;
    std::jthread _thread{[this](const std::stop_token& stop) { _run(stop); }};
};

Result<std::unique_ptr<Database>> Database::open(const QString& path, DatabaseOptions options) {
    if (!options.read_only && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return failure(path, DATABASE_FAILED, "its folder cannot be created");
    leave_memory_uncounted();
    try {
        // SQLite's own mutex would only repeat `_mutex`.
        const int flags =
            SQLITE_OPEN_NOMUTEX |
            (options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        auto connection = std::make_unique<SQLite::Database>(
            path.toStdString(), flags, static_cast<int>(options.busy_timeout.count()));
        std::unique_ptr<Database> database(new Database(path, std::move(connection)));
        if (options.read_only)
            return database;
        database->_write_turn = write_turn_of(path);
        database->_busy_timeout = options.busy_timeout;

        const Result<int> version = usable_schema_version(*database->_connection, path);
        if (!version)
            return fail(version.error());
        use_write_ahead_log(*database->_connection, options.busy_timeout);
        database->_connection->exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
        database->_checkpointer = std::make_unique<WalCheckpointer>(path);
        // Takes the place of SQLite's own copy at the commit that leaves the log long.
        sqlite3_wal_hook(
            database->_connection->getHandle(),
            [](void* checkpointer, sqlite3*, const char*, int pages) {
                if (pages >= LONG_LOG_PAGES)
                    static_cast<WalCheckpointer*>(checkpointer)->ask();
                return SQLITE_OK;
            },
            database->_checkpointer.get());
        if (*version < latest_schema_version()) {
            if (const Result<> migrated = database->write(migrate); !migrated)
                return fail(migrated.error());
        }
        return database;
    } catch (const SQLite::Exception& exception) {
        return failure(path, exception);
    }
}

Database::Database(QString path, std::unique_ptr<SQLite::Database> connection)
    : _path(std::move(path)), _connection(std::move(connection)) {}

Database::~Database() {
    close();
}

void Database::close() {
    // Keeps a first read apart from opening the connection after this.
    std::call_once(_apart_opening, [] {});
    if (_apart)
        _apart->close();
    const std::scoped_lock lock(_mutex);
    _connection.reset();
    _checkpointer.reset();
}

Database* Database::_apart_for_this_thread() {
    if (!_write_turn || _is_in_transaction_here())
        return nullptr;
    std::call_once(_apart_opening, [this] {
        if (auto opened = Database::open(_path, {.busy_timeout = _busy_timeout, .read_only = true}))
            _apart = std::move(*opened);
    });
    return _apart.get();
}

void Database::after_transaction(std::function<void()> done) {
    if (_is_in_transaction_here())
        _after.push_back(std::move(done));
    else
        done();
}

Result<> Database::_transact(Access access, const std::function<bool(Sql&)>& work) {
    std::unique_lock lock(_mutex);
    if (!_connection)
        return failure(_path, DATABASE_CLOSED, "the connection is closed");

    const bool nested = _depth > 0;
    // A full disk makes SQLite undo the outer transaction; a savepoint would then commit by itself.
    if (nested && sqlite3_get_autocommit(_connection->getHandle()))
        return failure(_path, DATABASE_FAILED, "the enclosing transaction was rolled back");
    // A write takes its lock at once: only then does SQLite wait for another writer to finish.
    const char* begin = access == Access::write ? "BEGIN IMMEDIATE" : "BEGIN";

    // Released once the transaction has ended either way.
    std::unique_lock<std::recursive_timed_mutex> turn;
    if (!nested && access == Access::write && _write_turn) {
        turn = std::unique_lock(*_write_turn, std::defer_lock);
        if (!turn.try_lock()) {
            // Waited for without the connection, so that its reads go on meanwhile: a thread that
            // queues writes must not keep the window from reading. Outside a transaction this
            // thread holds `_mutex` once, and a read holds it throughout, so none is open after.
            lock.unlock();
            if (!turn.try_lock_for(_busy_timeout))
                return failure(_path, DATABASE_BUSY, "another connection kept the write lock");
            lock.lock();
            if (!_connection)
                return failure(_path, DATABASE_CLOSED, "the connection is closed");
        }
    }

    ++_depth;
    if (!nested)
        _owner = std::this_thread::get_id();
    const auto leave = qScopeGuard([this, nested] {
        --_depth;
        if (nested)
            return;
        _owner = std::thread::id();
        for (const std::function<void()>& done : std::exchange(_after, {}))
            done();
    });
    try {
        _connection->exec(nested ? "SAVEPOINT nested" : begin);
        auto undo = qScopeGuard([&] {
            _connection->tryExec(nested ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK");
        });
        // SQLite goes on writing to a file that was deleted or renamed, and all of it would be
        // lost.
        if (!nested && access == Access::write && has_moved(*_connection))
            return failure(_path, DATABASE_FAILED,
                           "the file has been moved or deleted since it was opened");
        Sql sql(*_connection);
        if (work(sql)) {
            _connection->exec(nested ? "RELEASE nested" : "COMMIT");
            undo.dismiss();
        }
        return {};
    } catch (const SQLite::Exception& exception) {
        return failure(_path, exception);
    }
}

} // namespace morvane
