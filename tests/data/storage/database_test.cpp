/*
 * Exercises the database layer on real SQLite files: opening damaged or older files, waiting for
 * locks, nested rollback, failed writes and the copying of the log into the database file. Two
 * helper classes replace SQLite's default VFS with a counting one, so they must exist before the
 * connections they watch are opened, and outlive them. Several tests put a second connection or
 * thread on the same path and tell waiting from not waiting by whether a held lock was let go
 * meanwhile.
 */
#include "base/core/files.h"
#include "storage_fixture.h"
#include "support/held_database.h"
#include "support/held_write_lock.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

namespace morvane {
namespace {

// While it lives, every new connection counts the syncs of its database file (never of the log):
// only a copy of the log into the file syncs that, and only once it has copied the whole log. It
// also counts the copies that end on other threads, whether whole or not.
class FileSyncCount {
public:
    // Copies the default VFS, makes room for one more pointer at the end of each file object, and
    // registers the copy as the new default. Connections opened earlier keep the VFS they were
    // opened with.
    FileSyncCount() : _real(sqlite3_vfs_find(nullptr)) {
        _self = this;
        _vfs = *_real;
        _vfs.zName = "file-sync-count";
        _vfs.szOsFile = _real->szOsFile + static_cast<int>(sizeof(Extra));
        _vfs.xOpen = &FileSyncCount::_open;
        sqlite3_vfs_register(&_vfs, 1);
    }
    // The real VFS becomes the default again before the static pointer is cleared. Files opened
    // through this one still call through its method table, so they must be closed by now.
    ~FileSyncCount() {
        sqlite3_vfs_unregister(&_vfs);
        sqlite3_vfs_register(_real, 1);
        _self = nullptr;
    }

    std::atomic<int> on_this_thread = 0;
    std::atomic<int> elsewhere = 0;
    std::atomic<int> copies_ended_elsewhere = 0;

    // Whether `done` came true within `patience`; asked again at each sync and each copy's end.
    template <class Done>
    bool wait_until(Done done, std::chrono::milliseconds patience) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, patience, done);
    }

private:
    using Extra = const sqlite3_io_methods*;

    // The real method table of a file sits just past the real VFS's own part of the file object,
    // in the room that the constructor added.
    static Extra& _extra(sqlite3_file* file) {
        return *reinterpret_cast<Extra*>(reinterpret_cast<char*>(file) + _self->_real->szOsFile);
    }

    static int _open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                     int* out_flags) {
        const int code = _self->_real->xOpen(_self->_real, name, file, flags, out_flags);
        // Logs and temporary files keep their real methods, so their syncs are not counted. A
        // failed open is passed on as it is.
        if (code != SQLITE_OK || !file->pMethods || !(flags & SQLITE_OPEN_MAIN_DB))
            return code;
        // The counting table is copied from the first database file opened and shared by the later
        // ones; the real table is still kept per file.
        if (!_self->_methods.xSync) {
            _self->_methods = *file->pMethods;
            _self->_methods.xSync = &FileSyncCount::_sync;
            _self->_methods.xShmLock = &FileSyncCount::_shm_lock;
        }
        _extra(file) = file->pMethods;
        file->pMethods = &_self->_methods;
        return code;
    }

    static int _sync(sqlite3_file* file, int flags) {
        // Counted before the sync itself: by then the pages have been written, so a waiter that
        // copies the file finds them there.
        ++(std::this_thread::get_id() == _self->_thread ? _self->on_this_thread : _self->elsewhere);
        _self->_notify();
        return _extra(file)->xSync(file, flags);
    }

    // A copy of the log holds this lock of the log's index throughout.
    static constexpr int COPY_LOCK = 1;

    static int _shm_lock(sqlite3_file* file, int offset, int n, int flags) {
        const int code = _extra(file)->xShmLock(file, offset, n, flags);
        // Only a successful release of this one exclusive lock counts, so the end of a copy is
        // seen whether it took the whole log or stopped short of it.
        if (code == SQLITE_OK && offset == COPY_LOCK && n == 1 &&
            flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) &&
            std::this_thread::get_id() != _self->_thread) {
            ++_self->copies_ended_elsewhere;
            _self->_notify();
        }
        return code;
    }

    void _notify() {
        {
            // The empty locked block keeps a wakeup from being lost: a waiter holds the mutex from
            // testing the predicate until it sleeps, so a count raised in between is followed by a
            // notification that it cannot miss.
            const std::scoped_lock lock(_mutex);
        }
        _changed.notify_all();
    }

    // SQLite calls plain functions with no room for a this pointer, so they reach the object
    // through here; two objects at once would overwrite each other's.
    static inline FileSyncCount* _self = nullptr;
    sqlite3_vfs* const _real;
    const std::thread::id _thread = std::this_thread::get_id();
    sqlite3_vfs _vfs{};
    sqlite3_io_methods _methods{};
    std::mutex _mutex;
    std::condition_variable _changed;
};

