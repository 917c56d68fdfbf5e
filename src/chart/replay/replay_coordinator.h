// Runs the one replay of the window: arms every open chart, has the history checked, fetched and
// prepared, then steps one clock and moves every chart with it until the trader closes it.
#pragma once

#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "chart/replay/replay_availability.h"
#include "chart/replay/replay_clock.h"
#include "chart/replay/replay_data_provider.h"
#include "chart/replay/replay_data_source.h"
#include "chart/replay/replay_materializer.h"

#include <QObject>
#include <set>

namespace morvane {

// How the session reaches the trader and the window.
class ReplayHost {
public:
    virtual ~ReplayHost() = default;

    // An entry is null where a slot has no panel.
    virtual std::vector<ReplayPanel*> replay_panels() = 0;
    virtual QString full_symbol(const QString& symbol) = 0;

    virtual void status_message(const QString& text, Millis duration) = 0;
    virtual void show_checking(const QString& message) = 0;
    // No value: busy.
    virtual void set_checking_progress(std::optional<int> percent, const QString& message) = 0;
    virtual void hide_checking() = 0;
    // "earliest" or "close".
    virtual QString show_failure(const ReplayAvailabilityResult& result) = 0;
    virtual bool confirm_change(const QString& question) = 0;
    // The replay has given the panel's chart back; the bars that arrived meanwhile are owed.
    virtual void live_restored(int panel_idx) = 0;
};

inline constexpr Millis REPLAY_STATUS_DURATION = 7000ms;

class ChartReplayCoordinator : public QObject, public ChartReplayDelegate {
    Q_OBJECT

public:
    // The store is read on the workers' threads, so that the window goes on meanwhile.
    ChartReplayCoordinator(ReplayHost& host, ReplayStores stores, ChartFeed* feed,
                           Scheduler& scheduler, Workers& workers);
    ~ChartReplayCoordinator() override;

    ReplaySessionState state() const { return _state; }
    int speed() const { return _speed; }
    const ReplayClock& clock() const { return _clock; }
    EpochSeconds start_time() const { return _start_time; }
    const std::vector<ReplayParticipant>& participants() const { return _participants; }
    ReplayDatasetPtr dataset(int panel_idx) const;
    Millis play_interval() const;

    bool start_requested(std::optional<int> panel_idx = std::nullopt);
    bool handle_replay_event(int panel_idx, const QString& name, EpochSeconds time);
    bool can_change_chart_context(const QString& description);
    void stop(bool emit_to_views = true);

    // ChartReplayDelegate.
    bool select_replay_start_from_view(ReplayChart& chart, EpochSeconds time) override;
    void request_stop_from_view() override;
    void set_speed_from_view(int speed) override;
    void toggle_play_from_view() override;
    bool step_forward_from_view() override;
    bool step_back_from_view() override;

private:
    // What the check read of the store: the result, and the charts short of context before the
    // start when that was still to be asked.
    struct CheckOutcome {
        ReplayAvailabilityResult result;
        std::vector<ReplayFailure> context_failures;
    };
    // The first datasets and the intrabar series, read for the session that is being prepared,
    // with the timeline of each dataset and the clock that they make: months of minutes are long
    // to copy and sort.
    struct Loaded {
        std::vector<ReplayPreparedDataset> datasets;
        std::vector<std::vector<EpochSeconds>> timelines;
        ReplayClock clock;
        std::map<int, IntrabarSeries> intrabar_series;
    };

    std::vector<ReplayParticipant> _collect();
    void _begin_checking(int panel_idx, EpochSeconds start);
    void _run_preflight();
    void _on_materialized(const QString& token, const ReplayHistoryMaterializationResult& result);
    void _on_fetched(const QString& token);
    void _check_elsewhere(std::function<void(CheckOutcome)> then);
    void _after_check(const CheckOutcome& outcome);
    bool _request_fetch(const std::vector<ReplayFailure>& failures);
    bool _request_context_prefetch(const std::vector<ReplayFailure>& failures);
    std::vector<ReplayParticipant> _companions() const;
    void _attach(std::vector<ReplayFailure>& failures) const;
    void _fail_or_earliest(const ReplayAvailabilityResult& result);
    void _start_ready_session(const ReplayAvailabilityResult& result);
    void _enter_ready_session(const ReplayAvailabilityResult& result, Loaded loaded);
    void _enter_view_dataset(const ReplayParticipant& p, EpochSeconds replay_time);
    void _on_timer();
    void _sync_to_clock();
    // Reads the bars ahead where a dataset nears its loaded end. True when the cursor has passed
    // what a chart has loaded.
    bool _ensure_datasets_for_cursor(EpochSeconds cursor);
    void _grow_dataset(int panel_idx, const ReplayDatasetPtr& current,
                       const ReplayDatasetPtr& next);
    std::optional<CandlePayload> _partial_candle(const ReplayParticipant& p,
                                                 EpochSeconds cursor) const;
    void _update_controls();
    void _arm_timer();
    void _status(const QString& text);

    ReplayHost& _host;
    ReplayStores _stores;
    Scheduler& _scheduler;
    Workers& _workers;
    ReplayAvailabilityChecker _checker;
    ReplayDataProvider _provider;
    ReplayHistoryMaterializer _materializer;
    ReplayDataSource _source;
    Timer _timer;
    ChartFeed* _feed;

    ReplaySessionState _state = ReplaySessionState::Idle;
    std::vector<ReplayParticipant> _participants;
    EpochSeconds _start_time = 0;
    EpochSeconds _horizon_time = 0;
    int _control_panel_idx = -1;
    ReplayClock _clock;
    int _speed = 1;
    BaseTimeframe _base;
    std::map<int, IntrabarSeries> _intrabar_series_by_panel;
    std::map<int, ReplayDatasetPtr> _prepared_datasets_by_panel;
    // The dataset whose bars each chart was given last.
    std::map<int, ReplayDatasetPtr> _charted_datasets_by_panel;
    QString _pending_fetch_token;
    QString _pending_materialization_token;
    bool _materialization_completed = false;
    bool _context_prefetch_attempted = false;
    std::set<int> _hydrate_panel_idxs;
    // Panels whose dataset is being grown elsewhere.
    std::set<int> _growing_panel_idxs;
    // The clock has passed what a chart has loaded: the charts stay where they are until its bars
    // are in, and play waits.
    bool _awaiting_bars = false;
    // Changes with every check and every stop: what was read for an earlier one is dropped.
    int _check_generation = 0;
};

} // namespace morvane
