/*
 * Runs one replay session over several charts: it arms them, checks and fetches their data, loads
 * it, and moves them by one shared clock. A chosen start leads from Armed to Checking, then to
 * Ready, or to Failed when bars are missing. Checks and loads run on workers with copied input,
 * and each result is matched with the generation it was started under. A stop, a new check or a
 * failure raises that number, so older results are dropped. In play the timer steps the clock, and
 * _sync_to_clock moves the charts together or holds them until missing bars are read.
 */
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

// The charts whose context before the start is short, though the store holds bars around it.
// Reads the store; the participants are detached from their charts, whose context is given.
std::vector<ReplayFailure> context_failures(CandleRepository* candles,
                                            const std::vector<ReplayParticipant>& participants,
                                            const std::map<int, int>& context_bars,
                                            const std::set<int>& fetched, EpochSeconds start,
                                            EpochSeconds horizon) {
    // Short context is a reason to fetch more, not to refuse the start, so every doubtful case
    // below gives no failure: no store, a failed read, no bars at all.
    std::vector<ReplayFailure> failures;
    if (!candles || start <= 0)
        return failures;
    for (const ReplayParticipant& p : participants) {
        // Panels that an earlier check already named for a fetch are left out, so their short
        // context does not cause a second request.
        if (fetched.contains(p.panel_idx))
            continue;
        const EpochSeconds s = p.bar_seconds();
        const int n = context_bars.at(p.panel_idx);
        // For 300-second bars, n = 80 and a start of 100000, left is 100000 - 24000 = 76000 and
        // probe_right is 100600. Bars shorter than 30 seconds still look 60 seconds past the
        // start.
        const EpochSeconds left = std::max<EpochSeconds>(0, start - s * n);
        const EpochSeconds probe_right = start + std::max<EpochSeconds>(2 * s, 60);
        const PairKey pair{p.symbol_key(), p.timeframe};
        // The page asks for at least one bar even when n is 0. In that case the count test below
        // passes for any page, so a chart that wants no context is never reported.
        auto before = candles->get_bars_before_page(pair, start, std::max(1, n));
        auto around = candles->get_bars_range(pair, left, probe_right);
        if (!before || !around)
            continue;
        if (std::ssize(before->bars) >= n)
            continue;
        if (before->bars.empty() && around->empty())
            continue;
        // Holds the first positive broker_open_ts met, taken from the bars before the start first
        // and then from those around it. It stays 0 when no row has one, and the chart is then not
        // reported.
        EpochSeconds cursor = 0;
        EpochSeconds first = 0;
        EpochSeconds last = 0;
        for (const Bars* rows : {&before->bars, &*around})
            for (const CandlePayload& row : *rows) {
                if (row.time <= 0)
                    continue;
                if (cursor <= 0 && row.broker_open_ts > 0)
                    cursor = row.broker_open_ts;
                // 0 stands for "no row yet". Without that test std::min would keep 0 for good, and
                // the chart would look as if its bars reached back far enough.
                first = first > 0 ? std::min(first, row.time) : row.time;
                last = std::max(last, row.time);
            }
        // Fewer than n bars can still reach back to left, for instance across hours without
        // trading, and a fetch is not asked for then. With left at 76000, a first bar at 76000
        // passes and one at 90000 is reported.
        if (cursor <= 0 || first <= left)
            continue;
        failures.push_back({p, MISSING_REPLAY_CONTEXT, start, horizon, first, last});
    }
    return failures;
}

// The check of the charts and of the minutes that build their bars in progress, joined.
ReplayAvailabilityResult check_with_companions(const ReplayAvailabilityChecker& checker,
                                               const std::vector<ReplayParticipant>& participants,
                                               const std::vector<ReplayParticipant>& companions,
                                               EpochSeconds start, EpochSeconds horizon_time) {
    ReplayAvailabilityResult result = checker.check(participants, start, horizon_time);
    if (companions.empty())
        return result;
    // The companions are checked up to the horizon that the first check settled on, if it gave
    // one, so that both answers speak of the same span.
    const EpochSeconds horizon = result.horizon_time > 0 ? result.horizon_time : horizon_time;
    const ReplayAvailabilityResult theirs = checker.check(companions, start, horizon);
    // When the companions lack nothing, the answer for the charts stands as it is, ready or not.
    // Below this point the joined answer is not ready, even if the charts alone were.
    if (theirs.ready)
        return result;
    ReplayAvailabilityResult combined;
    combined.ready = false;
    combined.failures = result.failures;
    combined.failures.insert(combined.failures.end(), theirs.failures.begin(),
                             theirs.failures.end());
    // A start that suits both sides cannot be before the later of the two: 5000 and 8000 give
    // 8000. A side that reports 0 leaves the other's value.
    combined.earliest_common_start =
        std::max(result.earliest_common_start, theirs.earliest_common_start);
    combined.horizon_time = result.horizon_time > 0   ? result.horizon_time
                            : theirs.horizon_time > 0 ? theirs.horizon_time
                                                      : horizon_time;
    return combined;
}

