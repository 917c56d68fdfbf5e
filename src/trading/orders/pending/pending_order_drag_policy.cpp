/*
 * Works out the levels a pending order's record shows while its stop or target line is dragged,
 * and afterwards. The functions take a copy of the record and return the result, so storing it is
 * up to the caller. What ties them together is the record's drag: a preview or a queued change
 * fills it with the levels before and the levels wanted, a poll is weighed against the wanted
 * ones, and a cancelled drag goes back to the earlier ones.
 */
#include "trading/orders/pending/pending_order_drag_policy.h"

#include "trading/orders/pending/pending_order_policy.h"

#include <cmath>

namespace morvane {
namespace {

constexpr double LINE_LEVEL_TOLERANCE = 1e-12;

std::optional<double> norm(std::optional<double> value) {
    return pending_order_norm_level(value);
}

std::optional<double> first_valid(std::initializer_list<std::optional<double>> values) {
    for (const auto& value : values) {
        if (norm(value))
            return value;
    }
    return std::nullopt;
}

// A level that appears or goes away counts as a change; two absent ones do not.
bool level_changed(std::optional<double> before, std::optional<double> after) {
    before = norm(before);
    after = norm(after);
    if (!before || !after)
        return before.has_value() != after.has_value();
    return std::abs(*before - *after) > LINE_LEVEL_TOLERANCE;
}

} // namespace

PendingOrderState apply_pending_drag_preview(PendingOrderState state, std::optional<double> price,
                                             std::optional<double> sl, std::optional<double> tp,
                                             bool change_sl, bool change_tp, Millis now) {
    const PendingOrderDrag earlier = state.drag.value_or(PendingOrderDrag{});
    const std::optional<double> shown_price =
        first_valid({price, earlier.desired_price, state.price});
    // Token, dirty and inflight are carried over, so a send already queued under that token still
    // recognizes the drag.
    PendingOrderDrag drag{.token = earlier.token,
                          .dirty = earlier.dirty,
                          .inflight = earlier.inflight,
                          .hold_until = now + PENDING_DRAG_PREVIEW_HOLD,
                          .change_sl = earlier.change_sl || change_sl,
                          .change_tp = earlier.change_tp || change_tp,
                          .prev_price = shown_price,
                          .prev_volume = earlier.prev_volume};
    // The level from before the drag survives repeated previews: a stop at 1.0900 moved to 1.0910
    // and then to 1.0920 ends with prev 1.0900 and desired 1.0920. A level dragged neither now nor
    // in an earlier preview keeps its value and leaves the drag's fields unset.
    const auto level = [&](bool before, bool now_changed, std::optional<double> prev,
                           std::optional<double> desired, std::optional<double> current,
                           std::optional<double> given, std::optional<double>& drag_prev,
                           std::optional<double>& drag_desired) {
        if (!before && !now_changed)
            return current;
        drag_prev = before ? prev : current;
        drag_desired = now_changed ? norm(given) : before ? desired : current;
        return drag_desired;
    };
    state.sl = level(earlier.change_sl, change_sl, earlier.prev_sl, earlier.desired_sl, state.sl,
                     sl, drag.prev_sl, drag.desired_sl);
    state.tp = level(earlier.change_tp, change_tp, earlier.prev_tp, earlier.desired_tp, state.tp,
                     tp, drag.prev_tp, drag.desired_tp);
    if (shown_price) {
        drag.desired_price = shown_price;
        state.price = *shown_price;
    }
    state.drag = drag;
    return state;
}

PendingDragChange pending_drag_change(const PendingOrderState& state,
                                      const PendingOrderLines& lines) {
    const std::optional<PendingOrderDrag>& drag = state.drag;
    const bool held = drag && (drag->change_sl || drag->change_tp);
    // A preview has already written the dragged level into the record, so comparing the line with
    // state.sl would find no difference. The level saved in the drag is the one to measure from.
    PendingDragChange change{.prev_price = held && norm(drag->prev_price) ? drag->prev_price
                                                                          : norm(state.price),
                             .prev_sl = held && drag->change_sl ? drag->prev_sl : state.sl,
                             .prev_tp = held && drag->change_tp ? drag->prev_tp : state.tp};
    change.price = change.prev_price.value_or(state.price);
    change.change_sl = lines.sl && level_changed(change.prev_sl, lines.sl);
    change.change_tp = lines.tp && level_changed(change.prev_tp, lines.tp);
    change.sl = change.change_sl ? norm(lines.sl) : std::nullopt;
    change.tp = change.change_tp ? norm(lines.tp) : std::nullopt;
    return change;
}

PendingOrderState apply_pending_drag_hold(PendingOrderState state, std::optional<double> price,
                                          std::optional<double> sl, std::optional<double> tp,
                                          Millis now) {
    price = norm(price);
    sl = norm(sl);
    tp = norm(tp);
    const std::optional<PendingOrderDrag> drag = state.drag;
    const bool defined = drag && (drag->change_sl || drag->change_tp);
    const bool busy = defined && (drag->dirty || drag->inflight);
    // A queued or unanswered change holds for however long it takes; otherwise the hold ends as
    // soon as now reaches hold_until.
    const bool active = defined && (busy || drag->hold_until > now);
    const bool confirmed =
        defined && (!drag->change_sl || pending_order_drag_values_match(sl, drag->desired_sl)) &&
        (!drag->change_tp || pending_order_drag_values_match(tp, drag->desired_tp));
    const auto take_live = [&] {
        if (price)
            state.price = *price;
        state.sl = sl;
        state.tp = tp;
    };
    const auto keep_drag_levels = [&] {
        if (const auto shown = first_valid({drag->desired_price, state.price, price}))
            state.price = *shown;
        state.sl = drag->change_sl ? norm(drag->desired_sl) : first_valid({state.sl, sl});
        state.tp = drag->change_tp ? norm(drag->desired_tp) : first_valid({state.tp, tp});
    };
    // Without a drag an authoritative record keeps its levels and the poll fills only the gaps.
    if (state.book_authoritative && !defined) {
        if (!norm(state.price) && price)
            state.price = *price;
        state.sl = state.sl ? state.sl : sl;
        state.tp = state.tp ? state.tp : tp;
    } else if (confirmed && !busy) {
        // Not reached while a send is queued or out, even if the levels agree, because the answer
        // is matched by the token in the drag. Here a polled level of none clears the record's.
        state.drag.reset();
        take_live();
    } else if (active) {
        keep_drag_levels();
    } else if (state.book_authoritative) {
        keep_drag_levels();
        state.drag.reset();
    } else {
        // The hold ran out with the wanted levels unconfirmed, or there was no drag to keep: the
        // polled levels win.
        state.drag.reset();
        take_live();
    }
    return state;
}

PendingOrderState restore_before_pending_drag(PendingOrderState state) {
    if (!state.drag)
        return state;
    const PendingOrderDrag drag = *state.drag;
    state.drag.reset();
    if (norm(drag.prev_price))
        state.price = *drag.prev_price;
    if (drag.change_sl) {
        // The volume goes back with the stop because moving a stop is what resizes the order; a
        // target drag leaves it alone.
        state.sl = norm(drag.prev_sl);
        if (drag.prev_volume && *drag.prev_volume > 0)
            state.volume = *drag.prev_volume;
    }
    if (drag.change_tp)
        state.tp = norm(drag.prev_tp);
    return state;
}

} // namespace morvane
