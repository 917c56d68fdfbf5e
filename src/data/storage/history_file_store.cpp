/*
 * Keeps whole days of bars in files, with an index table that says for a pair and day whether it
 * is complete and what hash its file must have. Days are written at once on the caller's thread,
 * or queued for one background thread with its own connection. Readers either wait for queued jobs
 * or apply the replacement rule to copies of them, so that they answer as if the queue were
 * already written. A queued clearing hides what was stored before it. Revisions move when a pair's
 * answers may have changed, and closing drains the queue before the connection is closed.
 */
#include "data/storage/history_file_store.h"

#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/storage/candle_tables.h"
#include "data/storage/database.h"
#include "data/storage/day_file.h"

#include <QDir>
#include <QDirIterator>

#include <sys/prctl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace morvane {
namespace {

// A recorded day can fail to load, so a search may step through several; this bounds how many it
// tries.
constexpr int DAYS_SEARCHED_FOR_LATEST = 128;
constexpr int DAYS_SEARCHED_FOR_RECENT = 256;

const QString COMPLETE = "complete";
const QString INVALID = "invalid";
const QString UNREADABLE = "unreadable";

std::optional<HistoryDayStatus> read_status(Sql& sql, const PairKey& pair, EpochSeconds day_start) {
    const auto status_from = [](const SqlRow& row) {
        return HistoryDayStatus{.status = row.text(0),
                                .reason = row.text(1),
                                .bar_count = row.integer(2),
                                .sha256 = row.text(3),
                                .rules_version = row.integer(4)};
    };
    return sql.row("SELECT status, reason, bar_count, sha256, rules_version FROM history_day_status"
                   " WHERE symbol = ? AND tf = ? AND day_start = ?",
                   status_from, pair.symbol, pair.timeframe, day_start);
}

void record_absent(Sql& sql, const PairKey& pair, EpochSeconds day_start, const QString& status,
                   const QString& reason) {
    // REPLACE drops the old row whole, so the bar count, size and hash of an earlier complete
    // record do not survive; those columns fall back to their defaults.
    sql.execute("REPLACE INTO history_day_status (symbol, tf, day_start, status, reason) VALUES "
                "(?, ?, ?, ?, ?)",
                pair.symbol, pair.timeframe, day_start, status, reason);
}

// No bars for a day that is not recorded complete; an error for one that is, but does not load.
Result<Bars> read_day(Sql& sql, const QString& root, const PairKey& pair, EpochSeconds day_start) {
    const std::optional<HistoryDayStatus> day = read_status(sql, pair, day_start);
    if (!day || day->status != COMPLETE)
        return Bars();
    // The two outcomes differ for the callers: no bars leaves the record as it is, while an error
    // makes `_load_stored_day` mark the day unreadable.
    if (day->rules_version != day_file::RULES_VERSION)
        return fail("The day was stored under other rules.", "rules_version_mismatch");
    return day_file::read(root, pair, day_start, day->sha256);
}

HistoryCacheCounts count_records(Sql& sql, const QString& root) {
    // `status = ?` is 1 or 0 for a row, so its sum is the number of complete days.
    SqlStatement index =
        sql.prepare("SELECT count(*), sum(status = ?), sum(size_bytes) FROM history_day_status");
    index.bind(COMPLETE).next();
    HistoryCacheCounts counts{.history_days = index.int64(0),
                              .history_complete_days = index.int64(1),
                              .history_indexed_bytes = index.int64(2)};

    // The folder is counted apart from the index, so the bytes on disk and the indexed bytes can
    // differ, for instance by files that no record names.
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file = files.nextFileInfo();
        ++counts.history_cache_files;
        counts.history_bytes += file.size();
        if (file.fileName().endsWith(day_file::EXTENSION))
            ++counts.history_files;
    }
    return counts;
}

// A link is removed, never followed.
Result<> remove_contents(const QDir& folder) {
    // The folder itself stays, and `.` and `..` must be kept out of the list. The first failure
    // ends the loop with the earlier entries already gone.
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : folder.entryInfoList(everything)) {
        // `isDir` looks through a link, so a link to a folder would pass for one; the second test
        // sends it to `QFile::remove`, which takes away the link and leaves its target.
        const bool is_folder = entry.isDir() && !entry.isSymLink();
        if (!(is_folder ? QDir(entry.filePath()).removeRecursively()
                        : QFile::remove(entry.filePath())))
            return fail("Cannot delete " + entry.filePath());
    }
    return {};
}