// The base-timeframe bars of one longer chart, from one bar before the start to the horizon.
struct IntrabarRead {
    int panel_idx = 0;
    PairKey pair;
    EpochSeconds left = 0;
    EpochSeconds right = 0;
};

// With the times that the check looks at, from three bars before the start on.
std::vector<ReplayParticipant> detached(const std::vector<ReplayParticipant>& participants,
                                        EpochSeconds start) {
    // The copies are what a worker may read while the charts go on changing. They keep the order
    // and the panel index of the originals, and _attach later uses that index to find the chart
    // again.
    std::vector<ReplayParticipant> copies;
    copies.reserve(participants.size());
    for (const ReplayParticipant& p : participants)
        copies.push_back(detached_participant(p, start - 3 * p.bar_seconds()));
    return copies;
}

} // namespace

// Wires the two helpers that answer later by signal, each with a token that the handler compares
// with the pending one. Their progress reaches the dialog during Checking and is dropped in other
// states; an empty message is replaced by a general one.
ChartReplayCoordinator::ChartReplayCoordinator(ReplayHost& host, ReplayStores stores,
                                               ChartFeed* feed, Scheduler& scheduler,
                                               Workers& workers)
    : _host(host),
      _stores(stores),
      _scheduler(scheduler),
      _workers(workers),
      _checker(stores.candles.get()),
      _provider(stores, feed, scheduler, workers),
      _materializer(stores, feed, scheduler, workers),
      _source(stores.candles.get()),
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

// Null until a session has become ready, after a stop, and for a panel that has no part in the
// session.
ReplayDatasetPtr ChartReplayCoordinator::dataset(int panel_idx) const {
    const auto found = _prepared_datasets_by_panel.find(panel_idx);
    return found == _prepared_datasets_by_panel.end() ? nullptr : found->second;
}

// The wait between two steps is 700 at speed 1 and 175 at speed 4. From speed 12 on it stays at
// 60, since 700 / 12 is 58; a speed below 1 counts as 1.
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

// The charts are collected before the old session is stopped, so a request without charts leaves a
// running replay alone. The new list is stored after stop(), which needs the old list to release
// its charts and then clears it. The argument is not used.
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

// Looks for the chart among the armed ones first, then in a fresh collection, which also covers a
// chart opened since arming. _begin_checking replaces _participants, into which `found` may point,
// so the panel index is passed by value and `found` is not used afterwards.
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

// Returns whether the event was taken, with case and outer spaces ignored. While armed, "started"
// begins the check. In a running session every other name is accepted too, though "stopped" is the
// one that has an effect.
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

// True means the caller may go on with its change. In a running session the user is asked first,
// and consent ends the replay before the change is made; a refusal leaves everything as it was.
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

// Puts everything back to the idle state, from any state and also when nothing runs. The running
// flag is read first, because the state is overwritten below, and the host hears of restored
// charts last, when no trace of the session is left for its handlers to meet.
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
        // The delegate is taken away before the chart is told to stop, so the chart cannot report
        // that stop back through it and enter this method again.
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
    _charted_datasets_by_panel.clear();
    _source.reset();
    // With no pending token, a late signal from the provider or the materializer matches nothing
    // and is ignored by its handler.
    _pending_fetch_token.clear();
    _pending_materialization_token.clear();
    _materialization_completed = false;
    _hydrate_panel_idxs.clear();
    _growing_panel_idxs.clear();
    _awaiting_bars = false;
    _materializer.cancel();
    // Work that is still running on a worker, or a check that is posted but not yet begun, holds
    // the old number and is dropped when it arrives.
    ++_check_generation;
    if (was_running)
        for (int panel_idx : restored)
            _host.live_restored(panel_idx);
}

