// What a drag of a pending order's lines does to its record: the levels shown while the line still
// moves, what a released drag asks the broker for, which levels win when the book is polled
// meanwhile, and what is put back when the drag is not carried out.
#pragma once

#include "trading/orders/pending/pending_order_state.h"

namespace morvane {

inline constexpr Millis PENDING_DRAG_PREVIEW_HOLD{1800};
inline constexpr Millis PENDING_DRAG_QUEUED_HOLD{7000};
inline constexpr Millis PENDING_DRAG_SENT_HOLD{5000};
inline constexpr Millis PENDING_DRAG_IGNORE_AFTER_SUCCESS{300};
inline constexpr Millis PENDING_DRAG_IGNORE_AFTER_FAILURE{800};

// While the chart still moves a stop or target line: the record shows it, nothing is sent. Earlier
// previews of the other level are kept.
PendingOrderState apply_pending_drag_preview(PendingOrderState state, std::optional<double> price,
                                             std::optional<double> sl, std::optional<double> tp,
                                             bool change_sl, bool change_tp, Millis now);

// The lines of an order as the chart reports them; a role without a line is none.
struct PendingOrderLines {
    std::optional<double> order;
    std::optional<double> sl;
    std::optional<double> tp;
};

// What a released drag changes. A level whose line is absent never changes: a removed line
// removes no level.
struct PendingDragChange {
    double price = 0; // Always the order's own: a drag never moves it.
    std::optional<double> sl, tp;
    bool change_sl = false;
    bool change_tp = false;
    std::optional<double> prev_price, prev_sl, prev_tp;

    bool changes_anything() const { return change_sl || change_tp; }
};
PendingDragChange pending_drag_change(const PendingOrderState& state,
                                      const PendingOrderLines& lines);

// The levels to show when the record is refreshed from a polled order, given the order's levels.
PendingOrderState apply_pending_drag_hold(PendingOrderState state, std::optional<double> price,
                                          std::optional<double> sl, std::optional<double> tp,
                                          Millis now);

// A drag that failed or was never sent: price, levels and volume as before it, the drag gone.
PendingOrderState restore_before_pending_drag(PendingOrderState state);

} // namespace morvane
