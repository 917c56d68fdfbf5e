// One connection to the shared database file, usable from any thread.
#pragma once

#include "base/core/result.h"
#include "data/storage/sql.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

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
    // log long, so that the thread that commits never waits for those syncs. A file that is
    // corrupt, read-only or from a newer version is an error and is left as it is.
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

    // Runs `work(Sql&)` as one transaction. When a statement fails, or the work answers a failed
    // Result, none of it is kept. Writes may be nested; the outermost commits.
    template <class Work>
    SqlResult<Work> write(Work work) {
        return _run(Access::write, work);
    }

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

    const QString _path;
    // Shared by the connections of this process to the file; null when read-only.
    std::shared_ptr<std::recursive_timed_mutex> _write_turn;
    std::chrono::milliseconds _busy_timeout{0};
    std::recursive_mutex _mutex;
    std::unique_ptr<SQLite::Database> _connection;
    int _depth = 0;
    std::unique_ptr<WalCheckpointer> _checkpointer;
};

} // namespace morvane
