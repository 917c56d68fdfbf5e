/*
 * Builds the new record of a pending order from its previous record, the polled row and the values
 * the poll chose. Whether the previous record is book authoritative decides who wins for price,
 * volume, chart and levels; symbol, kind, account and ticket come from the poll either way. The
 * drag hold is applied last, to the finished record. Nothing is stored here: the caller gets the
 * result by value.
 */
#include "trading/orders/pending/polled_pending_record.h"

#include "trading/orders/pending/pending_order_drag_policy.h"
#include "trading/orders/pending/pending_order_policy.h"

namespace morvane {

PendingOrderState record_polled_pending_order(const PendingOrderState* previous,
                                              const PendingOrderRow& row,
                                              const PolledPendingOrder& polled) {
    PendingOrderState state;
    if (previous)
        state = *previous;
    else
        state.book_authoritative = false;
    const std::optional<double> price = pending_order_norm_level(row.price);
    const std::optional<double> volume = pending_order_norm_level(row.volume);
    const std::optional<double> sl = pending_order_norm_level(row.sl);
    const std::optional<double> tp = pending_order_norm_level(row.tp);
    const QString kind = order_kind_name(polled.kind);
    if (kind.startsWith("buy"))
        state.side = Side::Buy;
    else if (kind.startsWith("sell"))
        state.side = Side::Sell;

    // With an own volume of 0.5 and a row of 0.3 the record keeps 0.5; with an own volume of 0 it
    // takes 0.3. This branch leaves sl and tp alone, even when they are empty.
    if (previous && previous->book_authoritative) {
        if (!pending_order_norm_level(state.price) && price)
            state.price = *price;
        if (!(state.volume > 0) && volume)
            state.volume = *volume;
        if (state.chart_id <= 0)
            state.chart_id = polled.chart_id;
    } else {
        if (polled.chart_id > 0)
            state.chart_id = polled.chart_id;
        if (volume)
            state.volume = *volume;
        if (price)
            state.price = *price;
        // Assigned without a test, unlike price and volume, so a level that the row no longer has
        // is cleared here too.
        state.sl = sl;
        state.tp = tp;
    }
    state.client_tag = polled.client_tag;
    state.symbol = row.symbol.trimmed().toUpper();
    state.order_kind = polled.kind;
    state.account_key = polled.account_key;
    state.order_ticket = row.ticket;
    if (volume)
        state.broker_volume = *volume;
    // An order of ours keeps its own comment when the broker gives none.
    if (!row.comment.isEmpty() || !(previous && previous->book_authoritative))
        state.comment = row.comment;
    state.state = "placed";
    // Listed now: an order that later polls miss gets its whole grace from here.
    state.last_seen = polled.now;
    state.missing_since = Millis(0);
    return apply_pending_drag_hold(std::move(state), price, sl, tp, polled.now);
}

} // namespace morvane