// While it lives, the connections opened count the sleeps of SQLite's busy handler.
class BusySleeps {
public:
    BusySleeps() : _real(sqlite3_vfs_find(nullptr)) {
        _self = this;
        _vfs = *_real;
        _vfs.zName = "busy-sleeps";
        // A lambda without captures turns into the function pointer that SQLite wants; the real
        // sleep still takes place, so waiting behaves as usual.
        _vfs.xSleep = [](sqlite3_vfs*, int microseconds) {
            ++_self->count;
            return _self->_real->xSleep(_self->_real, microseconds);
        };
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~BusySleeps() {
        sqlite3_vfs_unregister(&_vfs);
        sqlite3_vfs_register(_real, 1);
        _self = nullptr;
    }

    std::atomic<int> count = 0;

private:
    static inline BusySleeps* _self = nullptr;
    sqlite3_vfs* const _real;
    sqlite3_vfs _vfs{};
};

using DatabaseTest = StorageTest;

TEST_F(DatabaseTest, UnusableFilesAreNamedAndLeftAsTheyAre) {
    const QString path = store->db_path();
    store->close();
    const QByteArray sound = read_file(path).value();
    const auto with_byte = [&](qsizetype offset, char value) {
        QByteArray bytes = sound;
        bytes[offset] = value;
        return bytes;
    };
    constexpr qsizetype WRITE_FORMAT = 18; // an unknown one makes the file read-only, even for root
    constexpr qsizetype USER_VERSION_LOW_BYTE = 63;
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(8192, 'x'), "not a database"},
        {sound.left(sound.size() / 2), "malformed"},
        {with_byte(WRITE_FORMAT, 3), "read-only"},
        {with_byte(USER_VERSION_LOW_BYTE, 99), "newer version"},
    };
    for (const auto& [bytes, complaint] : cases) {
        ASSERT_TRUE(succeeded(write_file(path, bytes)));
        const auto opened = Database::open(path);
        ASSERT_FALSE(opened) << complaint;
        EXPECT_THAT(opened.error().message.toStdString(),
                    AllOf(testing::HasSubstr(path.toStdString()), testing::HasSubstr(complaint)));
        // Opening must not repair, upgrade or recreate a file that it refuses, so the bytes are
        // compared whole.
        EXPECT_TRUE(read_file(path) == bytes) << complaint;
    }
}

TEST_F(DatabaseTest, AnOlderFileGetsTheMissingTablesAndKeepsItsRows) {
    ASSERT_TRUE(store->state().set_state("theme", "dark"));
    run_sql("DROP TABLE demo_accounts_cache; DROP TABLE linked_accounts_cache;"
            "DROP TABLE remote_account_symbol_mappings; DROP TABLE broker_account_symbol_mappings;"
            "PRAGMA user_version = 2");
    ASSERT_FALSE(store->demo_accounts().list_demo_accounts_cache());

    ASSERT_TRUE(succeeded(Database::open(store->db_path())));
    EXPECT_TRUE(succeeded(store->demo_accounts().list_demo_accounts_cache()));
    EXPECT_EQ(store->state().get_state("theme"), "dark");
}

