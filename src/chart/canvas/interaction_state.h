// What the user is doing on a chart, for everything that must wait or stand still meanwhile.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"

#include <QFlags>
#include <QObject>

namespace morvane {

// A layer with a new kind of gesture adds it here and to the groups in the source file.
enum class Activity {
    TimeAxisDrag = 1 << 0,
    PriceScaleDrag = 1 << 1,
    ZoomBox = 1 << 2,
    Draft = 1 << 3,          // a drawing is being drawn
    DrawingDrag = 1 << 4,    // a drawing is being moved or reshaped
    DrawingRefresh = 1 << 5, // deferred work of the drawings is still to run
    TradeLineDrag = 1 << 6,  // a position's stop or target is being dragged
    TradeBracketDrag = 1 << 7,
    MagicDrag = 1 << 8,
    TransientRuler = 1 << 9,
};
Q_DECLARE_FLAGS(Activities, Activity)
Q_DECLARE_OPERATORS_FOR_FLAGS(Activities)

class InteractionState : public QObject {
    Q_OBJECT

public:
    InteractionState(const Clock& clock, Scheduler& scheduler);

    void set_active(Activity activity, bool active) { _activities.setFlag(activity, active); }
    bool is_active(Activities any_of) const { return (_activities & any_of).toInt() != 0; }
    // Any activity that the pointer is in the middle of.
    bool gesture_running() const;

    // The busy flag goes up with each step of a gesture and comes down at the first check that
    // finds the chart idle.
    bool busy() const { return _busy; }
    void mark_active();
    void clear_if_idle();
    void clear_if_idle_after(Millis delay);
    // Lowers the flag whatever is running.
    void drop_busy() { _busy = false; }

    bool has_active_chart_interaction() const;
    bool has_blocking_chart_interaction() const;

    // One right click must cause one action, however many events it raises.
    void arm_context_menu_guard();
    bool context_menu_guard_active() const;

Q_SIGNALS:
    // Cameras keep still for a while after this.
    void marked_active();
    void became_idle();

private:
    const Clock& _clock;
    Timer _idle_check;
    Activities _activities;
    bool _busy = false;
    Millis _context_menu_guard_until{0};
};

} // namespace morvane