// Empties the index and the folder on the connection given. See `clear_history_cache`.
Result<HistoryCacheCounts> clear_records(Database& database, const QString& root) {
    // Any drive's root, not only the system's: a data folder may be set on another drive.
    if (const QString resolved = QDir(root).canonicalPath();
        !resolved.isEmpty() && QDir(resolved).isRoot())
        return fail("The history folder " + root + " is the root of a file system.");
    return database.write([&](Sql& sql) -> Result<HistoryCacheCounts> {
        // Counted before anything is removed, so that the answer tells what was cleared.
        const HistoryCacheCounts counts = count_records(sql, root);
        sql.execute("DELETE FROM history_day_status");
        if (const Result<> removed = remove_contents(root); !removed)
            return fail(removed.error());
        return counts;
    });
}

// Writes the day on the connection given. See `write_complete_day`.
Result<bool> store_day(Database& database, const QString& root, const PairKey& pair,
                       EpochSeconds day_start, const Bars& bars, EpochSeconds source_server_time) {
    // True means that a whole day is in the store afterwards, be it this one or a longer one that
    // was kept. False means that the pair or the bars were refused, and an error is left for
    // failures.
    if (!pair.is_valid())
        return false;
    const Bars day = sorted_unique_bars(bars);
    const std::optional<QString> refusal =
        history_days::incomplete_day_reason(pair.timeframe, day_start, day);
    // Made before the lock, which other connections wait for.
    const QByteArray content = refusal ? QByteArray() : day_file::encode(pair, day_start, day);

    // The file is replaced under the write lock, so a locked database cannot part it from its hash.
    return database.write([&](Sql& sql) -> Result<bool> {
        // A day at least as long as the one recorded replaces it whether or not that still loads,
        // so only a refused or shorter day needs the stored one read.
        const std::optional<HistoryDayStatus> recorded = read_status(sql, pair, day_start);
        const bool may_keep_stored = refusal || (recorded && recorded->status == COMPLETE &&
                                                 recorded->bar_count > std::ssize(day));
        const Bars stored =
            may_keep_stored ? read_day(sql, root, pair, day_start).value_or(Bars()) : Bars();
        if (refusal) {
            // A refusal is recorded only where nothing loads, so that bad input cannot take a good
            // day out of the index.
            if (stored.empty())
                record_absent(sql, pair, day_start, INVALID, *refusal);
            return false;
        }
        // With 24 bars stored, a day of 22 is dropped and the stored one kept, while another of 24
        // goes on to replace it. If the stored file no longer loads, `stored` is empty and the 22
        // are written.
        if (day.size() < stored.size())
            return true;

        // The file comes first because the record needs its size and hash; if it cannot be
        // written, the record is left as it was.
        const Result<day_file::Written> file = day_file::write(root, pair, day_start, content);
        if (!file)
            return fail(file.error());
        sql.execute(
            "REPLACE INTO history_day_status (symbol, tf, day_start, status, bar_count, size_bytes,"
            " sha256, rules_version, source_server_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            pair.symbol, pair.timeframe, day_start, COMPLETE, std::ssize(day), file->size_bytes,
            file->sha256, day_file::RULES_VERSION, source_server_time);
        return true;
    });
}

} // namespace

Result<std::unique_ptr<HistoryFileStore>> HistoryFileStore::open(const QString& db_path,
                                                                 const QString& root) {
    if (root.isEmpty() || !QDir().mkpath(root))
        return fail("Cannot create the history folder " + root);
    auto database = Database::open(db_path);
    if (!database)
        return fail(database.error());
    // An absolute path keeps the store in place if the process changes its working directory
    // later.
    return std::make_unique<HistoryFileStore>(std::move(*database), QDir(root).absolutePath());
}

// A day to write, or the clearing or the count of the store, which is given to `answer`.
struct HistoryFileStore::QueuedDay {
    // Only a `day` uses the pair, the bars and the times. The other two kinds carry just an
    // `answer`, which a day leaves empty.
    enum class Kind { day, clearing, count };