TEST_F(DatabaseTest, AHeldWriteLockFailsWritesButNotReads) {
    const auto other =
        CandleStore::open(store->db_path(), clock, store.secrets(), {.busy_timeout = 10ms}).value();
    ASSERT_TRUE(other->state().set_state("key", "before"));

    ASSERT_TRUE(store->database().write([&](Sql&) {
        // The enclosing write holds the lock for as long as this callback runs, so the other
        // connection uses up its 10 ms and reports busy; its read sees the last committed value.
        EXPECT_EQ(error_code(other->state().set_state("key", "during")), DATABASE_BUSY);
        EXPECT_EQ(other->state().get_state("key"), "before");
    }));
    EXPECT_TRUE(succeeded(other->state().set_state("key", "after")));
}

TEST_F(DatabaseTest, AWriterWaitsForAnotherConnectionOfTheProcessWithoutSleeping) {
    const BusySleeps sleeps;
    const auto waiting = Database::open(store->db_path()).value();
    // Lets go by itself after 200 ms. The write returning with the lock let go shows that it
    // waited, and a sleep count of zero that it did not poll through SQLite's busy handler.
    HeldWriteLock held(store->db_path(), 200ms);
    EXPECT_TRUE(succeeded(waiting->write([](Sql&) {})));
    EXPECT_TRUE(held.was_let_go());
    EXPECT_EQ(sleeps.count, 0);
}

// A thread that writes what the window queued waits for its turn without the connection, which
// the window goes on reading from.
TEST_F(DatabaseTest, AWriterWaitingForItsTurnLeavesTheConnectionToItsReaders) {
    const auto other = Database::open(store->db_path()).value();
    std::optional<HeldDatabase> held(std::in_place, *other);
    std::jthread writer([&] { EXPECT_TRUE(succeeded(store->state().set_state("key", "after"))); });
    // Until the writer waits; were it later, the read would not wait anyway.
    std::this_thread::sleep_for(100ms);
    // The key has no value yet, so the given fallback comes back. A read that waited for the
    // writer would outlast the held lock, which release then reports.
    EXPECT_EQ(store->state().get_state("key", "before"), "before");
    EXPECT_TRUE(held->release()) << "the read waited for the writer's turn";
    writer.join();
    EXPECT_EQ(store->state().get_state("key"), "after");
}

TEST_F(DatabaseTest, ThreadsOnSeveralConnectionsLoseNoUpdate) {
    constexpr int ROUNDS = 50;
    const auto other =
        CandleStore::open(store->db_path(), clock, store.secrets(), {.busy_timeout = 60s}).value();
    std::latch ready(4);
    const auto count_up = [&](CandleStore* on) {
        ready.arrive_and_wait();
        for (int i = 0; i < ROUNDS; ++i) {
            EXPECT_TRUE(succeeded(on->database().write([&](Sql&) {
                // Reading and writing back happen in one transaction; apart, two threads could
                // both read 7 and both store 8. The first read finds an empty string, which counts
                // as 0.
                const int count = on->state().get_state("count").value().toInt();
                return on->state().set_state("count", QString::number(count + 1));
            })));
        }
    };
    {
        std::vector<std::jthread> threads;
        for (CandleStore* on : {&*store, &*store, other.get(), other.get()})
            threads.emplace_back(count_up, on);
    }
    EXPECT_EQ(store->state().get_state("count"), QString::number(4 * ROUNDS));
}

TEST(Database, ConnectionsThatCreateTheFileTogetherWaitForEachOther) {
    constexpr int ROUNDS = 20; // the connections collide in some rounds only
    constexpr int CONNECTIONS = 6;
    for (int round = 0; round < ROUNDS; ++round) {
        const QTemporaryDir folder;
        std::latch ready(CONNECTIONS);
        std::vector<Result<std::unique_ptr<Database>>> opened;
        // Filled beforehand so that each thread assigns to a slot of its own and the vector never
        // grows while they run.
        for (int i = 0; i < CONNECTIONS; ++i)
            opened.emplace_back(fail("not run"));
        {
            std::vector<std::jthread> threads;
            for (auto& database : opened)
                threads.emplace_back([&] {
                    ready.arrive_and_wait();
                    database = Database::open(folder.filePath("new.sqlite"));
                });
        }
        for (const auto& database : opened) {
            ASSERT_TRUE(succeeded(database)) << "round " << round;
            EXPECT_EQ((*database)->read(
                          [](Sql& sql) { return sql.row("PRAGMA journal_mode", text_column); }),
                      "wal");
        }
    }
}

