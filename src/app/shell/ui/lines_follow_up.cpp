/*
 * Passes each trade event to the live trades first and then brings the chart lines into step with
 * it. Where an event also sets a hold, that happens before the lines are drawn or removed. The
 * burst scheduler is optional: when it is attached it takes over the polls after a command and
 * adds one after a closed or missing position.
 */
#include "app/shell/ui/lines_follow_up.h"

#include "trading/lines/trade_sync_bursts.h"

#include "trading/lines/trade_holds.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/orders/pending/pending_order_state.h"

namespace morvane {

void LinesFollowUp::position_opened(const OpenedPosition& position) {
    _live.position_opened(position);
    // The hold is set before the lines are requested, so the new lines never exist without it.
    _holds.remember_visual_open_hold(position.account_key, {position.ticket},
                                     TradeHolds::VISUAL_OPEN_HOLD);
    // Drawn at once: the trader has just asked for it.
    _lines.create_lines_for_position(position.chart_id, position.symbol, position.ticket,
                                     position.entry, position.sl, position.tp, position.side,
                                     position.volume, position.account_key, 0ms);
}

void LinesFollowUp::pending_order_placed(const PendingOrderState& state, bool on_demo) {
    _live.pending_order_placed(state, on_demo);
    // No delay is given, so the line manager's own timing applies, unlike the explicit 0ms for an
    // opened position.
    _lines.create_pending_order_line(state.chart_id, state.symbol, state.client_tag, state.price,
                                     state.account_key);
}

// The drawn lines answer first. The live trades are asked only when the snapshot names no chart
// for the ticket.
std::optional<LinePosition> LinesFollowUp::line_position(Ticket ticket,
                                                         const QString& account_key) const {
    const PositionLinesSnapshot snapshot = _lines.get_position_snapshot(ticket, account_key);
    if (snapshot.chart_ids.empty())
        return _live.line_position(ticket, account_key);
    // A value missing from the snapshot comes back as 0, so a position drawn without a stop has an
    // sl of 0, which means "not set" and not a price.
    return LinePosition{snapshot.symbol,
                        snapshot.side,
                        snapshot.entry.value_or(0),
                        snapshot.volume.value_or(0),
                        snapshot.sl.value_or(0),
                        snapshot.tp.value_or(0)};
}

void LinesFollowUp::show_levels(Ticket ticket, const QString& account_key, std::optional<double> sl,
                                std::optional<double> tp) {
    _live.show_levels(ticket, account_key, sl, tp);
    _lines.refresh_position_lines(ticket, account_key, sl, tp);
}

void LinesFollowUp::kick_sync_burst() {
    // One path runs, never both: with bursts attached, the live trades' own kick is not called.
    if (_bursts)
        _bursts->kick_sync_burst();
    else
        _live.kick_sync_burst();
}

void LinesFollowUp::position_closed(Ticket ticket, const QString& account_key) {
    _live.position_closed(ticket, account_key);
    // Adds a poll after CLOSE_FOLLOW_UP; without bursts, only what the live trades do themselves
    // follows the close.
    if (_bursts)
        _bursts->schedule_follow_up(CLOSE_FOLLOW_UP);
    // Marked before the lines go, so that whatever reads the holds during the removal already
    // finds the ticket closed.
    _holds.mark_recently_closed(ticket);
    _lines.remove_position_lines(ticket, account_key);
}

void LinesFollowUp::position_missing(Ticket ticket, const QString& account_key) {
    _live.position_missing(ticket, account_key);
    if (_bursts)
        _bursts->schedule_follow_up(MISSING_FOLLOW_UP);
    // Not held as closed: a lookup that failed must not hide a position that is still open.
    _lines.remove_position_lines(ticket, account_key);
}

void LinesFollowUp::pending_order_canceled(const QString& client_tag, Ticket ticket,
                                           const QString& symbol, const QString& account_key) {
    _live.pending_order_canceled(client_tag, ticket, symbol, account_key);
    _holds.mark_recently_canceled(client_tag, ticket, symbol, account_key);
    _lines.remove_pending_order_line(client_tag, ticket, account_key);
}

} // namespace morvane
