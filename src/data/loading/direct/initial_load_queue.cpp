/*
 * Runs the first history load of each panel, keyed by slot, through a small queue. A request waits
 * in _queue with its reset flag in _pending_reset_view; _pump() moves it to _in_flight once the
 * handshake has gone out. A snapshot, a failure or the time-out then ends the jobs by pair, not by
 * slot, and a zero-delay timer pumps again. Every slot in _queue must have an entry in
 * _pending_reset_view, because _pump() takes the flag out without checking.
 */
#include "data/loading/direct/initial_load_queue.h"

#include "base/core/text.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/chart_diagnostics.h"
#include "data/loading/direct/direct_live_tails.h"
#include "data/loading/loading_events.h"
#include "data/loading/panel_renderer.h"
#include "data/loading/panel_slots.h"
#include "data/settings/setting_keys.h"

namespace morvane {
namespace {

constexpr std::size_t MAX_IN_FLIGHT = 2;
constexpr Millis JOB_TIMEOUT = 12s;
constexpr int MAX_MESSAGE_LENGTH = 160;

void show_loading(LoadablePanel& panel) {
    panel.set_loading(true);
    panel.set_loading_message("Loading history...");
}

// The message is trimmed and cut to 160 code points; a blank one leaves just the general text,
// without a colon.
QString failure_status(const QString& message) {
    const QString detail = first_code_points(message.trimmed(), MAX_MESSAGE_LENGTH);
    return detail.isEmpty() ? "history load failed" : "history load failed: " + detail;
}

} // namespace

InitialLoadQueue::InitialLoadQueue(const LoaderTools& tools, DirectLiveTails& live_tails)
    : _tools(tools),
      _live_tails(live_tails),
      _timeouts(tools.scheduler),
      _next_pump(tools.scheduler) {}

void InitialLoadQueue::request(int slot, LoadablePanel& panel, bool reset_view) {
    // A repeated request overwrites the flag of the earlier one and moves the slot to the front.
    // If the slot is in flight, only this entry is kept, and _end_jobs_for() queues the slot when
    // it finds it.
    _pending_reset_view[slot] = reset_view;
    std::erase(_queue, slot);
    if (!_in_flight.contains(slot))
        _queue.push_front(slot);
    _update_guard(slot);
    if (_is_allowed) {
        show_loading(panel);
        _pump();
    }
}

void InitialLoadQueue::complete_jobs_for(const PairKey& pair) {
    _end_jobs_for(pair);
}

void InitialLoadQueue::fail_jobs_for(const PairKey& pair, const QString& message) {
    for (const int slot : _end_jobs_for(pair)) {
        _tools.diagnostics.forget_chart_reload_started(pair);
        // The panel may have moved on to another pair, whose failure this is not.
        if (_tools.slots.pair(slot) != pair)
            continue;
        LoadablePanel& panel = *_tools.slots.panel(slot);
        panel.set_loading(false);
        show_live_status(panel, failure_status(message));
    }
}

// Leaves _is_allowed as it was, so a queue that was already open starts new requests at once.
void InitialLoadQueue::clear() {
    for (int slot = 0; slot < _tools.slots.count(); ++slot)
        _tools.slots.set_queued(slot, SlotQueue::InitialLoad, false);
    _queue.clear();
    _pending_reset_view.clear();
    _in_flight.clear();
    _timeouts.stop_all();
    _next_pump.stop();
}

void InitialLoadQueue::_pump() {
    // A start that fails adds nothing to _in_flight, so the loop goes straight on to the next
    // slot.
    while (_in_flight.size() < MAX_IN_FLIGHT && !_queue.empty()) {
        const int slot = _queue.front();
        _queue.pop_front();
        _start(slot, _pending_reset_view.extract(slot).mapped());
        _update_guard(slot);
    }
}

void InitialLoadQueue::_start(int slot, bool reset_view) {
    const PairKey pair = _tools.slots.pair(slot);
    if (!pair.is_valid())
        return;
    LoadablePanel& panel = *_tools.slots.panel(slot);
    if (reset_view)
        _tools.slots.skip_saved_view_once(slot);
    _live_tails.forget(pair);
    _tools.diagnostics.mark_chart_reload_started(pair);
    show_loading(panel);
    _tools.renderer.prepare(panel, 0.0);
    Q_EMIT _tools.events.drawings_wanted(slot);
    _tools.slots.update_stream_targets();

    // An empty request id counts as not sent: the slot gets neither an in-flight entry nor a
    // time-out.
    if (_tools.feed.send_chart_handshake(pair, INITIAL_STREAM_LOAD_CANDLES).isEmpty()) {
        panel.set_loading(false);
        show_live_status(panel, failure_status({}));
        return;
    }
    _in_flight[slot] = pair;
    // Holds the pair rather than the slot, so one time-out fails every job in flight for that
    // pair, including those that started later.
    _timeouts.start(slot, JOB_TIMEOUT, [this, pair] {
        fail_jobs_for(pair, "Timed out waiting for the initial chart snapshot.");
    });
}

std::vector<int> InitialLoadQueue::_end_jobs_for(const PairKey& pair) {
    // The slots are collected first, because erasing from _in_flight inside the loop over it would
    // invalidate the iterator.
    std::vector<int> ended;
    for (const auto& [slot, asked] : _in_flight) {
        if (asked == pair)
            ended.push_back(slot);
    }
    for (const int slot : ended) {
        _in_flight.erase(slot);
        _timeouts.stop(slot);
        if (_pending_reset_view.contains(slot))
            _queue.push_front(slot);
        _update_guard(slot);
    }
    // Deferred by a timer so that the caller can finish with its panels first. Pumped directly, a
    // slot requeued above could start its new job, and fail_jobs_for() would then switch off its
    // loading state.
    if (!ended.empty())
        _next_pump.start(0ms, [this] { _pump(); });
    return ended;
}

void InitialLoadQueue::_update_guard(int slot) {
    // A slot stays guarded while it has a waiting or a running job, so ending one job does not
    // release it when another was requested meanwhile.
    const bool has_job = _pending_reset_view.contains(slot) || _in_flight.contains(slot);
    _tools.slots.set_queued(slot, SlotQueue::InitialLoad, has_job);
    _tools.slots.sync_panel_reload_guard_state(slot);
}

} // namespace morvane