    PairKey pair;
    EpochSeconds day_start = 0;
    Bars bars;
    EpochSeconds source_server_time = 0;
    Kind kind = Kind::day;
    std::function<void(Result<HistoryCacheCounts>)> answer;

    bool writes() const { return kind == Kind::day; }
    bool clears() const { return kind == Kind::clearing; }
};

// Shared by the callers and the writing thread. `mutex` guards the jobs, the flag and the
// counters, and `changed` is signalled when a job is added or done and when the queue closes.
// `db_path` is set once, before the thread exists.
struct HistoryFileStore::Queue {
    QString db_path;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QueuedDay> days; // the day being written stays in front until it is done
    bool is_closed = false;
    std::thread thread;
    // A pair's revision is the sum of the two, so that a clearing moves every pair's.
    std::uint64_t clearings = 0;
    std::map<PairKey, std::uint64_t> changes;
};

HistoryFileStore::HistoryFileStore(std::unique_ptr<Database> database, QString root)
    : _database(std::move(database)), _root(std::move(root)), _queue(std::make_unique<Queue>()) {
    // The thread opens its own connection from this path. It is started with the first job, not
    // here.
    _queue->db_path = _database->path();
}

HistoryFileStore::~HistoryFileStore() {
    close();
}

// Waits until the remaining jobs are done, since the thread returns only from an empty queue. It
// must not be called from an `answer` that runs on that thread, which would then be joining
// itself.
void HistoryFileStore::close() {
    stop_queuing();
    // The thread can be looked at without the lock, because nothing starts one once the queue is
    // closed. A second call, such as the destructor's, finds nothing to join.
    if (_queue->thread.joinable())
        _queue->thread.join();
    _database->close();
}

void HistoryFileStore::stop_queuing() {
    {
        // The flag is set under the mutex so that the thread cannot miss it between testing its
        // condition and going to sleep.
        const std::scoped_lock lock(_queue->mutex);
        _queue->is_closed = true;
    }
    _queue->changed.notify_all();
}

bool HistoryFileStore::is_queue_empty() const {
    const std::scoped_lock lock(_queue->mutex);
    // Turns true when the last job has ended, not when the thread picks it up.
    return _queue->days.empty();
}

Result<bool> HistoryFileStore::write_complete_day(const PairKey& pair, EpochSeconds day_start,
                                                  const Bars& bars,
                                                  EpochSeconds source_server_time) {
    // A queued day written after this one could replace it, and a clearing would delete it, so
    // both are waited for first.
    _wait_for_queued_writes([&](const QueuedDay& queued) {
        return queued.pair == pair && queued.day_start == day_start;
    });
    Result<bool> stored = store_day(*_database, _root, pair, day_start, bars, source_server_time);
    // After the write, so that a read made during it is not taken for current.
    _move_revision(pair);
    return stored;
}

std::uint64_t HistoryFileStore::queue_complete_day(const PairKey& pair, EpochSeconds day_start,
                                                   Bars bars, EpochSeconds source_server_time) {
    std::uint64_t revision = 0;
    {
        const std::scoped_lock lock(_queue->mutex);
        if (_queue->is_closed) {
            // The bars are dropped with no more than a trace, and the caller gets the revision as
            // it stands, unmoved.
            trace_failure("write day file",
                          fail("The history store is closed.", DATABASE_CLOSED).error());
            return _queue->clearings + _queue->changes[pair];
        }
        _queue->days.push_back({pair, day_start, std::move(bars), source_server_time});
        // Moved at once rather than after the write, because readers take the queued day into
        // account from here on. Should the write fail, `_write_queued` moves it again.
        revision = _queue->clearings + ++_queue->changes[pair];
        // Tested under the lock, so that two callers cannot both start a thread.
        if (!_queue->thread.joinable())
            _queue->thread = std::thread([this] { _write_queued(); });
    }
    _queue->changed.notify_all();
    return revision;
}

std::uint64_t HistoryFileStore::revision(const PairKey& pair) const {
    const std::scoped_lock lock(_queue->mutex);
    // `find` rather than `[]`, so that asking about an unknown pair adds no entry.
    const auto changes = _queue->changes.find(pair);
    return _queue->clearings + (changes != _queue->changes.end() ? changes->second : 0);
}