void ChartReplayCoordinator::request_stop_from_view() {
    stop(true);
}

// A timer that is already running keeps the interval it was started with, so a change of speed
// during play starts it again. In other states the new speed is used at the next play.
void ChartReplayCoordinator::set_speed_from_view(int speed) {
    _speed = std::max(1, speed);
    _update_controls();
    if (_state == ReplaySessionState::Playing)
        _arm_timer();
}

// Ready and Paused turn to Playing, and Playing turns to Paused. Other states are left as they
// are, and the charts are just told the current state again.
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

// The state is tested first, so the clock does not move outside a running session. False also
// means that the clock had no later time to go to; the charts are then left untouched.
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
    // Play goes on once the bars that the charts wait for are in.
    if (_awaiting_bars)
        return;
    // At the end of the timeline play turns to Paused, not Stopped, so the clock, the datasets and
    // the charts' replay stay in place.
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
    // Past what a chart has loaded, every chart waits for its bars and then moves to where the
    // clock has come by then.
    _awaiting_bars = _ensure_datasets_for_cursor(cursor);
    if (_awaiting_bars)
        return;
    for (const ReplayParticipant& p : _participants)
        if (ReplayChart* chart = p.view.get())
            chart->sync_chart_replay_to_time(cursor, _partial_candle(p, cursor));
}

// Starts the reads that the charts need next and tells whether any chart must wait for them. With
// loaded_until at 10000, a cursor at 9000 lets the read go on in the background while the charts
// move; at 10000 or later all of them wait. A panel whose read is under way still counts as short,
// but gets no second read.
bool ChartReplayCoordinator::_ensure_datasets_for_cursor(EpochSeconds cursor) {
    bool short_of_bars = false;
    for (const ReplayParticipant& p : _participants) {
        const std::optional<ReplayDatasetGrowth> growth = _source.growth_for(p.panel_idx, cursor);
        if (!growth)
            continue;
        // The cursor has reached bars not yet read, which the chart must show before it moves.
        if (cursor >= growth->loaded_until)
            short_of_bars = true;
        // The bars ahead are read elsewhere, once for each stretch.
        if (!_growing_panel_idxs.insert(p.panel_idx).second)
            continue;
        // The generation and the dataset grown from are both kept for the answer. The first tells
        // whether the session is still the same, the second whether the panel's dataset has been
        // replaced in the meantime.
        const int generation = _check_generation;
        const ReplayDatasetPtr current = _source.dataset(p.panel_idx);
        _workers.run(
            this,
            [store = _stores.candles, wait_for_writes = _stores.writes_waiter(), growth = *growth,
             current](std::stop_token) -> Result<ReplayDatasetPtr> {
                // Bars still queued for writing must be in the store before it is read, or the
                // growth would miss them.
                wait_for_writes();
                return ReplayDataSource::grown(current, growth,
                                               ReplayDataSource::read_growth(store.get(), growth));
            },
            [this, generation, growth = *growth, current](Result<ReplayDatasetPtr> next) {
                if (generation != _check_generation || !is_running(_state))
                    return;
                // Must come before the sync below. That call runs _ensure_datasets_for_cursor
                // again, which can start the next read for this panel only once its index is out
                // of the set.
                _growing_panel_idxs.erase(growth.panel_idx);
                // Bars that could not be read count as none, and are not waited for again.
                _grow_dataset(growth.panel_idx, current,
                              next ? *next : ReplayDataSource::grown(current, growth, {}));
                // Asks anew for every chart, so the first read to finish does not release the wait
                // while another chart is still short.
                if (_awaiting_bars)
                    _sync_to_clock();
            });
    }
    return short_of_bars;
}

