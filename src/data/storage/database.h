// One connection to the shared database file, usable from any thread.
#pragma once

#include "base/core/result.h"
#include "data/storage/sql.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace morvane {

class WalCheckpointer;

// The error codes that callers tell apart. Every error's message names the file.
inline constexpr char DATABASE_BUSY[] = "DATABASE_BUSY";
inline constexpr char DATABASE_CLOSED[] = "DATABASE_CLOSED";
inline constexpr char DATABASE_CONSTRAINT[] = "DATABASE_CONSTRAINT";
inline constexpr char DATABASE_FAILED[] = "DATABASE_FAILED";

struct DatabaseOptions {
    // How long a write keeps retrying while another connection holds the write lock.
    std::chrono::milliseconds busy_timeout{5000};
    // Opens an existing file as it is, without migrating it.
    bool read_only = false;
};

namespace detail {
template <class T>
struct AsResult {
    using type = Result<T>;
};
template <class T>
struct AsResult<Result<T>> {
    using type = Result<T>;
};
} // namespace detail

// Work that answers T, or Result<T>, gives Result<T>.
template <class Work>
using SqlResult = typename detail::AsResult<std::invoke_result_t<Work, Sql&>>::type;

class Database {
public:
    // Creates the folder and the file where missing, switches on write-ahead logging and foreign
    // keys, and brings the schema up to date. A commit never copies the log into the file: a
    // thread of the database's own does, with a connection of its own, once a commit has left the
    // log long, and again a little later for what a reader kept it from copying, so that the
    // thread that commits never waits for those syncs. A file that is corrupt, read-only or from a
    // newer version is an error and is left as it is.
    static Result<std::unique_ptr<Database>> open(const QString& path,
                                                  DatabaseOptions options = {});
    ~Database();

    // Waits for running work. Later calls fail with DATABASE_CLOSED, without running their work.
    void close();
    const QString& path() const { return _path; }

    // Runs `work(Sql&)` under the connection's lock, on one snapshot of the database.
    template <class Work>
    SqlResult<Work> read(Work work) {
        return _run(Access::read, work);
    }

    // Runs `work(Sql&)` on a connection of this database's own that only reads, so that it never
    // waits for a transaction of another thread, a write included: it reads what had been
    // committed when it began. A thread that is in a transaction of this database reads in it
    // instead, and so sees its own writes. For short reads: threads take turns on that connection.
    template <class Work>
    SqlResult<Work> read_apart(Work work) {
        if (Database* apart = _apart_for_this_thread())
            return apart->read(work);
        return read(work);
    }

    // Runs `work(Sql&)` as one transaction. When a statement fails, or the work answers a failed
    // Result, none of it is kept. Writes may be nested; the outermost commits.
    template <class Work>
    SqlResult<Work> write(Work work) {
        return _run(Access::write, work);
    }

    // Runs `done` once the transaction that this thread is in has ended, whether it committed or
    // not, and at once when this thread is in none.
    void after_transaction(std::function<void()> done);

private:
    enum class Access { read, write };

    Database(QString path, std::unique_ptr<SQLite::Database> connection);

    template <class Work>
    SqlResult<Work> _run(Access access, Work& work) {
        std::optional<SqlResult<Work>> answer;
        const Result<> outcome = _transact(access, [&](Sql& sql) {
            if constexpr (std::is_void_v<std::invoke_result_t<Work, Sql&>>) {
                work(sql);
                answer.emplace();
            } else {
                answer.emplace(work(sql));
            }
            return answer->has_value();
        });
        if (!outcome)
            return fail(outcome.error());
        return std::move(*answer);
    }

    // Commits when the work answers true.
    Result<> _transact(Access access, const std::function<bool(Sql&)>& work);
    bool _is_in_transaction_here() const { return _owner == std::this_thread::get_id(); }
    // Null when this thread is in a transaction, for a read-only database, or when the connection
    // cannot be opened.
    Database* _apart_for_this_thread();

    const QString _path;
    // Shared by the connections of this process to the file; null when read-only.
    std::shared_ptr<std::recursive_timed_mutex> _write_turn;
    std::chrono::milliseconds _busy_timeout{0};
    std::recursive_mutex _mutex;
    std::unique_ptr<SQLite::Database> _connection;
    int _depth = 0;
    // The thread whose transaction is open, and what it has asked to run once it ends.
    std::atomic<std::thread::id> _owner;
    std::vector<std::function<void()>> _after;
    std::unique_ptr<WalCheckpointer> _checkpointer;
    // Opened at the first read apart; `close` closes it, and it is kept until the end.
    std::once_flag _apart_opening;
    std::unique_ptr<Database> _apart;
};

} // namespace morvane
