/*
 * Tracks the running activities as flags, plus a busy flag that outlives single steps of a
 * gesture. mark_active raises the busy flag, and clear_if_idle, called directly or through the
 * timer, lowers it once no gesture, held left button or drawing refresh stands in the way. A
 * separate deadline guards against a second context menu.
 */
#include "chart/canvas/interaction_state.h"

#include <QGuiApplication>

namespace morvane {
namespace {

constexpr Millis CONTEXT_MENU_GUARD = 240ms;

// DrawingRefresh is left out because no pointer is behind it; clear_if_idle has to test for it
// separately.
constexpr Activities GESTURES = Activity::TimeAxisDrag | Activity::PriceScaleDrag |
                                Activity::ZoomBox | Activity::Draft | Activity::DrawingDrag |
                                Activity::TradeLineDrag | Activity::TradeBracketDrag |
                                Activity::MagicDrag | Activity::TransientRuler;
// These count as interaction even while the busy flag is down.
constexpr Activities LASTING =
    Activity::PriceScaleDrag | Activity::Draft | Activity::DrawingRefresh;

} // namespace

InteractionState::InteractionState(const Clock& clock, Scheduler& scheduler)
    : _clock(clock), _idle_check(scheduler) {}

bool InteractionState::gesture_running() const {
    return is_active(GESTURES);
}

void InteractionState::mark_active() {
    _busy = true;
    Q_EMIT marked_active();
}

void InteractionState::clear_if_idle() {
    // A check that fails here does not schedule another, so the busy flag stays up until someone
    // asks again.
    if (has_blocking_chart_interaction() || is_active(Activity::DrawingRefresh))
        return;
    // Lowered before the signal, so that a directly connected slot already sees the chart as not
    // busy.
    _busy = false;
    Q_EMIT became_idle();
}

void InteractionState::clear_if_idle_after(Millis delay) {
    _idle_check.start(delay, [this] { clear_if_idle(); });
}

bool InteractionState::has_active_chart_interaction() const {
    return _busy || is_active(LASTING);
}

bool InteractionState::has_blocking_chart_interaction() const {
    // The left button counts even with no activity set, which covers a press that has not become a
    // gesture yet.
    return gesture_running() || QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

void InteractionState::arm_context_menu_guard() {
    _context_menu_guard_until = _clock.monotonic() + CONTEXT_MENU_GUARD;
}

bool InteractionState::context_menu_guard_active() const {
    // Armed at 1000 ms, the guard holds at 1239 ms and is over at 1240 ms.
    return _clock.monotonic() < _context_menu_guard_until;
}

} // namespace morvane