void ChartReplayCoordinator::_grow_dataset(int panel_idx, const ReplayDatasetPtr& current,
                                           const ReplayDatasetPtr& next) {
    // A dataset that has changed meanwhile keeps what it has become.
    if (!next || next == current || !_source.adopt_grown(panel_idx, current, next))
        return;
    _prepared_datasets_by_panel[panel_idx] = next;
    // What the chart holds is compared with the new bars from where they may differ: past those
    // that the growth kept, where the chart was given the dataset grown from. A growth may keep the
    // count of bars and change the last one, read again now that it is whole; one that changed
    // nothing is not handed over. The chart parses again only the bars after those that are the
    // same; one that was given no dataset, all of them.
    const auto charted = _charted_datasets_by_panel.find(panel_idx);
    const bool was_charted = charted != _charted_datasets_by_panel.end();
    // The dataset the chart was last given, which may be older than the one grown from. Without a
    // record of it, the dataset grown from serves to tell whether anything changed.
    const ReplayDatasetPtr before = was_charted ? charted->second : current;
    std::size_t unchanged = 0;
    if (before) {
        // The bars kept by the growth are known to be equal only against the dataset it grew from;
        // against any other the comparison starts at 0. The minimum with both sizes keeps the two
        // start iterators inside their vectors.
        const std::size_t kept =
            before == current ? std::min({next->kept_bars, before->bars.size(), next->bars.size()})
                              : 0;
        // Say 499 bars were kept, the old dataset has 500 and the new one 620. If bar 500 has
        // changed, the comparison stops at once and `unchanged` is 499; if it is the same,
        // `unchanged` is 500 and the chart parses the 120 new ones.
        const auto same = std::mismatch(
            before->bars.begin() + static_cast<std::ptrdiff_t>(kept), before->bars.end(),
            next->bars.begin() + static_cast<std::ptrdiff_t>(kept), next->bars.end());
        const bool changed = same.first != before->bars.end() || same.second != next->bars.end();
        // Recorded even when nothing changed and the chart is not called, so that the next growth
        // finds this dataset as the one it grew from and can skip the kept bars.
        if (was_charted)
            charted->second = next;
        if (!changed)
            return;
        unchanged = was_charted ? static_cast<std::size_t>(same.first - before->bars.begin()) : 0;
    }
    for (const ReplayParticipant& p : _participants)
        if (p.panel_idx == panel_idx)
            if (ReplayChart* chart = p.view.get()) {
                // The charts that wait for bars move together once all are in.
                if (_awaiting_bars) {
                    chart->update_chart_replay_dataset(next->bars, std::nullopt, unchanged);
                    continue;
                }
                // The order matters: _partial_candle asks the chart itself for its bar at the
                // cursor, so the chart must have the new bars before the bar in progress is built
                // from them.
                const EpochSeconds cursor = _clock.current_time();
                chart->update_chart_replay_dataset(next->bars, cursor, unchanged);
                chart->sync_chart_replay_to_time(cursor, _partial_candle(p, cursor));
            }
}

std::optional<CandlePayload> ChartReplayCoordinator::_partial_candle(const ReplayParticipant& p,
                                                                     EpochSeconds cursor) const {
    // Charts of the lowest timeframe have no series, since their bars are the steps of the clock,
    // and neither has a longer chart whose base bars could not be read. Both are synced without a
    // bar in progress.
    const auto series = _intrabar_series_by_panel.find(p.panel_idx);
    if (series == _intrabar_series_by_panel.end() || series->second.empty())
        return std::nullopt;
    const int seconds = p.bar_seconds();
    // A chart without bars has no bar in progress to show.
    std::optional<CandlePayload> target;
    if (ReplayChart* chart = p.view.get())
        target = chart->replay_candle_payload_for_time(cursor);
    if (!target)
        return std::nullopt;
    return series->second.partial_candle(*target, cursor, seconds);
}

// The check.

void ChartReplayCoordinator::_begin_checking(int panel_idx, EpochSeconds start) {
    // The charts are collected again, as they may have changed since arming. The start is stored
    // before the horizon is resolved from it, and a negative start becomes 0.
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
    // Posted rather than called, so this call returns with the dialog shown before the check
    // begins. By the time it runs the session may have been stopped or checked anew, hence the
    // test of state and generation.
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
        ReplayParticipant companion = p.untimed();
        companion.timeframe = base.code;
        companion.timeframe_seconds = base.seconds;
        companions.push_back(std::move(companion));
    }
    return companions;
}

