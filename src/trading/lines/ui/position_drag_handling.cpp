/*
 * Carries a stop or take profit dragged on a chart to the account and settles what the lines show
 * meanwhile. The chart's shapes are compared with the records, a real change becomes a DragState
 * that is drawn at once, and after a quiet time it is sent through _drag_port. The state goes from
 * dirty to inflight and then either stays held until the account confirms it or is undone. Its
 * token ties timers and replies to the newest drag of the position on that chart.
 */
#include "trading/lines/ui/trade_rays_manager.h"

#include "chart/drawings/model/style_keys.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/lines/position_drag_policy.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_lines_host.h"

#include <algorithm>
#include <cmath>

namespace morvane {

namespace keys = drawings::keys;

// Drags -----------------------------------------------------------------------------------------

bool TradeRaysManager::has_position_drag(int chart_id) const {
    const Millis now = _clock.monotonic();
    for (const auto& [key, set] : _sets) {
        if (key.chart_id == chart_id && set.drag && set.drag->active(now))
            return true;
    }
    return false;
}

// Returns the levels to show for a set, given those the account reports. With a desired stop of
// 1.12 and a report of 1.10, it returns 1.12 while the hold is active; afterwards the drag is
// dropped and 1.10 counts again.
std::pair<std::optional<double>, std::optional<double>>
TradeRaysManager::_apply_position_drag_hold(LineSet& set, std::optional<double> sl,
                                            std::optional<double> tp) {
    sl = normalize_level(sl);
    tp = normalize_level(tp);
    if (!set.drag)
        return {sl, tp};
    const DragState& drag = *set.drag;
    // Matching levels end the drag only when nothing waits to be sent or is under way. Before
    // that, a match says nothing about the outcome of the change.
    if (!levels_changed(sl, drag.desired_sl) && !levels_changed(tp, drag.desired_tp) &&
        !drag.dirty && !drag.inflight) {
        set.drag.reset(); // The account confirmed the drag.
        return {sl, tp};
    }
    if (drag.active(_clock.monotonic()))
        return {drag.desired_sl, drag.desired_tp};
    set.drag.reset();
    return {sl, tp};
}

// Gathers the entry, stop and take profit lines of each position from the chart's shapes, then
// compares every group with its record. A changed level is adjusted to the side of the position
// and is refused if it would trigger at once, otherwise queued.
void TradeRaysManager::handle_trade_positions_changed(int chart_id, const QString& echo_symbol,
                                                      const drawings::DrawingsPayload& payload) {
    const QString account = _host.current_account_key();
    if (account.isEmpty() || chart_id <= 0)
        return;
    struct Group {
        QString uid;
        Ticket ticket = 0;
        QString symbol;
        std::map<QString, double> prices;
    };
    std::vector<Group> groups;
    for (const drawings::DrawingShape& shape : payload.shapes) {
        const TradeShapeRef ref = shape_ref(shape, account);
        if (!ref.is_position_line() || ref.account_key != account ||
            (ref.role != "entry" && ref.role != "sl" && ref.role != "tp") ||
            !std::isfinite(shape.price()))
            continue;
        auto it = std::ranges::find(groups, ref.uid, &Group::uid);
        if (it == groups.end()) {
            groups.push_back({ref.uid, ref.ticket, {}, {}});
            it = std::prev(groups.end());
        }
        const QString symbol = shape.style.get(keys::SYMBOL).trimmed().toUpper();
        if (!symbol.isEmpty())
            it->symbol = symbol;
        it->prices[ref.role] = shape.price();
    }
    const Millis now = _clock.monotonic();
    for (Group& group : groups) {
        // After a failed change the chart can still report the dragged line. Until the time set by
        // _on_drag_sent such echoes are passed over, or they would queue the same change again.
        const auto found = _sets.find({chart_id, group.uid});
        if (found == _sets.end() || found->second.ignore_echoes_until > now)
            continue;
        LineSet& set = found->second;
        const bool has_sl = group.prices.contains("sl");
        const bool has_tp = group.prices.contains("tp");
        // A group with the entry line alone cannot hold a changed level.
        if (!has_sl && !has_tp)
            continue;
        std::optional<double> prev_sl = set.sl;
        std::optional<double> prev_tp = set.tp;
        // A level that this chart's record lacks is taken from the position's lines on its other
        // charts, so that it does not read as newly set.
        if (!prev_sl || !prev_tp) {
            const PositionLinesSnapshot snapshot = get_position_snapshot(group.ticket, account);
            prev_sl = prev_sl ? prev_sl : snapshot.sl;
            prev_tp = prev_tp ? prev_tp : snapshot.tp;
        }
        const std::optional<int> digits = set.record.math.digits;
        // A level without a line on this chart keeps its previous value and never counts as
        // changed, so a missing line is not taken as a wish to clear the level.
        const std::optional<double> sl =
            has_sl ? normalize_level(level_at_digits(group.prices["sl"], digits)) : prev_sl;
        const std::optional<double> tp =
            has_tp ? normalize_level(level_at_digits(group.prices["tp"], digits)) : prev_tp;
        const bool changed_sl = has_sl && levels_changed(sl, prev_sl);
        const bool changed_tp = has_tp && levels_changed(tp, prev_tp);
        const QString symbol =
            group.symbol.isEmpty() ? echo_symbol.trimmed().toUpper() : group.symbol;
        if ((!changed_sl && !changed_tp) || symbol.isEmpty())
            continue;

        // The side and price come from the account's row: without one the drag goes out as it is.
        const std::optional<PositionRow> row =
            _drag_port ? _drag_port->live_position(group.ticket, symbol) : std::nullopt;
        DraggedLevels drag;
        if (row) {
            drag.side = row->side;
            // A row can only have come from _drag_port, so the port is known to be set here. If
            // neither the row nor the chart has a price above 0, the current price stays unset.
            if (row->price_current > 0)
                drag.current_price = row->price_current;
            else if (const double last = _drag_port->chart_last_price(chart_id); last > 0)
                drag.current_price = last;
        }
        drag.point = set.record.math.point;
        const auto entry_line = group.prices.find("entry");
        drag.entry = entry_line != group.prices.end()
                         ? normalize_level(entry_line->second)
                         : (row ? normalize_level(row->price_open) : std::nullopt);
        drag.sl = sl;
        drag.tp = tp;
        drag.previous = {prev_sl, prev_tp};
        drag.changed_sl = changed_sl;
        drag.changed_tp = changed_tp;
        const CanonicalLevels levels = canonicalize_trade_levels_for_side(drag);
        if (position_levels_would_trigger_immediately(drag.side, drag.current_price, levels.sl,
                                                      levels.tp, drag.point, levels.changed_sl,
                                                      levels.changed_tp)) {
            refresh_position_lines(group.ticket, account, row->sl, row->tp);
            // What the chart holds is the dragged line, so it must be sent again.
            _chart(chart_id).sent_positions.reset();
            if (_drag_port)
                _drag_port->show_error(
                    QString("Ignored immediate-trigger trade level for ticket=%1.")
                        .arg(group.ticket),
                    REFUSED_LEVEL_SHOWN_FOR);
            continue;
        }
        _queue_drag(chart_id, group.uid, levels.sl, levels.tp, prev_sl, prev_tp);
    }
}

// Replaces the drag of the set, which must exist because at() throws otherwise. The fresh token
// silences the timers of earlier drags: three moves within the quiet time start three timers, and
// only the last finds its token. The previous levels go along so that a failure can be undone.
void TradeRaysManager::_queue_drag(int chart_id, const QString& uid, std::optional<double> sl,
                                   std::optional<double> tp, std::optional<double> prev_sl,
                                   std::optional<double> prev_tp) {
    LineSet& set = _sets.at({chart_id, uid});
    const std::uint64_t token = ++_drag_seq;
    set.drag = DragState{normalize_level(sl),
                         normalize_level(tp),
                         normalize_level(prev_sl),
                         normalize_level(prev_tp),
                         true,
                         false,
                         token,
                         _clock.monotonic() + DRAG_HOLD_QUEUED};
    // The records take the desired levels now, so the flush below draws the lines where they were
    // dropped instead of at the account's old levels.
    set.sl = set.drag->desired_sl;
    set.tp = set.drag->desired_tp;
    schedule_chart_flush(chart_id, set.record.account_key, 0ms);
    _scheduler.after(DRAG_QUIET_TIME, this,
                     [this, chart_id, uid, token] { _send_drag(chart_id, uid, token); });
}

void TradeRaysManager::_send_drag(int chart_id, const QString& uid, std::uint64_t token) {
    const auto found = _sets.find({chart_id, uid});
    // The timer does nothing if the lines are gone, a newer drag replaced this one, or it has been
    // sent already.
    if (found == _sets.end() || !found->second.drag || found->second.drag->token != token ||
        !found->second.drag->dirty || !_drag_port)
        return;
    LineSet& set = found->second;
    DragState& drag = *set.drag;
    const PositionLineRecord& record = set.record;
    if (record.ticket <= 0 || record.symbol.isEmpty())
        return;
    std::optional<double> sl = drag.desired_sl;
    std::optional<double> tp = drag.desired_tp;
    // A stop without a take profit gets the default one, worked out from entry, stop and side. If
    // the side is unknown or no default results, the stop goes out alone.
    if (sl && !tp) {
        const std::optional<PositionRow> row =
            _drag_port->live_position(record.ticket, record.symbol);
        const std::optional<Side> side =
            record.side ? record.side : (row ? std::optional(row->side) : std::nullopt);
        const double entry = row && row->price_open > 0 ? row->price_open : record.entry;
        if (side) {
            tp = normalize_level(_drag_port->default_take_profit(entry, *sl, *side,
                                                                 record.math.digits.value_or(0),
                                                                 record.math.point.value_or(0.0)));
            if (tp) {
                // The drag must know the added level as well: the account will report it, and
                // compared with an empty desired_tp it would never confirm the drag.
                drag.desired_tp = tp;
                set.tp = tp;
            }
        }
    }
    // Set before the call, since a reply arriving from within it would clear inflight, and setting
    // the flag afterwards would leave the drag waiting for good.
    drag.dirty = false;
    drag.inflight = true;
    // The reply can come after this object is gone; the pointer then reads as null. The drag is
    // passed as a copy because the one in the set may be replaced meanwhile.
    QPointer<TradeRaysManager> self(this);
    _drag_port->modify_position(
        record.ticket, record.symbol, sl, tp,
        [self, chart_id, uid, sent = drag, account = record.account_key](bool ok) {
            if (self)
                self->_on_drag_sent(chart_id, uid, sent, account, ok);
        });
}

void TradeRaysManager::_on_drag_sent(int chart_id, const QString& uid, const DragState& sent,
                                     const QString& account, bool ok) {
    const auto found = _sets.find({chart_id, uid});
    LineSet* set = found == _sets.end() ? nullptr : &found->second;
    if (set && set->drag && set->drag->token != sent.token)
        return; // A newer drag took over.
    // Lines that went while the change was out, or were drawn anew since, still see its outcome.
    if (ok) {
        if (set) {
            if (set->drag) {
                DragState& drag = *set->drag;
                drag.dirty = false;
                drag.inflight = false;
                // The hold starts anew on success, so that reports still carrying the old levels
                // do not move the lines back before the account catches up.
                drag.hold_until = _clock.monotonic() + DRAG_HOLD_AFTER_SUCCESS;
            }
            set->sl = sent.desired_sl;
            set->tp = sent.desired_tp;
        }
        schedule_chart_flush(chart_id, account, 0ms);
        if (_drag_port)
            _drag_port->kick_sync_burst();
        return;
    }
    if (set) {
        // Undoes the drag: a stop moved from 1.10 to 1.12 and refused is drawn at 1.10 again.
        // Without a drag in the set, the next sync takes the account's levels as they come.
        set->sl = sent.prev_sl;
        set->tp = sent.prev_tp;
        set->drag.reset();
        set->ignore_echoes_until = _clock.monotonic() + ECHO_IGNORE_AFTER_FAILURE;
    }
    // The chart shows the dragged line, not what it was last sent.
    _chart(chart_id).sent_positions.reset();
    schedule_chart_flush(chart_id, account, 0ms);
}

} // namespace morvane
