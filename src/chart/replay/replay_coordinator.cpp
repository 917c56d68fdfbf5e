#include "chart/replay/replay_coordinator.h"

#include "data/storage/candle_repository.h"

#include <algorithm>

namespace morvane {
namespace {

const QString CHECKING = "Checking data ...";
const QString CHECKING_REMOTE = "Replay is checking remote data...";

int context_bars_of(const ReplayParticipant& p) {
    return replay_context_bars(p, 1000, 80);
}

} // namespace

ChartReplayCoordinator::ChartReplayCoordinator(ReplayHost& host, ReplayStores stores,
                                               ChartFeed* feed, Scheduler& scheduler)
    : _host(host),
      _stores(stores),
      _scheduler(scheduler),
      _checker(stores.candles),
      _provider(stores, feed, scheduler),
      _materializer(stores, feed, scheduler),
      _source(stores.candles),
      _timer(scheduler),
      _feed(feed) {
    connect(&_materializer, &ReplayHistoryMaterializer::materialization_finished, this,
            &ChartReplayCoordinator::_on_materialized);
    connect(&_materializer, &ReplayHistoryMaterializer::progress_changed, this,
            [this](int percent, const QString& message) {
                if (_state == ReplaySessionState::Checking)
                    _host.set_checking_progress(
                        percent, message.isEmpty() ? "Materializing replay history..." : message);
            });
    connect(&_provider, &ReplayDataProvider::fetches_finished, this,
            &ChartReplayCoordinator::_on_fetched);
    connect(&_provider, &ReplayDataProvider::fetch_progress_changed, this,
            [this](int percent, const QString& message) {
                if (_state == ReplaySessionState::Checking)
                    _host.set_checking_progress(
                        percent, message.isEmpty() ? "Fetching replay data..." : message);
            });
}

ChartReplayCoordinator::~ChartReplayCoordinator() {
    // The charts may outlive the session; none keeps a delegate that is gone.
    for (const ReplayParticipant& p : _participants)
        if (ReplayChart* chart = p.view.get())
            chart->set_chart_replay_delegate(nullptr);
}

ReplayDatasetPtr ChartReplayCoordinator::dataset(int panel_idx) const {
    const auto found = _prepared_datasets_by_panel.find(panel_idx);
    return found == _prepared_datasets_by_panel.end() ? nullptr : found->second;
}

Millis ChartReplayCoordinator::play_interval() const {
    return Millis(std::max(60, 700 / std::max(1, _speed)));
}

void ChartReplayCoordinator::_status(const QString& text) {
    _host.status_message(text, REPLAY_STATUS_DURATION);
}

std::vector<ReplayParticipant> ChartReplayCoordinator::_collect() {
    return collect_replay_participants(_host.replay_panels(),
                                       [this](const QString& s) { return _host.full_symbol(s); });
}

bool ChartReplayCoordinator::start_requested(std::optional<int>) {
    std::vector<ReplayParticipant> participants = _collect();
    if (participants.empty()) {
        _status("Open a chart first to use replay.");
        return false;
    }
    stop(true);
    _participants = std::move(participants);
    _state = ReplaySessionState::Armed;
    _control_panel_idx = -1;
    _context_prefetch_attempted = false;
    for (const ReplayParticipant& p : _participants) {
        if (ReplayPanel* panel = p.panel.get())
            panel->apply_replay_default_position();
        if (ReplayChart* chart = p.view.get()) {
            chart->set_chart_replay_delegate(this);
            chart->enter_chart_replay_select_mode();
        }
    }
    if (_participants.size() == 1)
        _status(QString("Replay selection is ready on %1. Move the vertical line and click to "
                        "start.")
                    .arg(_participants.front().label()));
    else
        _status("Replay is armed. Click any chart to choose the replay start time.");
    return true;
}

bool ChartReplayCoordinator::select_replay_start_from_view(ReplayChart& chart, EpochSeconds time) {
    if (_state != ReplaySessionState::Armed)
        return false;
    const auto find_in =
        [&](const std::vector<ReplayParticipant>& list) -> const ReplayParticipant* {
        for (const ReplayParticipant& p : list)
            if (p.view.is(&chart))
                return &p;
        return nullptr;
    };
    const ReplayParticipant* found = find_in(_participants);
    std::vector<ReplayParticipant> fresh;
    if (!found) {
        fresh = _collect();
        found = find_in(fresh);
    }
    if (!found)
        return false;
    _begin_checking(found->panel_idx, time);
    return true;
}

bool ChartReplayCoordinator::handle_replay_event(int panel_idx, const QString& name,
                                                 EpochSeconds time) {
    const QString event = name.trimmed().toLower();
    if (event.isEmpty())
        return false;
    if (_state == ReplaySessionState::Armed && event == "started") {
        _begin_checking(panel_idx, time);
        return true;
    }
    if (!is_running(_state))
        return false;
    // A chart that stopped by itself ends the session; the others are stopped as by Close, so
    // that none stays cut without its bar.
    if (event == "stopped")
        stop(true);
    return true;
}

bool ChartReplayCoordinator::can_change_chart_context(const QString& description) {
    if (!is_running(_state))
        return true;
    const QString question =
        description.isEmpty()
            ? QString("Changing this chart may break the active replay if enough data is not "
                      "available.")
            : description;
    if (!_host.confirm_change(question))
        return false;
    stop(true);
    return true;
}

void ChartReplayCoordinator::stop(bool emit_to_views) {
    const bool was_running = is_running(_state);
    _timer.stop();
    _host.hide_checking();
    for (const ReplayParticipant& p : _participants)
        if (ReplayChart* chart = p.view.get())
            chart->set_replay_live_render_suspended(false);
    std::vector<int> restored;
    for (const ReplayParticipant& p : _participants) {
        ReplayChart* chart = p.view.get();
        if (!chart)
            continue;
        chart->set_chart_replay_delegate(nullptr);
        if (emit_to_views)
            chart->stop_chart_replay(true, false);
        restored.push_back(p.panel_idx);
    }
    _state = ReplaySessionState::Stopped;
    _participants.clear();
    _start_time = 0;
    _horizon_time = 0;
    _control_panel_idx = -1;
    _clock = {};
    _base = {};
    _intrabar_series_by_panel.clear();
    _prepared_datasets_by_panel.clear();
    _source.reset();
    _pending_fetch_token.clear();
    _pending_materialization_token.clear();
    _materialization_completed = false;
    _hydrate_panel_idxs.clear();
    _materializer.cancel();
    ++_check_generation;
    if (was_running)
        for (int panel_idx : restored)
            _host.live_restored(panel_idx);
}

void ChartReplayCoordinator::request_stop_from_view() {
    stop(true);
}

void ChartReplayCoordinator::set_speed_from_view(int speed) {
    _speed = std::max(1, speed);
    _update_controls();
    if (_state == ReplaySessionState::Playing)
        _arm_timer();
}

void ChartReplayCoordinator::toggle_play_from_view() {
    if (_state == ReplaySessionState::Ready || _state == ReplaySessionState::Paused) {
        _state = ReplaySessionState::Playing;
        _arm_timer();
    } else if (_state == ReplaySessionState::Playing) {
        _state = ReplaySessionState::Paused;
        _timer.stop();
    }
    _update_controls();
}

bool ChartReplayCoordinator::step_forward_from_view() {
    if (!is_running(_state) || !_clock.step_forward())
        return false;
    _sync_to_clock();
    return true;
}

bool ChartReplayCoordinator::step_back_from_view() {
    if (!is_running(_state) || !_clock.step_back())
        return false;
    _sync_to_clock();
    return true;
}

void ChartReplayCoordinator::_arm_timer() {
    _timer.start_repeating(play_interval(), [this] { _on_timer(); });
}

void ChartReplayCoordinator::_on_timer() {
    if (_state != ReplaySessionState::Playing) {
        _timer.stop();
        return;
    }
    if (!_clock.step_forward()) {
        _state = ReplaySessionState::Paused;
        _timer.stop();
        _update_controls();
        return;
    }
    _sync_to_clock();
}

void ChartReplayCoordinator::_update_controls() {
    for (const ReplayParticipant& p : _participants)
        if (ReplayChart* chart = p.view.get())
            chart->set_chart_replay_playback_state(_state == ReplaySessionState::Playing, _speed);
}

void ChartReplayCoordinator::_sync_to_clock() {
    const EpochSeconds cursor = _clock.current_time();
    if (cursor <= 0)
        return;
    _ensure_datasets_for_cursor(cursor);
    for (const ReplayParticipant& p : _participants)
        if (ReplayChart* chart = p.view.get())
            chart->sync_chart_replay_to_time(cursor, _partial_candle(p, cursor));
}

void ChartReplayCoordinator::_ensure_datasets_for_cursor(EpochSeconds cursor) {
    for (const ReplayParticipant& p : _participants) {
        const ReplayDatasetPtr next = _source.ensure_cursor(p.panel_idx, cursor);
        if (!next)
            continue;
        const ReplayDatasetPtr current = dataset(p.panel_idx);
        if (next == current)
            continue;
        _prepared_datasets_by_panel[p.panel_idx] = next;
        if (current && next->bars.size() <= current->bars.size())
            continue;
        if (ReplayChart* chart = p.view.get())
            chart->update_chart_replay_dataset(next->bars, cursor);
    }
}

std::optional<CandlePayload> ChartReplayCoordinator::_partial_candle(const ReplayParticipant& p,
                                                                     EpochSeconds cursor) const {
    const auto series = _intrabar_series_by_panel.find(p.panel_idx);
    if (series == _intrabar_series_by_panel.end() || series->second.empty())
        return std::nullopt;
    const int seconds = p.bar_seconds();
    std::optional<CandlePayload> target;
    if (ReplayChart* chart = p.view.get())
        target = chart->replay_candle_payload_for_time(cursor);
    if (!target && _stores.candles) {
        if (auto rows = _stores.candles->get_bars_range({p.symbol_key(), p.timeframe},
                                                        cursor - 2 * seconds, cursor + seconds))
            for (const CandlePayload& row : *rows)
                if (row.time > 0 && row.time <= cursor)
                    target = row;
    }
    if (!target)
        return std::nullopt;
    return series->second.partial_candle(*target, cursor, seconds);
}

// The check.

void ChartReplayCoordinator::_begin_checking(int panel_idx, EpochSeconds start) {
    std::vector<ReplayParticipant> participants = _collect();
    if (participants.empty()) {
        _status("Chart replay could not find active charts.");
        stop(true);
        return;
    }
    _participants = std::move(participants);
    _control_panel_idx = panel_idx;
    _start_time = std::max<EpochSeconds>(0, start);
    _horizon_time = _checker.resolve_horizon(_participants, _start_time);
    _context_prefetch_attempted = false;
    _pending_materialization_token.clear();
    _materialization_completed = false;
    _state = ReplaySessionState::Checking;
    _host.show_checking(CHECKING);
    const int generation = ++_check_generation;
    _scheduler.post(this, [this, generation] {
        if (_state == ReplaySessionState::Checking && generation == _check_generation)
            _run_preflight();
    });
}

std::vector<ReplayParticipant> ChartReplayCoordinator::_companions() const {
    const BaseTimeframe base = lowest_timeframe(_participants);
    std::set<QString> base_symbols;
    for (const ReplayParticipant& p : _participants)
        if (p.bar_seconds() <= base.seconds && p.timeframe.trimmed().toUpper() == base.code)
            base_symbols.insert(p.symbol_key());
    std::vector<ReplayParticipant> companions;
    std::set<std::pair<QString, int>> made;
    for (const ReplayParticipant& p : _participants) {
        if (p.bar_seconds() <= base.seconds || base_symbols.contains(p.symbol_key()))
            continue;
        if (!made.insert({p.symbol_key(), p.panel_idx}).second)
            continue;
        ReplayParticipant companion = p;
        companion.timeframe = base.code;
        companion.timeframe_seconds = base.seconds;
        companion.local_timestamps.clear();
        companions.push_back(std::move(companion));
    }
    return companions;
}

void ChartReplayCoordinator::_run_preflight() {
    if (_state != ReplaySessionState::Checking)
        return;
    if (!_materialization_completed) {
        std::vector<ReplayParticipant> all = _participants;
        for (ReplayParticipant& companion : _companions())
            all.push_back(std::move(companion));
        const QString token = _materializer.materialize(all, _start_time, _horizon_time);
        if (!token.isEmpty()) {
            _pending_materialization_token = token;
            _status("Replay is materializing history...");
            return;
        }
        _materialization_completed = true;
        if (!_materializer.last_result().ready) {
            _fail_or_earliest(_materializer.last_result().to_availability_result());
            return;
        }
    }
    const ReplayAvailabilityResult result = _check_availability();
    if (result.ready) {
        _after_check(result);
        return;
    }
    _hydrate_panel_idxs.clear();
    for (const ReplayFailure& f : result.failures)
        _hydrate_panel_idxs.insert(f.participant.panel_idx);
    if (_request_fetch(result.failures)) {
        _status(CHECKING_REMOTE);
        return;
    }
    _after_check(_check_availability());
}

void ChartReplayCoordinator::_on_materialized(const QString& token,
                                              const ReplayHistoryMaterializationResult& result) {
    if (_state != ReplaySessionState::Checking || token.isEmpty() ||
        token != _pending_materialization_token)
        return;
    _pending_materialization_token.clear();
    _materialization_completed = true;
    if (!result.ready) {
        _fail_or_earliest(result.to_availability_result());
        return;
    }
    _run_preflight();
}

void ChartReplayCoordinator::_on_fetched(const QString& token) {
    if (_state != ReplaySessionState::Checking || token.isEmpty() || token != _pending_fetch_token)
        return;
    _pending_fetch_token.clear();
    _after_check(_check_availability());
}

// After a fetch, or when none could be sent: ready, or the failure dialog.
void ChartReplayCoordinator::_after_check(const ReplayAvailabilityResult& result) {
    if (!result.ready) {
        _fail_or_earliest(result);
        return;
    }
    if (_request_context_prefetch(result)) {
        _status(CHECKING_REMOTE);
        return;
    }
    _hydrate_panel_idxs.clear();
    _start_ready_session(result);
}

bool ChartReplayCoordinator::_request_fetch(const std::vector<ReplayFailure>& failures) {
    _pending_fetch_token.clear();
    const QString token = _provider.request_missing_failures(failures, _start_time);
    if (!_provider.pending())
        return false;
    _pending_fetch_token = token;
    return true;
}

bool ChartReplayCoordinator::_request_context_prefetch(const ReplayAvailabilityResult& result) {
    if (_context_prefetch_attempted)
        return false;
    const std::vector<ReplayFailure> failures = _context_failures(result);
    if (failures.empty())
        return false;
    _context_prefetch_attempted = true;
    if (!_feed)
        return false;
    for (const ReplayFailure& f : failures)
        _hydrate_panel_idxs.insert(f.participant.panel_idx);
    return _request_fetch(failures);
}

std::vector<ReplayFailure>
ChartReplayCoordinator::_context_failures(const ReplayAvailabilityResult& result) const {
    std::vector<ReplayFailure> failures;
    CandleRepository* candles = _stores.candles;
    if (!candles || _start_time <= 0)
        return failures;
    const EpochSeconds horizon = result.horizon_time > 0 ? result.horizon_time
                                 : _horizon_time > 0     ? _horizon_time
                                                         : _start_time;
    for (const ReplayParticipant& p : _participants) {
        if (_hydrate_panel_idxs.contains(p.panel_idx))
            continue;
        const EpochSeconds s = p.bar_seconds();
        const int n = context_bars_of(p);
        const EpochSeconds left = std::max<EpochSeconds>(0, _start_time - s * n);
        const EpochSeconds probe_right = _start_time + std::max<EpochSeconds>(2 * s, 60);
        const PairKey pair{p.symbol_key(), p.timeframe};
        auto before = candles->get_bars_before_page(pair, _start_time, std::max(1, n));
        auto around = candles->get_bars_range(pair, left, probe_right);
        if (!before || !around)
            continue;
        if (std::ssize(before->bars) >= n)
            continue;
        if (before->bars.empty() && around->empty())
            continue;
        EpochSeconds cursor = 0;
        EpochSeconds first = 0;
        EpochSeconds last = 0;
        for (const Bars* rows : {&before->bars, &*around})
            for (const CandlePayload& row : *rows) {
                if (row.time <= 0)
                    continue;
                if (cursor <= 0 && row.broker_open_ts > 0)
                    cursor = row.broker_open_ts;
                first = first > 0 ? std::min(first, row.time) : row.time;
                last = std::max(last, row.time);
            }
        if (cursor <= 0 || first <= left)
            continue;
        failures.push_back({p, MISSING_REPLAY_CONTEXT, _start_time, horizon, first, last});
    }
    return failures;
}

ReplayAvailabilityResult ChartReplayCoordinator::_check_availability() const {
    ReplayAvailabilityResult result = _checker.check(_participants, _start_time, _horizon_time);
    const std::vector<ReplayParticipant> companions = _companions();
    if (companions.empty())
        return result;
    const EpochSeconds horizon = result.horizon_time > 0 ? result.horizon_time : _horizon_time;
    const ReplayAvailabilityResult theirs = _checker.check(companions, _start_time, horizon);
    if (theirs.ready)
        return result;
    ReplayAvailabilityResult combined;
    combined.ready = false;
    combined.failures = result.failures;
    combined.failures.insert(combined.failures.end(), theirs.failures.begin(),
                             theirs.failures.end());
    combined.earliest_common_start =
        std::max(result.earliest_common_start, theirs.earliest_common_start);
    combined.horizon_time = result.horizon_time > 0   ? result.horizon_time
                            : theirs.horizon_time > 0 ? theirs.horizon_time
                                                      : _horizon_time;
    return combined;
}

void ChartReplayCoordinator::_fail_or_earliest(const ReplayAvailabilityResult& result) {
    _host.hide_checking();
    _state = ReplaySessionState::Failed;
    const int generation = ++_check_generation;
    const QString choice = _host.show_failure(result).trimmed().toLower();
    // The dialog ran a loop of its own: the session may have ended meanwhile.
    if (_state != ReplaySessionState::Failed || generation != _check_generation)
        return;
    if (choice == "earliest" && result.earliest_common_start > 0) {
        _start_time = result.earliest_common_start;
        if (result.horizon_time > 0)
            _horizon_time = result.horizon_time;
        _state = ReplaySessionState::Checking;
        _host.show_checking(CHECKING);
        const int next = ++_check_generation;
        _scheduler.post(this, [this, next] {
            if (_state == ReplaySessionState::Checking && next == _check_generation)
                _run_preflight();
        });
        return;
    }
    stop(true);
}

void ChartReplayCoordinator::_start_ready_session(const ReplayAvailabilityResult& result) {
    _host.hide_checking();
    if (result.horizon_time > 0)
        _horizon_time = result.horizon_time;
    _prepared_datasets_by_panel =
        _source.prepare_session(_participants, _start_time, _horizon_time).datasets_by_panel;
    for (ReplayParticipant& p : _participants)
        p = _source.participant_with_timeline(p);
    _clock = ReplayClock::from_participants(_participants, _start_time, _horizon_time);
    if (_clock.empty()) {
        _fail_or_earliest({false, {}, 0, result.horizon_time});
        return;
    }
    _state = ReplaySessionState::Ready;
    _load_intrabar_series();
    if (_control_panel_idx < 0)
        for (const ReplayParticipant& p : _participants)
            if (_control_panel_idx < 0 || p.panel_idx < _control_panel_idx)
                _control_panel_idx = p.panel_idx;
    const EpochSeconds at = _clock.current_time() > 0 ? _clock.current_time() : _start_time;
    for (const ReplayParticipant& p : _participants)
        _enter_view_dataset(p, at);
    for (const ReplayParticipant& p : _participants)
        if (ReplayChart* chart = p.view.get())
            chart->set_replay_live_render_suspended(true);
    // The longer charts show their bar as far as it has come, not whole.
    _sync_to_clock();
    _update_controls();
    _status("Replay is ready. Press Play to start the synchronized session.");
}

void ChartReplayCoordinator::_enter_view_dataset(const ReplayParticipant& p,
                                                 EpochSeconds replay_time) {
    ReplayChart* chart = p.view.get();
    if (!chart)
        return;
    chart->set_chart_replay_delegate(this);
    const bool show_controls = p.panel_idx == _control_panel_idx;
    const ReplayDatasetPtr prepared = dataset(p.panel_idx);
    if (prepared && !prepared->bars.empty() &&
        chart->enter_chart_replay_dataset(prepared->bars, replay_time, show_controls, false, false))
        return;
    chart->start_chart_replay_at_time(replay_time, show_controls, false, false);
}

void ChartReplayCoordinator::_load_intrabar_series() {
    _intrabar_series_by_panel.clear();
    _base = lowest_timeframe(_participants);
    if (!_stores.candles || _start_time <= 0)
        return;
    const EpochSeconds horizon = _horizon_time > 0 ? _horizon_time : _start_time;
    for (const ReplayParticipant& p : _participants) {
        if (p.bar_seconds() <= _base.seconds)
            continue;
        const EpochSeconds left = _start_time - std::max(p.bar_seconds(), _base.seconds);
        const EpochSeconds right = std::max(horizon, _start_time) + _base.seconds;
        auto rows = _stores.candles->get_bars_range({p.symbol_key(), _base.code}, left, right);
        if (!rows || rows->empty())
            continue;
        IntrabarSeries series = IntrabarSeries::from_rows(std::move(*rows));
        if (!series.empty())
            _intrabar_series_by_panel[p.panel_idx] = std::move(series);
    }
}

} // namespace morvane