std::uint64_t HistoryFileStore::_move_revision(const std::optional<PairKey>& pair) {
    const std::scoped_lock lock(_queue->mutex);
    // With 2 clearings and 5 changes a pair's revision is 7. Another clearing makes it 8, and 3
    // for a pair that has had no change.
    if (!pair)
        return ++_queue->clearings;
    return _queue->clearings + ++_queue->changes[*pair];
}

void HistoryFileStore::queue_clear_history_cache(
    std::function<void(Result<HistoryCacheCounts>)> done) {
    // Queued before the revision moves, so that whoever sees the new revision also finds the
    // clearing. On a closed store `done` hears of the failure before this returns.
    _queue_answer({.kind = QueuedDay::Kind::clearing, .answer = std::move(done)});
    // The store answers as empty from now on.
    _move_revision(std::nullopt);
}

void HistoryFileStore::queue_count_history_cache_records(
    std::function<void(Result<HistoryCacheCounts>)> done) {
    _queue_answer({.kind = QueuedDay::Kind::count, .answer = std::move(done)});
}

void HistoryFileStore::_queue_answer(QueuedDay job) {
    {
        const std::scoped_lock lock(_queue->mutex);
        if (!_queue->is_closed) {
            _queue->days.push_back(std::move(job));
            if (!_queue->thread.joinable())
                _queue->thread = std::thread([this] { _write_queued(); });
            // A moved-from `std::function` is in an unspecified state, so it is emptied by hand;
            // an answer still set below means that the job was not taken.
            job.answer = nullptr;
        }
    }
    _queue->changed.notify_all();
    // Called without the lock, since it may come back to the store, and on the caller's thread
    // instead of the queue's.
    if (job.answer)
        job.answer(fail("The history store is closed.", DATABASE_CLOSED));
}

Result<int> HistoryFileStore::write_historical_days(const PairKey& pair, const Bars& bars,
                                                    EpochSeconds current_day_start,
                                                    EpochSeconds source_server_time) {
    int written = 0;
    for (const auto& [day_start, day] : history_days::split_by_day(bars)) {
        // The map runs from the oldest day to the newest, so the first day at or past the current
        // one ends the loop. With 0 no day is held back.
        if (current_day_start > 0 && day_start >= current_day_start)
            break;
        const Result<bool> complete = write_complete_day(pair, day_start, day, source_server_time);
        if (!complete)
            return fail(complete.error());
        // Counts whole days, including one for which a longer stored day was kept. A failure
        // returns no count, though the days before it stay written.
        written += *complete ? 1 : 0;
    }
    return written;
}

Result<Bars> HistoryFileStore::load_day_if_complete(const PairKey& pair, EpochSeconds day_start) {
    // The queue is looked at first: a day written from it meanwhile is then in both, and gives the
    // same day when the rule is applied to it again.
    bool is_clearing = false;
    const std::vector<PendingDay> queued = _pending_days(
        [&](const QueuedDay& day) { return day.pair == pair && day.day_start == day_start; },
        is_clearing);
    Bars stored;
    // With a clearing queued, what is on disk counts as gone, and just the days queued behind it
    // can answer.
    if (!is_clearing) {
        Result<Bars> day = _load_stored_day(pair, day_start);
        if (!day || queued.empty())
            return day;
        stored = std::move(*day);
    }
    const PendingDay* written = _day_written_last(queued, day_start, stored.size());
    return written ? day_file::as_read(written->bars) : stored;
}

Result<Bars> HistoryFileStore::_load_stored_day(const PairKey& pair, EpochSeconds day_start) {
    // Separates a day that does not load from a read that failed for another reason. The latter is
    // returned as an error and must not mark the day.
    bool damaged = false;
    Result<Bars> bars = _database->read([&](Sql& sql) {
        Result<Bars> day = read_day(sql, _root, pair, day_start);
        damaged = !day;
        return day;
    });
    if (!damaged)
        return bars;

    // Look again under the write lock: another connection may have been replacing the day.
    return _database->write([&](Sql& sql) {
        Result<Bars> day = read_day(sql, _root, pair, day_start);
        // From then on the day is not recorded complete, so later reads find no bars instead of
        // meeting the same error, until the day is written again.
        if (!day)
            record_absent(sql, pair, day_start, UNREADABLE, day.error().code);
        return std::move(day).value_or(Bars());
    });
}

