// Complete broker days of history, one file per pair and day, indexed in the database. Times here
// are on the broker's clock; `history_days.h` has the arithmetic of days.
#pragma once

#include "base/core/result.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"
#include "data/storage/history_days.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace morvane {

class Database;

struct HistoryCacheCounts {
    std::int64_t history_days = 0; // index rows, complete or not
    std::int64_t history_complete_days = 0;
    std::int64_t history_files = 0;       // day files
    std::int64_t history_cache_files = 0; // all files in the folder
    std::int64_t history_bytes = 0;
    std::int64_t history_indexed_bytes = 0;

    std::int64_t total() const { return history_files; }
};

struct HistoryDayStatus {
    QString status; // "complete", "invalid" or "unreadable"
    QString reason;
    int bar_count = 0;
    QString sha256;
    int rules_version = 0;
};

struct StoredDay {
    EpochSeconds day_start = 0; // 0 for none
    Bars bars;
};

// Days may also be queued, to be written on a thread of the store's own in the order asked, and so
// may the clearing of the whole store. Every read sees the queued days as if they had been written
// at once. Those of the days and pages that a chart loads answer at once from them, as they will
// stand once written (a queued day whose write then fails is answered only until it fails); the
// others wait for those that they cover. A read never waits for a clearing: until it has run, the
// store answers as empty but for the days queued after it.
class HistoryFileStore {
public:
    // `root` is the history folder itself (`cache/hist` in the data folder), which is created.
    static Result<std::unique_ptr<HistoryFileStore>> open(const QString& db_path,
                                                          const QString& root);
    HistoryFileStore(std::unique_ptr<Database> database, QString root);
    // Closes, and so waits for the last queued day.
    ~HistoryFileStore();

    // Writes the days queued so far, and then refuses work.
    void close();
    // The first half of `close`, which does not wait: days queued later are refused, while those
    // queued so far are still written and read.
    void stop_queuing();
    // True once no queued day or clearing is left to run.
    bool is_queue_empty() const;

    // True when the bars are one complete day, which is then stored; else the day is recorded as
    // invalid. A refused or shorter day never displaces a stored day that still loads.
    Result<bool> write_complete_day(const PairKey& pair, EpochSeconds day_start, const Bars& bars,
                                    EpochSeconds source_server_time = 0);
    // Writes the day as `write_complete_day` does, later and on the store's thread, with a
    // connection of its own; a failure goes to the trace. Usable from any thread. Answers the
    // pair's revision that it moved the store to.
    std::uint64_t queue_complete_day(const PairKey& pair, EpochSeconds day_start, Bars bars,
                                     EpochSeconds source_server_time = 0);
    // Writes the days before the current one (all of them for 0) and counts the complete ones.
    Result<int> write_historical_days(const PairKey& pair, const Bars& bars,
                                      EpochSeconds current_day_start,
                                      EpochSeconds source_server_time = 0);

    // Moves whenever what the pair's days load may have changed: a day written or queued, the store
    // cleared or a clearing queued. What was read at one revision still holds while it stands.
    std::uint64_t revision(const PairKey& pair) const;

    // No bars unless the day is complete and intact. A damaged day is marked unreadable. Neither
    // waits for the queued days.
    Result<Bars> load_day_if_complete(const PairKey& pair, EpochSeconds day_start);
    Result<std::optional<HistoryDayStatus>> day_status(const PairKey& pair, EpochSeconds day_start);
    // The newest earlier day that loads; 0 when there is none.
    Result<EpochSeconds> latest_complete_day_before(const PairKey& pair, EpochSeconds day_start);
    // The same day with the bars that it loaded, so that they need not be read again. Neither
    // waits for the queued days.
    Result<StoredDay> newest_complete_day_before(const PairKey& pair, EpochSeconds day_start);
    // Whether any timeframe of the full symbol has a Saturday recorded complete.
    Result<bool> has_complete_saturday(const QString& symbol);

    // The newest stored bars, at least one. Day files hold no current bar.
    Result<Bars> get_recent_bars_with_current(const PairKey& pair, int limit);
    // The newest `limit` bars before the cursor, from no more than the timeframe's page days.
    // Answered without waiting for the queued days.
    Result<BarPage> get_bars_before_page(const PairKey& pair, EpochSeconds cursor, int limit);

    Result<HistoryCacheCounts> count_history_cache_records();
    // Empties the index and the folder, and answers the counts from before.
    Result<HistoryCacheCounts> clear_history_cache();
    // The same, later and on the store's thread, after the days queued so far and before those
    // queued later; `done` has the answer, on that thread, or on this one once the store is closed.
    void queue_clear_history_cache(std::function<void(Result<HistoryCacheCounts>)> done);
    // `count_history_cache_records` in the same way, which walks the whole folder.
    void queue_count_history_cache_records(std::function<void(Result<HistoryCacheCounts>)> done);

private:
    struct QueuedDay;
    struct Queue;
    // A queued day as it will be written: sorted and unique, and why it is refused, if it is.
    struct PendingDay {
        EpochSeconds day_start = 0;
        Bars bars;
        std::optional<QString> refusal;
    };

    // Returns once no queued day that `covers` is left to write, of those queued after the last
    // queued clearing; true when a clearing is still to run, and the store is then to be read as
    // empty.
    bool _wait_for_queued(const std::function<bool(const QueuedDay&)>& covers);
    // Returns once no queued day that `covers`, and no clearing, is left.
    void _wait_for_queued_writes(const std::function<bool(const QueuedDay&)>& covers);
    // The queued days that `covers`, of those queued after the last queued clearing, in the order
    // queued; `is_clearing` tells whether a clearing is still to run.
    std::vector<PendingDay> _pending_days(const std::function<bool(const QueuedDay&)>& covers,
                                          bool& is_clearing);
    // Of the pending days that start at `day_start`, the last that will be written over a stored
    // day of `stored_bars` bars and the days before it; null when the stored day stays.
    static const PendingDay* _day_written_last(const std::vector<PendingDay>& days,
                                               EpochSeconds day_start, std::size_t stored_bars);
    void _queue_answer(QueuedDay job);
    // Moves the pair's revision, or every pair's for none, under the queue's lock.
    std::uint64_t _move_revision(const std::optional<PairKey>& pair);
    void _write_queued();

    // The day as stored, whatever is queued for it. See `load_day_if_complete`.
    Result<Bars> _load_stored_day(const PairKey& pair, EpochSeconds day_start);

    // The newest days recorded complete that start before the time, newest first.
    Result<std::vector<EpochSeconds>> _complete_days_before(const PairKey& pair, EpochSeconds time,
                                                            int limit);
    // Joins days given newest first until they hold more than `limit` bars before the cursor, and
    // cuts them to the limit. `has_more` tells whether anything was cut.
    Result<BarPage> _newest_bars(const PairKey& pair, const std::vector<EpochSeconds>& days,
                                 EpochSeconds cursor, int limit);

    std::unique_ptr<Database> _database;
    const QString _root;
    std::unique_ptr<Queue> _queue;
};

} // namespace morvane