// Goes through the stages in order: materialize history, check the store, fetch what is missing,
// check again. The first stage is passed over once it has completed, which is how _on_materialized
// resumes here without asking for the history twice.
void ChartReplayCoordinator::_run_preflight() {
    if (_state != ReplaySessionState::Checking)
        return;
    if (!_materialization_completed) {
        // The run asks for history by pair and span, not by the times that the charts hold.
        std::vector<ReplayParticipant> all;
        for (const ReplayParticipant& p : _participants)
            all.push_back(p.untimed());
        for (ReplayParticipant& companion : _companions())
            all.push_back(std::move(companion));
        const QString token = _materializer.materialize(all, _start_time, _horizon_time);
        // A token means that the answer comes later, to _on_materialized. An empty one means that
        // there is nothing to wait for and last_result() already holds the answer.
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
    _check_elsewhere([this](CheckOutcome outcome) {
        if (outcome.result.ready) {
            _after_check(outcome);
            return;
        }
        // Replaces the set with the panels that failed now. The next check passes it on as
        // `fetched`, so these panels are not asked for context again.
        _hydrate_panel_idxs.clear();
        for (const ReplayFailure& f : outcome.result.failures)
            _hydrate_panel_idxs.insert(f.participant.panel_idx);
        if (_request_fetch(outcome.result.failures)) {
            _status(CHECKING_REMOTE);
            return;
        }
        // When no fetch could be sent, the store is read once more and that answer is final:
        // _after_check either goes on or shows the failure.
        _check_elsewhere([this](CheckOutcome again) { _after_check(again); });
    });
}

void ChartReplayCoordinator::_on_materialized(const QString& token,
                                              const ReplayHistoryMaterializationResult& result) {
    if (_state != ReplaySessionState::Checking || token.isEmpty() ||
        token != _pending_materialization_token)
        return;
    _pending_materialization_token.clear();
    // Set before _run_preflight is called again, which would otherwise start another
    // materialization.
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
    _check_elsewhere([this](CheckOutcome outcome) { _after_check(outcome); });
}

// Checks on a worker and gives the outcome to `then`, back in the coordinator, if the same check
// is still on. All input is taken by value here, before the worker starts, so it does not depend
// on members that may change meanwhile.
void ChartReplayCoordinator::_check_elsewhere(std::function<void(CheckOutcome)> then) {
    std::vector<ReplayParticipant> participants = detached(_participants, _start_time);
    std::vector<ReplayParticipant> companions = detached(_companions(), _start_time);
    // One entry for each participant; context_failures looks them up with at(), which throws on a
    // missing panel.
    std::map<int, int> context_bars;
    for (const ReplayParticipant& p : _participants)
        context_bars[p.panel_idx] = context_bars_of(p);
    // Once a context fetch has been tried, context is not examined again. A chart whose history
    // simply is not there therefore delays the start by one fetch at most.
    const bool with_context = !_context_prefetch_attempted;
    const int generation = _check_generation;
    _workers.run(
        this,
        [checker = _checker, store = _stores.candles, wait_for_writes = _stores.writes_waiter(),
         participants = std::move(participants), companions = std::move(companions),
         context_bars = std::move(context_bars), fetched = _hydrate_panel_idxs, start = _start_time,
         horizon = _horizon_time, with_context](std::stop_token) -> Result<CheckOutcome> {
            // The bars queued before the replay began are part of what it checks.
            wait_for_writes();
            CheckOutcome outcome;
            outcome.result =
                check_with_companions(checker, participants, companions, start, horizon);
            if (outcome.result.ready && with_context) {
                const EpochSeconds h = outcome.result.horizon_time > 0 ? outcome.result.horizon_time
                                       : horizon > 0                   ? horizon
                                                                       : start;
                outcome.context_failures =
                    context_failures(store.get(), participants, context_bars, fetched, start, h);
            }
            return outcome;
        },
        [this, generation, then = std::move(then)](Result<CheckOutcome> outcome) {
            if (_state != ReplaySessionState::Checking || generation != _check_generation)
                return;
            if (!outcome) {
                // A check that itself failed names no charts and gives 0 as the earliest start, so
                // the dialog's "earliest" choice cannot be followed and the session ends.
                _fail_or_earliest({false, {}, 0, _horizon_time});
                return;
            }
            // The outcome holds detached participants, so the charts and panels are put back
            // before `then` may pass the failures on to a fetch.
            _attach(outcome->result.failures);
            _attach(outcome->context_failures);
            then(std::move(*outcome));
        });
}

// Gives failures that were found elsewhere their charts and panels again.
void ChartReplayCoordinator::_attach(std::vector<ReplayFailure>& failures) const {
    // Matched by panel index, which a companion shares with its longer chart; a failure in the
    // base bars thus gets that chart's view.
    for (ReplayFailure& f : failures)
        for (const ReplayParticipant& p : _participants)
            if (p.panel_idx == f.participant.panel_idx) {
                f.participant.view = p.view;
                f.participant.panel = p.panel;
                break;
            }
}

// After a fetch, or when none could be sent: ready, or the failure dialog.
void ChartReplayCoordinator::_after_check(const CheckOutcome& outcome) {
    const ReplayAvailabilityResult& result = outcome.result;
    if (!result.ready) {
        _fail_or_earliest(result);
        return;
    }
    // A sent context fetch comes back through _on_fetched to this method. The request is then
    // refused as already tried, and the session starts with whatever context there is.
    if (_request_context_prefetch(outcome.context_failures)) {
        _status(CHECKING_REMOTE);
        return;
    }
    _hydrate_panel_idxs.clear();
    _start_ready_session(result);
}

bool ChartReplayCoordinator::_request_fetch(const std::vector<ReplayFailure>& failures) {
    // Cleared first, so that the signal of an earlier fetch no longer matches. Whether something
    // was really sent is read from pending(), not from the token.
    _pending_fetch_token.clear();
    const QString token = _provider.request_missing_failures(failures, _start_time);
    if (!_provider.pending())
        return false;
    _pending_fetch_token = token;
    return true;
}

bool ChartReplayCoordinator::_request_context_prefetch(const std::vector<ReplayFailure>& failures) {
    if (_context_prefetch_attempted)
        return false;
    if (failures.empty())
        return false;
    // Marked before the feed is looked at, so having no feed also uses up the one try.
    _context_prefetch_attempted = true;
    if (!_feed)
        return false;
    for (const ReplayFailure& f : failures)
        _hydrate_panel_idxs.insert(f.participant.panel_idx);
    return _request_fetch(failures);
}

void ChartReplayCoordinator::_fail_or_earliest(const ReplayAvailabilityResult& result) {
    _host.hide_checking();
    _state = ReplaySessionState::Failed;
    // Raised before the dialog opens, so that a worker's late answer cannot act on the session
    // while the user is choosing. The number also shows afterwards whether another check or a stop
    // came in between.
    const int generation = ++_check_generation;
    const QString choice = _host.show_failure(result).trimmed().toLower();
    // The dialog ran a loop of its own: the session may have ended meanwhile.
    if (_state != ReplaySessionState::Failed || generation != _check_generation)
        return;
    // Moves the start to the earliest time that all charts share and runs the check again from
    // there. Any other choice, or an earliest start of 0, ends the session.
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
    if (result.horizon_time > 0)
        _horizon_time = result.horizon_time;
    // What the charts hold is taken here; the store is read elsewhere, the checking dialog open.
    std::vector<ReplayDatasetRequest> requests;
    for (const ReplayParticipant& p : _participants)
        requests.push_back(ReplayDataSource::request_for(p, _start_time, _horizon_time));
    std::vector<IntrabarRead> intrabar;
    const BaseTimeframe base = lowest_timeframe(_participants);
    // Without a store the list stays empty, and the worker's loop over it, which uses the store
    // pointer directly, does not run.
    if (_stores.candles && _start_time > 0) {
        // With start 10000, horizon 20000, a 300-second chart and a 60-second base, the read goes
        // from 9700 to 20060. The bar before the start is included because the start may fall
        // inside a bar that opened earlier.
        const EpochSeconds horizon = _horizon_time > 0 ? _horizon_time : _start_time;
        for (const ReplayParticipant& p : _participants)
            if (p.bar_seconds() > base.seconds)
                intrabar.push_back({p.panel_idx,
                                    {p.symbol_key(), base.code},
                                    _start_time - std::max(p.bar_seconds(), base.seconds),
                                    std::max(horizon, _start_time) + base.seconds});
    }
    const int generation = _check_generation;
    _workers.run(
        this,
        [store = _stores.candles, wait_for_writes = _stores.writes_waiter(),
         requests = std::move(requests), intrabar = std::move(intrabar), start = _start_time,
         horizon = _horizon_time](std::stop_token) -> Result<Loaded> {
            wait_for_writes();
            Loaded loaded;
            // Each participant replays by its dataset's timeline; the clock steps by the base's.
            std::vector<ReplayParticipant> timed;
            // Datasets and timelines are filled in the order of the requests, which is that of
            // _participants; _enter_ready_session pairs them by position.
            for (const ReplayDatasetRequest& request : requests) {
                loaded.datasets.push_back(ReplayDataSource::prepare(store.get(), request));
                ReplayParticipant& p = timed.emplace_back(request.participant);
                p.local_timestamps = ReplayDataSource::timeline_of(loaded.datasets.back());
            }
            // The clock is built while `timed` still holds its timestamps. The loop after it moves
            // them out, so the two cannot change places.
            loaded.clock = ReplayClock::from_participants(timed, start, horizon);
            for (ReplayParticipant& p : timed)
                loaded.timelines.push_back(std::move(p.local_timestamps));
            // A read that fails or finds nothing is passed over. The session still starts, and
            // that chart simply shows no bar in progress.
            for (const IntrabarRead& read : intrabar) {
                auto rows = store->get_bars_range(read.pair, read.left, read.right);
                if (!rows || rows->empty())
                    continue;
                IntrabarSeries series = IntrabarSeries::from_rows(std::move(*rows));
                if (!series.empty())
                    loaded.intrabar_series[read.panel_idx] = std::move(series);
            }
            return loaded;
        },
        [this, generation, result](Result<Loaded> loaded) {
            if (_state != ReplaySessionState::Checking || generation != _check_generation)
                return;
            if (!loaded) {
                _fail_or_earliest({false, {}, 0, result.horizon_time});
                return;
            }
            _enter_ready_session(result, std::move(*loaded));
        });
}

void ChartReplayCoordinator::_enter_ready_session(const ReplayAvailabilityResult& result,
                                                  Loaded loaded) {
    _host.hide_checking();
    _source.reset();
    _prepared_datasets_by_panel.clear();
    _charted_datasets_by_panel.clear();
    // Pairing by position holds because each change of _participants also changes the generation,
    // which the caller has just compared.
    for (std::size_t i = 0; i < _participants.size() && i < loaded.datasets.size(); ++i) {
        ReplayParticipant& p = _participants[i];
        p.local_timestamps = std::move(loaded.timelines[i]);
        _prepared_datasets_by_panel[p.panel_idx] = _source.adopt(p, std::move(loaded.datasets[i]));
    }
    _clock = std::move(loaded.clock);
    // A clock without times has nothing to step through, so the session goes to the failure dialog
    // before any chart has been entered.
    if (_clock.empty()) {
        _fail_or_earliest({false, {}, 0, result.horizon_time});
        return;
    }
    _state = ReplaySessionState::Ready;
    _base = lowest_timeframe(_participants);
    _intrabar_series_by_panel = std::move(loaded.intrabar_series);
    // The panel where the start was chosen keeps the controls. If none was given, the lowest index
    // gets them: panels 3, 1 and 2 give 1.
    if (_control_panel_idx < 0)
        for (const ReplayParticipant& p : _participants)
            if (_control_panel_idx < 0 || p.panel_idx < _control_panel_idx)
                _control_panel_idx = p.panel_idx;
    const EpochSeconds at = _clock.current_time() > 0 ? _clock.current_time() : _start_time;
    // Each chart gets its dataset before live drawing is suspended and the first sync runs, since
    // the sync asks the charts for their bars at the cursor.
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
        chart->enter_chart_replay_dataset(prepared->bars, replay_time, show_controls, false,
                                          false)) {
        // Recorded only when the chart took the dataset, as _grow_dataset relies on it to tell the
        // chart how many bars it already has.
        _charted_datasets_by_panel[p.panel_idx] = prepared;
        return;
    }
    // The chart replays from its own bars here. With no record of a dataset, the first growth that
    // brings changes hands over all bars, with 0 counted as unchanged.
    _charted_datasets_by_panel.erase(p.panel_idx);
    chart->start_chart_replay_at_time(replay_time, show_controls, false, false);
}

} // namespace morvane