Result<std::optional<HistoryDayStatus>> HistoryFileStore::day_status(const PairKey& pair,
                                                                     EpochSeconds day_start) {
    bool is_clearing = false;
    const std::vector<PendingDay> queued = _pending_days(
        [&](const QueuedDay& day) { return day.pair == pair && day.day_start == day_start; },
        is_clearing);
    // What loads decides what a queued day does to the record, and loading can mark it.
    std::size_t loaded = 0;
    std::optional<HistoryDayStatus> status;
    if (!is_clearing) {
        if (!queued.empty()) {
            const Result<Bars> stored = _load_stored_day(pair, day_start);
            if (!stored)
                return fail(stored.error());
            loaded = stored->size();
        }
        // Read after the loading above, so that a record just marked unreadable is reported as
        // such.
        Result<std::optional<HistoryDayStatus>> recorded =
            _database->read([&](Sql& sql) { return read_status(sql, pair, day_start); });
        if (!recorded || queued.empty())
            return recorded;
        status = std::move(*recorded);
    }
    // As `store_day` records each of them in turn: a refused day where none loads, and a day at
    // least as long as the one that does.
    const PendingDay* recorded_last = nullptr;
    for (const PendingDay& day : queued) {
        // Example with nothing stored: a refused day is recorded, a day of 24 bars takes its
        // place, and after that neither a refused day nor one of 22 counts, so the 24 are
        // reported.
        if (day.refusal ? loaded == 0 : day.bars.size() >= loaded) {
            recorded_last = &day;
            loaded = day.refusal ? loaded : day.bars.size();
        }
    }
    if (!recorded_last)
        return status;
    if (recorded_last->refusal)
        return HistoryDayStatus{.status = INVALID, .reason = *recorded_last->refusal};
    // The file may not exist yet, so the hash is taken from the same encoding that `store_day`
    // makes.
    return HistoryDayStatus{
        .status = COMPLETE,
        .bar_count = static_cast<int>(recorded_last->bars.size()),
        .sha256 = day_file::sha256_of(day_file::encode(pair, day_start, recorded_last->bars)),
        .rules_version = day_file::RULES_VERSION};
}

Result<EpochSeconds> HistoryFileStore::latest_complete_day_before(const PairKey& pair,
                                                                  EpochSeconds day_start) {
    // This loads the days it tries, so the answer is a day whose bars can be read, not merely one
    // recorded complete.
    const Result<StoredDay> newest = newest_complete_day_before(pair, day_start);
    if (!newest)
        return fail(newest.error());
    return newest->day_start;
}

Result<StoredDay> HistoryFileStore::newest_complete_day_before(const PairKey& pair,
                                                               EpochSeconds day_start) {
    // Answered without waiting for the queued days, as they will stand once written: each whole
    // one will be recorded complete, and will be what loads unless a longer day does.
    bool is_clearing = false;
    std::vector<PendingDay> queued = _pending_days(
        [&](const QueuedDay& day) { return day.pair == pair && day.day_start < day_start; },
        is_clearing);
    // A refused day never changes what loads.
    std::erase_if(queued, [](const PendingDay& day) { return day.refusal.has_value(); });
    std::vector<EpochSeconds> recorded;
    if (!is_clearing) {
        Result<std::vector<EpochSeconds>> days =
            _complete_days_before(pair, day_start, DAYS_SEARCHED_FOR_LATEST);
        if (!days)
            return fail(days.error());
        recorded = std::move(*days);
    }
    // A day written from the queue since it was looked at is in both, and gives the same day when
    // the rule is applied to it again.
    std::vector<EpochSeconds> days = recorded;
    for (const PendingDay& day : queued)
        days.push_back(day.day_start);
    // Sorting puts equal days side by side, as `unique` needs, and the newest in front.
    std::ranges::sort(days, std::greater());
    days.erase(std::ranges::unique(days).begin(), days.end());
    // Fetching 128 records is enough even with queued days mixed in: a record among the newest 128
    // of both together is also among the newest 128 records.
    days.resize(std::min(days.size(), std::size_t(DAYS_SEARCHED_FOR_LATEST)));

    for (const EpochSeconds day : days) {
        Bars bars;
        // A day that is merely queued has no recorded bars, so `bars` stays empty and a whole
        // queued day is taken whatever its length.
        if (std::ranges::find(recorded, day) != recorded.end()) {
            Result<Bars> stored = _load_stored_day(pair, day);
            if (!stored)
                return fail(stored.error());
            bars = std::move(*stored);
        }
        if (const PendingDay* written = _day_written_last(queued, day, bars.size()))
            bars = day_file::as_read(written->bars);
        // A recorded day that turned out unreadable is empty here, and the search goes on to the
        // next older one.
        if (!bars.empty())
            return StoredDay{.day_start = day, .bars = std::move(bars)};
    }
    return StoredDay();
}

