/*
 * Opens a panel to live packets after a delay, or repeats the chart handshake with growing pauses
 * until the retries run out. Both kinds of step share one timer per slot, and the count of retries
 * lives from the first retry_later() until an attach, a cancel, a clear, a change of pair or the
 * last failure.
 */
#include "data/loading/direct/live_attach.h"

#include "base/core/text.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/panel_slots.h"
#include "data/settings/setting_keys.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr Millis RETRY_STEP = 1200ms;
constexpr Millis MAX_RETRY_DELAY = 6s;
constexpr int MAX_RETRIES = 8;
const QString UNAVAILABLE = "live unavailable";

} // namespace

LiveAttach::LiveAttach(const LoaderTools& tools) : _tools(tools), _next_steps(tools.scheduler) {}

void LiveAttach::attach_after(int slot, LoadablePanel& panel, Millis delay) {
    _retries_made.erase(slot);
    arm_live_feed(panel);
    // The panel is looked up again when the timer fires, since it may be gone or no longer accept
    // packets by then.
    _next_steps.start(slot, delay, [this, slot] {
        const LoadablePanel* armed = _tools.slots.panel(slot);
        if (armed && armed->accepts_live_feed_packets())
            _tools.feed.mark_stream_ready(PanelSlots::chart_id(slot));
    });
}

void LiveAttach::retry_later(int slot, LoadablePanel& panel) {
    const int attempt = ++_retries_made[slot];
    // The ninth call in a row gives up. cancel() also drops the count, so a later call begins
    // again at attempt 1.
    if (attempt > MAX_RETRIES) {
        cancel(slot);
        show_live_status(panel, UNAVAILABLE);
        return;
    }
    show_live_status(panel, format_text("{} | retrying {}/{}", UNAVAILABLE, attempt, MAX_RETRIES));
    // The pauses are 1.2, 2.4, 3.6 and 4.8 seconds, then 6 seconds for each later attempt.
    _next_steps.start(slot, std::min(RETRY_STEP * attempt, MAX_RETRY_DELAY),
                      [this, slot, pair = pair_of(panel)] { _retry(slot, pair); });
}

void LiveAttach::cancel(int slot) {
    _retries_made.erase(slot);
    _next_steps.stop(slot);
}

void LiveAttach::clear() {
    _retries_made.clear();
    _next_steps.stop_all();
}

void LiveAttach::_retry(int slot, const PairKey& pair) {
    // The panel has changed its pair during the pause: the retry is dropped, and the count with
    // it, so that the new pair gets all its attempts.
    if (_tools.slots.pair(slot) != pair) {
        _retries_made.erase(slot);
        return;
    }
    _tools.feed.mark_stream_pending(PanelSlots::chart_id(slot));
    _tools.slots.update_stream_targets();
    show_live_status(*_tools.slots.panel(slot), "retrying live attach...");
    // The count is kept here, so the next retry_later() carries on with the following attempt.
    _tools.feed.send_chart_handshake(pair, INITIAL_STREAM_LOAD_CANDLES);
}

} // namespace morvane
