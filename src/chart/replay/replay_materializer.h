// Fills the candle store with what a replay will need before it is checked: from the day files
// first, then page by page from the server, back from the horizon until the range is covered.
#pragma once

#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "chart/replay/replay_bar_writer.h"
#include "chart/replay/replay_records.h"

#include <QObject>
#include <array>
#include <functional>
#include <set>

namespace morvane {

class ChartFeed;

struct ReplayHistoryRequirement {
    ReplayParticipant participant;
    EpochSeconds start_time = 0;
    EpochSeconds horizon_time = 0;
    EpochSeconds coverage_start = 0;
    int context_bars = 300;

    PairKey key() const;
};

struct ReplayHistoryMaterializationResult {
    bool ready = true;
    std::vector<ReplayFailure> failures;
    EpochSeconds earliest_common_start = 0;
    EpochSeconds horizon_time = 0;

    ReplayAvailabilityResult to_availability_result() const {
        return {ready, failures, earliest_common_start, horizon_time};
    }
};

inline const QString MATERIALIZER_REQUEST_FAILED = "history materializer could not request DP data";
inline const QString MATERIALIZER_NO_MORE = "DP has no more data for the requested replay range";
inline const QString MATERIALIZER_MISSING = "missing materialized replay history";
inline const QString MATERIALIZER_TIMED_OUT = "replay history materialization timed out";

// How far the store holds a requirement: around its start and up to its horizon (core), and back
// to its context without a hole (full).
struct ReplayCoverage {
    bool core = false;
    bool full = false;
};

// Of each day of the week, counted from the epoch's, whether a symbol is shut then.
using ClosedWeekdays = std::array<bool, 7>;

// The day files of one requirement, newest first, from `cursor` down to `floor` (broker times).
struct DayFileCopy {
    PairKey pair;
    EpochSeconds cursor = 0;
    EpochSeconds floor = 0;
};

// De-duplicated by symbol and timeframe, the earlier coverage start winning; ordered by key.
std::vector<ReplayHistoryRequirement>
replay_history_requirements(const std::vector<ReplayParticipant>& participants, EpochSeconds start,
                            EpochSeconds horizon);

class ReplayHistoryMaterializer : public QObject {
    Q_OBJECT

public:
    static constexpr Millis DEFAULT_TIMEOUT = 60s;

    // Hears the feed's pages for its whole life. The feed may be null. The day files are copied
    // into the store on the workers' threads.
    ReplayHistoryMaterializer(ReplayStores stores, ChartFeed* feed, Scheduler& scheduler,
                              Workers& workers);

    // The run's token, its result to come by `materialization_finished`: the store is read
    // elsewhere. Empty with `last_result` final when there is nothing to fill or nothing to fill
    // it with.
    QString materialize(const std::vector<ReplayParticipant>& participants, EpochSeconds start,
                        EpochSeconds horizon, Millis timeout = DEFAULT_TIMEOUT);
    void cancel();
    const ReplayHistoryMaterializationResult& last_result() const { return _last_result; }

    void on_history_before(const PairKey& pair, const HistoryPageResponse& answer);

Q_SIGNALS:
    void materialization_finished(const QString& token,
                                  const morvane::ReplayHistoryMaterializationResult& result);
    void progress_changed(int percent, const QString& message);

private:
    struct Pending {
        ReplayHistoryRequirement requirement;
        int request_count = 0;
        std::set<EpochSeconds> seen_cursors;
        bool settling = false; // while its answer is checked and the day files it opened copied
    };
    using Coverage = ReplayCoverage;
    // What the store says of a requirement once the bars queued before it are written.
    struct Check {
        std::optional<int> offset;
        Coverage coverage;
        EpochSeconds local_first_time = 0;
        EpochSeconds local_last_time = 0;
    };

    // A requirement's coverage once its day files are in, with the offset it was read with.
    struct Covered {
        Coverage coverage;
        std::optional<int> offset;
    };
    // What the store holds of a requirement when the run ends: its first and last times from its
    // context on, and whether it is fully covered (read only where the result needs it).
    struct Stored {
        EpochSeconds first = 0;
        EpochSeconds last = 0;
        bool full = false;
    };

    void _offsets_elsewhere();
    void _cover_elsewhere();
    void _after_hydrating(const std::vector<Covered>& covered);
    std::optional<ClosedWeekdays> _closed_weekdays(const ReplayHistoryRequirement& r) const;
    std::optional<DayFileCopy> _day_file_copy(const ReplayHistoryRequirement& r,
                                              std::optional<int> offset);
    void _copy_elsewhere(std::vector<DayFileCopy> copies, std::function<void()> then);
    void _check_elsewhere(const QString& id, const HistoryPageResponse& answer);
    void _settle(const QString& id, const HistoryPageResponse& answer, const Check& check);
    bool _request_initial_page(const ReplayHistoryRequirement& r, std::optional<int> offset);
    bool _request_more(Pending& entry, const QString& id, const HistoryPageResponse& answer,
                       std::optional<int> offset);
    void _fail(const ReplayHistoryRequirement& r, const QString& reason);
    void _fail(const ReplayHistoryRequirement& r, const QString& reason, const Check& check);
    void _complete(const QString& id);
    ReplayHistoryMaterializationResult _result(const std::vector<Stored>& stored) const;
    void _emit_progress(const QString& message);
    void _finish_if_done();
    void _finish_elsewhere();
    void _arm_timeout();

    ReplayBarWriter _writer;
    ChartFeed* _feed;
    Workers& _workers;
    Timer _timeout;
    Millis _timeout_ms = DEFAULT_TIMEOUT;

    QString _token;
    std::vector<std::pair<QString, Pending>> _pending; // in the order asked
    std::vector<ReplayHistoryRequirement> _requirements;
    std::vector<ReplayFailure> _failures;
    // Failures whose stored edges are read when the run ends: by their index in `_failures`.
    std::vector<std::size_t> _failures_without_edges;
    std::set<PairKey> _completed;
    std::set<std::pair<PairKey, int>> _hydrated;
    std::optional<int> _global_offset;
    bool _finishing = false; // nothing pending; the result is being read elsewhere
    ReplayHistoryMaterializationResult _last_result;
};

} // namespace morvane

Q_DECLARE_METATYPE(morvane::ReplayHistoryMaterializationResult)