Result<bool> HistoryFileStore::has_complete_saturday(const QString& symbol) {
    // The epoch began on a Thursday, so its first Saturday starts at 172800, and later ones leave
    // the same remainder: 777600 % 604800 = 172800.
    constexpr EpochSeconds FIRST_SATURDAY = 2 * SECONDS_PER_DAY;
    // A queued Saturday that is whole is as good as recorded. One that is refused is waited for: it
    // may take the place of a recorded day that no longer loads.
    bool is_queued_whole = false;
    // The test runs again when the queue changes, and a whole day may have been written and taken
    // out by then, so `|=` keeps what was once seen.
    const bool is_clearing = _wait_for_queued([&](const QueuedDay& queued) {
        if (queued.pair.symbol != symbol || queued.day_start % SECONDS_PER_WEEK != FIRST_SATURDAY)
            return false;
        const bool is_whole = !history_days::incomplete_day_reason(
            queued.pair.timeframe, queued.day_start, sorted_unique_bars(queued.bars));
        is_queued_whole |= is_whole;
        return !is_whole;
    });
    if (is_queued_whole || is_clearing)
        return is_queued_whole;
    // The timeframe is not asked for: a complete Saturday in one of them is enough for the symbol.
    return _database->read([&](Sql& sql) {
        return !sql.rows(
                       "SELECT day_start FROM history_day_status WHERE symbol = ? AND status = ?"
                       " AND day_start % ? = ? LIMIT 1",
                       [](const SqlRow& row) { return row.int64(0); }, symbol, COMPLETE,
                       SECONDS_PER_WEEK, FIRST_SATURDAY)
                    .empty();
    });
}

Result<Bars> HistoryFileStore::get_recent_bars_with_current(const PairKey& pair, int limit) {
    // True means that a clearing is still queued with nothing for this pair behind it, so the pair
    // has no bars to show.
    if (_wait_for_queued([&](const QueuedDay& queued) { return queued.pair == pair; }))
        return Bars();
    const auto days =
        _complete_days_before(pair, candle_tables::END_OF_TIME, DAYS_SEARCHED_FOR_RECENT);
    if (!days)
        return fail(days.error());
    // A limit of 0 or less still asks for one bar.
    Result<BarPage> page =
        _newest_bars(pair, *days, candle_tables::END_OF_TIME, std::max(1, limit));
    if (!page)
        return fail(page.error());
    return std::move(page->bars);
}

Result<BarPage> HistoryFileStore::get_bars_before_page(const PairKey& pair, EpochSeconds cursor,
                                                       int limit) {
    const EpochSeconds newest_day = history_days::target_day_before(cursor);
    if (newest_day <= 0 || limit <= 0)
        return BarPage();

    std::vector<EpochSeconds> days;
    // These are calendar days, so days without trading take up places and give no bars. For H1 and
    // a cursor at midnight, the 60 days before it are looked at.
    for (int back = 0; back < history_days::page_days(pair.timeframe); ++back)
        days.push_back(newest_day - back * SECONDS_PER_DAY);
    Result<BarPage> page = _newest_bars(pair, days, cursor, limit);
    if (!page || page->has_more)
        return page;

    // The page has used up what its days hold, so there is more only if an older day loads. A page
    // can thus be empty and still say that there is more, for instance across a long gap.
    const Result<EpochSeconds> older_day = latest_complete_day_before(pair, days.back());
    if (!older_day)
        return fail(older_day.error());
    page->has_more = *older_day > 0;
    return page;
}

