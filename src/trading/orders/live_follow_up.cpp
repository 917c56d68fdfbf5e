/*
 * Turns the outcome of trade actions into hints and forced polls for the live trades monitor.
 * Hints carry the ticket and the account's key, so that they reach the right position. Opening a
 * position gives a hint only; kick_sync_burst is the separate call that forces a poll.
 */
#include "trading/orders/live_follow_up.h"

#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"

#include <algorithm>

namespace morvane {

void LiveFollowUp::position_opened(const OpenedPosition& position) {
    if (position.provisional)
        return;
    // The opening time is in seconds and the row wants milliseconds: 1700000000 becomes
    // 1700000000000. An absent level becomes 0, which in a row means none, and the entry stands in
    // for the current price.
    _monitor.apply_local_position_open_hint({.ticket = position.ticket,
                                             .symbol = position.symbol,
                                             .side = position.side,
                                             .volume = position.volume,
                                             .price_open = position.entry,
                                             .price_current = position.entry,
                                             .sl = position.sl.value_or(0.0),
                                             .tp = position.tp.value_or(0.0),
                                             .time_msc = position.open_time * 1000,
                                             .magic = MAGIC,
                                             .comment = position.comment},
                                            position.account_key);
}

void LiveFollowUp::pending_order_placed(const PendingOrderState&, bool on_demo) {
    // A refresh that succeeds takes the place of the poll. With none set, or when it returns
    // false, the forced poll below does the work.
    if (on_demo && _demo_pending_refresh && _demo_pending_refresh())
        return;
    _monitor.schedule_live_trades_poll(/*force=*/true);
}

void LiveFollowUp::kick_sync_burst() {
    _monitor.schedule_live_trades_poll(/*force=*/true);
}

void LiveFollowUp::show_levels(Ticket ticket, const QString& account_key, std::optional<double> sl,
                               std::optional<double> tp) {
    // No poll is forced here; levels_modified does that.
    _monitor.apply_local_position_level_hint(ticket, sl, tp, account_key);
}

void LiveFollowUp::levels_modified(Ticket, const QString&, std::optional<double>,
                                   std::optional<double>) {
    _monitor.schedule_live_trades_poll(/*force=*/true, /*fast_positions_only=*/true);
}

void LiveFollowUp::position_closed(Ticket ticket, const QString& account_key) {
    _monitor.apply_local_position_closed_hint(ticket, account_key);
    _monitor.schedule_live_trades_poll(/*force=*/true, /*fast_positions_only=*/true);
}

void LiveFollowUp::position_missing(Ticket, const QString&) {
    _monitor.schedule_live_trades_poll(/*force=*/true, /*fast_positions_only=*/true);
}

void LiveFollowUp::partial_close_ended(Ticket ticket, const QString& account_key, bool,
                                       double volume) {
    // Success and failure are treated alike: `volume` is taken as what the position holds after
    // the attempt, however it ended.
    _monitor.apply_local_position_volume_hint(ticket, volume, account_key);
}

void LiveFollowUp::pending_order_canceled(const QString&, Ticket ticket, const QString&,
                                          const QString&) {
    // The order leaves the listed ones at once; when they were listed stays as it was, so that
    // the next poll still fetches them.
    if (_book && ticket > 0) {
        // The change is made on a copy, which is written back only when a row was removed. A
        // ticket of 0 is kept out by the test above, as it would match each row that carries no
        // ticket.
        std::vector<PendingOrderRow> orders = _book->pending_orders();
        if (std::erase_if(
                orders, [ticket](const PendingOrderRow& row) { return row.ticket == ticket; }) > 0)
            _book->set_pending_orders(std::move(orders), _book->pending_orders_last_update_ms());
    }
    _monitor.schedule_live_trades_poll(/*force=*/true);
}

} // namespace morvane