TEST(Database, ACommitLeavesTheCopyOfALongLogToAThreadOfTheDatabasesOwn) {
    FileSyncCount syncs;
    const QTemporaryDir folder;
    const QString path = folder.filePath("store.sqlite");
    auto database = Database::open(path).value();
    ASSERT_TRUE(
        database->write([](Sql& sql) { sql.execute("CREATE TABLE big(id INTEGER, v TEXT)"); }));
    const int synced_at_creation = syncs.on_this_thread;
    // Large documents rewritten, each followed by a small commit, as a store of many traces does;
    // the last one alone makes the log long, so that its copy holds everything.
    constexpr int ROWS = 40;
    // Lengths differ from row to row (row 3 has 400,003 characters, row 39 has 4,600,000), so a
    // misplaced or stale value is not counted as right.
    const auto size_of = [](int row) { return row + 1 == ROWS ? 4'600'000 : 400'000 + row; };
    for (int row = 0; row < ROWS; ++row) {
        ASSERT_TRUE(database->write([&](Sql& sql) {
            sql.execute("INSERT INTO big VALUES (?, ?)", row,
                        QString(size_of(row), QChar('a' + row % 26)));
        }));
        ASSERT_TRUE(
            database->write([&](Sql& sql) { sql.execute("UPDATE big SET id = id WHERE id = 0"); }));
    }
    // Checked before rows_alone first runs, as its own connections are counted too and may sync on
    // this thread.
    EXPECT_EQ(syncs.on_this_thread, synced_at_creation);

    // The database file alone, without its log, ends up holding every row: looked at after each
    // copy that took the whole log, as such a copy syncs the file.
    const QString alone = folder.filePath("alone.sqlite");
    const auto rows_alone = [&]() -> std::int64_t {
        QFile::remove(alone);
        if (!QFile::copy(path, alone))
            return -1;
        const auto copy = Database::open(alone);
        if (!copy)
            return -1;
        return (*copy)
            ->read([&](Sql& sql) {
                std::int64_t right = 0;
                for (int row = 0; row < ROWS; ++row)
                    right += sql.scalar("SELECT count(*) FROM big WHERE id = ? AND "
                                        "length(v) = ? AND substr(v, -1) = ?",
                                        row, size_of(row), QString(QChar('a' + row % 26)))
                                 .value_or(0);
                return right;
            })
            .value_or(-1);
    };
    std::int64_t found = -1;
    // seen is taken before the file is copied, so a sync during the copy leads to another look.
    // The loop ends once all 40 rows are found or 60 seconds pass without a new sync.
    for (int seen = 0;
         found != ROWS && syncs.wait_until([&] { return syncs.elsewhere > seen; }, 60s);) {
        seen = syncs.elsewhere;
        found = rows_alone();
    }
    EXPECT_EQ(found, ROWS);
    EXPECT_GT(syncs.elsewhere, 0);
}

// The copy stops short of what a reader on another connection still needs, and goes on once the
// reader has let go, without waiting for another commit.
TEST(Database, TheLogThatAReaderHeldBackIsCopiedOnceItLetsGo) {
    FileSyncCount syncs;
    const QTemporaryDir folder;
    const QString path = folder.filePath("store.sqlite");
    auto database = Database::open(path).value();
    ASSERT_TRUE(database->write([](Sql& sql) { sql.execute("CREATE TABLE big(v TEXT)"); }));
    sqlite3* reader = nullptr;
    // Runs on a failed assertion as well, and before the database and its folder go; closing a
    // null handle does nothing.
    const auto close_reader = qScopeGuard([&] { sqlite3_close(reader); });
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    // BEGIN alone takes no snapshot; the SELECT does, and it pins the log at this point until
    // COMMIT.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM big", nullptr, nullptr, nullptr),
              SQLITE_OK);

    constexpr int SIZE = 4'600'000; // alone makes the log long
    ASSERT_TRUE(database->write(
        [&](Sql& sql) { sql.execute("INSERT INTO big VALUES (?)", QString(SIZE, 'a')); }));
    // A copy that has ended without a sync is one that stopped short. No write follows the
    // reader's COMMIT, so the later sync can come only from the copy being taken up again.
    ASSERT_TRUE(syncs.wait_until([&] { return syncs.copies_ended_elsewhere > 0; }, 10s));
    ASSERT_EQ(syncs.elsewhere, 0) << "the copy did not stop short";
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_TRUE(syncs.wait_until([&] { return syncs.elsewhere > 0; }, 10s));
    const QString alone = folder.filePath("alone.sqlite");
    ASSERT_TRUE(QFile::copy(path, alone));
    const auto length = Database::open(alone).value()->read(
        [](Sql& sql) { return sql.scalar("SELECT sum(length(v)) FROM big").value_or(0); });
    ASSERT_TRUE(succeeded(length));
    EXPECT_EQ(*length, SIZE);
}