Result<HistoryCacheCounts> HistoryFileStore::count_history_cache_records() {
    // Waits for the days and counts queued behind the last clearing. If a clearing is left after
    // that, the store is answered for as empty.
    if (_wait_for_queued([](const QueuedDay&) { return true; }))
        return HistoryCacheCounts();
    return _database->read([&](Sql& sql) { return count_records(sql, _root); });
}

Result<HistoryCacheCounts> HistoryFileStore::clear_history_cache() {
    _wait_for_queued_writes([](const QueuedDay&) { return true; });
    Result<HistoryCacheCounts> counts = clear_records(*_database, _root);
    // Moved even after a failure, as some of the files may be gone by then.
    _move_revision(std::nullopt);
    return counts;
}

Result<std::vector<EpochSeconds>>
HistoryFileStore::_complete_days_before(const PairKey& pair, EpochSeconds time, int limit) {
    return _database->read([&](Sql& sql) {
        // These days are recorded complete, which does not yet mean that they load.
        return sql.rows(
            "SELECT day_start FROM history_day_status WHERE symbol = ? AND tf = ? AND status = ?"
            " AND day_start < ? ORDER BY day_start DESC LIMIT ?",
            [](const SqlRow& row) { return row.int64(0); }, pair.symbol, pair.timeframe, COMPLETE,
            time, limit);
    });
}

Result<BarPage> HistoryFileStore::_newest_bars(const PairKey& pair,
                                               const std::vector<EpochSeconds>& days,
                                               EpochSeconds cursor, int limit) {
    // The days must come newest first. Bars are gathered backwards, so that cutting the end drops
    // the oldest, and are turned round at the last.
    Bars newest_first;
    for (const EpochSeconds day : days) {
        Result<Bars> bars = load_day_if_complete(pair, day);
        if (!bars)
            return fail(bars.error());
        std::erase_if(*bars, [&](const CandlePayload& bar) { return bar.identity() >= cursor; });
        std::move(bars->rbegin(), bars->rend(), std::back_inserter(newest_first));
        // Goes past the limit to learn whether there is more. With a limit of 96 and days of 24
        // bars, four days give exactly 96 and a fifth is opened to tell; its bars are then cut off
        // and `has_more` is true.
        if (std::ssize(newest_first) > limit)
            break;
    }

    const bool cut = std::ssize(newest_first) > limit;
    if (cut)
        newest_first.resize(static_cast<std::size_t>(limit));
    std::ranges::reverse(newest_first);
    return BarPage{.bars = std::move(newest_first), .has_more = cut};
}

bool HistoryFileStore::_wait_for_queued(const std::function<bool(const QueuedDay&)>& covers) {
    std::unique_lock lock(_queue->mutex);
    const auto since_last_clearing = [this] {
        // `base` of a reverse iterator points one element further on, so the range starts just
        // behind the last clearing, or at the front if there is none: of day A, clearing, day B it
        // holds B.
        const auto last =
            std::ranges::find_if(_queue->days.rbegin(), _queue->days.rend(), &QueuedDay::clears);
        return std::ranges::subrange(last.base(), _queue->days.end());
    };
    // Jobs ahead of the last clearing need no waiting, as it wipes out what they write. The result
    // tells the caller whether to answer as if that had already happened.
    _queue->changed.wait(lock, [&] { return std::ranges::none_of(since_last_clearing(), covers); });
    return std::ranges::any_of(_queue->days, &QueuedDay::clears);
}

void HistoryFileStore::_wait_for_queued_writes(
    const std::function<bool(const QueuedDay&)>& covers) {
    std::unique_lock lock(_queue->mutex);
    // A reader may answer as if a clearing were done, but a writer may not act on it, so a
    // clearing is waited for whatever `covers` says.
    _queue->changed.wait(lock, [&] {
        return std::ranges::none_of(_queue->days, [&](const QueuedDay& queued) {
            return queued.clears() || covers(queued);
        });
    });
}

