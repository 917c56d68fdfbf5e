// Fetches what the charts that failed a replay check still lack, with the kind of request that
// each failure asks for, keeps every answer, and says once that the batch has ended. Whether the
// data came is for the next check to judge. It also keeps every bars snapshot that the feed sends.
#pragma once

#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "chart/replay/replay_bar_writer.h"
#include "chart/replay/replay_records.h"

#include <QObject>
#include <set>

namespace morvane {

class ChartFeed;

inline const QString MISSING_REPLAY_CONTEXT = "missing replay context";

class ReplayDataProvider : public QObject {
    Q_OBJECT

public:
    static constexpr Millis DEFAULT_TIMEOUT = 20s;

    ReplayDataProvider(ReplayStores stores, ChartFeed* feed, Scheduler& scheduler,
                       Workers& workers);

    // Drops the previous batch. Where each request begins is read from the store on a worker,
    // once the bars queued before are written, and the requests go out after, on this thread.
    // Without a feed or failures, `fetches_finished` comes before this returns.
    QString request_missing_failures(const std::vector<ReplayFailure>& failures, EpochSeconds start,
                                     Millis timeout = DEFAULT_TIMEOUT);
    // From the call until the batch has ended, the reading of the store included.
    bool pending() const { return _planning || !_pending.empty(); }

    // An answer that may be followed by an older page is settled once the store has been read on
    // a worker, after the bars queued before it are written.
    void on_history_batch(const PairKey& pair, const HistoryBatchResponse& answer);
    void on_history_before(const PairKey& pair, const HistoryPageResponse& answer);
    void on_bars_snapshot(const PairKey& pair, const Bars& bars);
    void on_snapshot_failed(const PairKey& pair, const QString& message);

Q_SIGNALS:
    void fetches_finished(const QString& token);
    void fetch_progress_changed(int percent, const QString& message);

private:
    struct Pending {
        ReplayParticipant participant;
        EpochSeconds start_time = 0;
        EpochSeconds horizon_time = 0;
        int request_count = 0;
        bool older = false;
        std::set<EpochSeconds> seen_cursors;
    };
    using Entries = std::vector<std::pair<QString, Pending>>;
    // What the store says of one failure: where its requests may begin.
    struct Plan {
        EpochSeconds after_utc = 0;
        EpochSeconds after_broker = 0;
        EpochSeconds older_cursor = 0;
        EpochSeconds last_broker = 0;
    };

    void _send_all(const std::vector<ReplayFailure>& failures, EpochSeconds batch_start,
                   const std::vector<Plan>& plans);
    std::optional<Pending> _send(const ReplayFailure& failure, EpochSeconds batch_start,
                                 const Plan& plan, const QString& id, QString& sent_id);
    void _request_more(const QString& id, EpochSeconds next_cursor, EpochSeconds second_cursor,
                       const Bars& bars);
    bool _send_older(Pending& entry, const QString& id, EpochSeconds cursor);
    Entries::iterator _find(const QString& id);
    void _answered(const QString& id, bool keep);
    void _mark_done(const QString& message = {});
    void _finish_if_done();
    void _arm_timeout();

    ReplayBarWriter _writer;
    ChartFeed* _feed;
    Workers& _workers;
    Timer _timeout;
    Millis _timeout_ms = DEFAULT_TIMEOUT;
    QString _token;
    Entries _pending;
    // The store is being read for the batch's requests.
    bool _planning = false;
    int _total = 0;
    int _done = 0;
    int _sequence = 0;
};

} // namespace morvane