TEST_F(DatabaseTest, AFailedWriteUndoesItselfAndWhatIsNestedInIt) {
    const auto set_then_fail = [&](const QString& key) {
        return store->database().write([&](Sql&) -> Result<> {
            EXPECT_TRUE(store->state().set_state(key, "set"));
            return fail("changed my mind");
        });
    };
    EXPECT_FALSE(set_then_fail("alone"));
    // The inner failure is only looked at, not returned, so the outer write commits: the nested
    // one is undone back to its own start and no further.
    EXPECT_TRUE(store->database().write([&](Sql&) {
        EXPECT_FALSE(set_then_fail("inner"));
        return store->state().set_state("outer", "set");
    }));

    EXPECT_EQ(store->state().get_state("alone"), "");
    EXPECT_EQ(store->state().get_state("inner"), "");
    EXPECT_EQ(store->state().get_state("outer"), "set");
}

TEST_F(DatabaseTest, AFullDiskFailsTheWriteAndKeepsEarlierData) {
    ASSERT_EQ(store->candles().upsert_bars(pair, make_bars(DAY, 5)), 5);
    run_sql("PRAGMA max_page_count = 1"); // the file may not grow beyond its present size

    // The new bars start at the time of a stored one and close at 1.75, so a partly kept write
    // would show in the count or in the first close.
    EXPECT_EQ(error_code(store->candles().upsert_bars(pair, make_bars(DAY, 5000, 60, 1.75))),
              DATABASE_FAILED);
    const Bars bars = store->candles().get_bars(pair).value();
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[0].close, 1.5);
}

TEST_F(DatabaseTest, WritesToAFileThatWasMovedOrDeletedFailInsteadOfVanishing) {
    const QString path = store->db_path();
    const QString aside = store.file_path("aside.sqlite");
    // In the last case the path holds an identical file again, but not the one that the connection
    // has open, so looking at existence or contents would not reveal it.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"deleted", [&] { QFile::remove(path); }},
        {"moved", [&] { QFile::rename(path, aside); }},
        {"replaced",
         [&] { QFile::copy(path, aside), QFile::remove(path), QFile::rename(aside, path); }},
    };
    for (const auto& [what, disturb] : cases) {
        const auto opened = CandleStore::open(path, clock, store.secrets()).value();
        ASSERT_TRUE(opened->state().set_state("key", "kept")) << what;
        disturb();
        EXPECT_EQ(error_code(opened->state().set_state("key", "lost")), DATABASE_FAILED) << what;
        opened->close();
        // Neither copy nor rename overwrites a file, so a leftover would spoil the next case.
        QFile::remove(aside);
    }
}

TEST_F(DatabaseTest, AFailedReadIsNotAnEmptyOne) {
    run_sql("DROP TABLE kv_store; DROP TABLE drawings");
    // The fallback stands for a key without a value; a table that cannot be read must give an
    // error instead.
    EXPECT_FALSE(store->state().get_kv("view", "fallback"));
    EXPECT_FALSE(store->drawings().get_active_drawings("EURUSD", 1));

    store->close();
    EXPECT_EQ(error_code(store->state().get_state("key")), DATABASE_CLOSED);
    EXPECT_EQ(error_code(store->candles().upsert_bars(pair, make_bars(DAY, 1))), DATABASE_CLOSED);
}

} // namespace
} // namespace morvane