std::vector<HistoryFileStore::PendingDay>
HistoryFileStore::_pending_days(const std::function<bool(const QueuedDay&)>& covers,
                                bool& is_clearing) {
    // The bars are copied under the lock, while sorting and checking wait until it is released, so
    // that they do not hold up the writing thread or callers adding jobs.
    std::vector<QueuedDay> copies;
    {
        const std::scoped_lock lock(_queue->mutex);
        const auto last =
            std::ranges::find_if(_queue->days.rbegin(), _queue->days.rend(), &QueuedDay::clears);
        is_clearing = last != _queue->days.rend();
        for (const QueuedDay& day : std::ranges::subrange(last.base(), _queue->days.end())) {
            if (day.writes() && covers(day))
                copies.push_back({day.pair, day.day_start, day.bars});
        }
    }
    std::vector<PendingDay> days;
    for (QueuedDay& copy : copies) {
        // Nothing is written for a pair that is not valid.
        if (!copy.pair.is_valid())
            continue;
        PendingDay& day =
            days.emplace_back(copy.day_start, sorted_unique_bars(std::move(copy.bars)));
        // The same steps as in `store_day`, so that a copy is judged just as the write will judge
        // it.
        day.refusal =
            history_days::incomplete_day_reason(copy.pair.timeframe, day.day_start, day.bars);
    }
    return days;
}

const HistoryFileStore::PendingDay*
HistoryFileStore::_day_written_last(const std::vector<PendingDay>& days, EpochSeconds day_start,
                                    std::size_t stored_bars) {
    // A day at least as long as the one that loads replaces it; a shorter or refused one does not.
    const PendingDay* written = nullptr;
    for (const PendingDay& day : days) {
        // The length to reach rises as days are taken: with 20 bars stored and 18, 22 and 21
        // queued, 18 is too short, 22 wins and 21 loses to it. Of two equal days the later wins.
        if (day.day_start == day_start && !day.refusal && day.bars.size() >= stored_bars) {
            written = &day;
            stored_bars = day.bars.size();
        }
    }
    return written;
}

void HistoryFileStore::_write_queued() {
    // Linux keeps at most 15 characters of a thread's name, which this one fits.
    prctl(PR_SET_NAME, "morvane-days");
    // A connection of its own, so that reads on the store's never wait for a write to end.
    std::unique_ptr<Database> connection;
    std::unique_lock lock(_queue->mutex);
    while (true) {
        _queue->changed.wait(lock, [this] { return !_queue->days.empty() || _queue->is_closed; });
        if (_queue->days.empty())
            return;
        // Only this thread takes days out, and adding to a deque keeps references valid.
        const QueuedDay& day = _queue->days.front();
        // The lock is released for the slow part. Meanwhile `_pending_days` may copy this job, so
        // its bars must not be moved out or changed.
        lock.unlock();
        const char* const what = day.writes()   ? "write day file"
                                 : day.clears() ? "clear day files"
                                                : "count day files";
        // Stands as the answer if the work below ends before it sets another.
        Result<HistoryCacheCounts> answer = fail("The history store could not be read.");
        bool is_written = false;
        std::ignore = guarded_call(what, [&] {
            // Opened for the first job and then kept. After a failed opening the next job tries
            // again, while this one ends as failed.
            if (!connection) {
                auto opened = Database::open(_queue->db_path);
                if (!opened) {
                    answer = fail(opened.error());
                    trace_failure("open the database for day files", opened.error());
                    return;
                }
                connection = std::move(*opened);
            }
            if (day.clears())
                answer = clear_records(*connection, _root);
            else if (!day.writes())
                answer = connection->read([&](Sql& sql) { return count_records(sql, _root); });
            else
                is_written = succeeded_or_traced(
                    "write day file", store_day(*connection, _root, day.pair, day.day_start,
                                                day.bars, day.source_server_time));
        });
        lock.lock();
        // Told once the store no longer answers as if cleared, so that what is read then is what
        // the clearing left.
        std::function<void(Result<HistoryCacheCounts>)> done =
            std::move(_queue->days.front().answer);
        // A day that failed was answered as it would stand, and its pair's days load otherwise now.
        if (_queue->days.front().writes() && !is_written)
            ++_queue->changes[_queue->days.front().pair];
        // The reference `day` is dead from here on. The waiters are woken to test their conditions
        // against the shorter queue.
        _queue->days.pop_front();
        _queue->changed.notify_all();
        if (done) {
            // `done` may call back into the store, so the mutex must be free. It must not wait for
            // queued jobs, which would need this very thread.
            lock.unlock();
            std::ignore = guarded_call(what, [&] { done(std::move(answer)); });
            lock.lock();
        }
    }
}

} // namespace morvane
