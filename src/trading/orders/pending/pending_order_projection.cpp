/*
 * Rebuilds the pending-order records and the rows of the book from the orders an account lists.
 * Existing records are indexed by ticket first; each usable row then yields a fresh record, a tag
 * to keep and a row to show, borrowing from the earlier record what the row lacks or cannot know.
 * A record whose ticket is not listed does not enter the result. The inputs are only read, so it
 * is for the caller to put the projection in place.
 */
#include "trading/orders/pending/pending_order_projection.h"

#include "base/core/numbers.h"
#include "trading/orders/pending/pending_order_policy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace morvane {
namespace {

// Every kind but the two stops counts as a limit. Market kinds do not get here, because the row
// loop skips them.
RiskOrderType trade_type_of(OrderKind kind) {
    switch (kind) {
    case OrderKind::BuyStop:
    case OrderKind::SellStop:
        return RiskOrderType::Stop;
    default:
        return RiskOrderType::Limit;
    }
}

// NaN, infinity, zero and negatives give way to the fallback, which is itself not checked.
double positive_or(double value, double fallback) {
    return std::isfinite(value) && value > 0 ? value : fallback;
}

} // namespace

DemoPendingProjection build_demo_pending_projection(const DemoPendingProjectionInputs& in) {
    const QString account = in.account_key.trimmed();
    std::map<Ticket, const PendingOrderState*> by_ticket;
    for (const PendingOrderState& state : in.existing_states) {
        const QString own = state.account_key.trimmed();
        // A record is left out for its account only when both keys are known and differ.
        if (state.client_tag.trimmed().isEmpty() ||
            (!account.isEmpty() && !own.isEmpty() && own != account))
            continue;
        // The map points into the caller's records. If two share a ticket, the later one is used.
        if (state.order_ticket > 0)
            by_ticket[state.order_ticket] = &state;
    }

    DemoPendingProjection projection;
    std::vector<std::pair<QString, PendingOrderRow>> live;
    for (const PendingOrderRow& row : in.pending_orders) {
        const QString symbol = row.symbol.trimmed().toUpper();
        if (row.ticket <= 0 || symbol.isEmpty() || !row.kind_is_known || is_market_order(row.kind))
            continue;
        const auto found = by_ticket.find(row.ticket);
        const PendingOrderState* previous = found == by_ticket.end() ? nullptr : found->second;
        // The row's own tag goes first, then the known record's, so an order keeps its identity
        // between projections. Otherwise ticket 7 becomes demo-order-7.
        QString tag = first_text(row.fields, {"client_tag"});
        if (tag.isEmpty())
            tag = previous ? previous->client_tag.trimmed()
                           : "demo-order-" + QString::number(row.ticket);

        const auto shows_symbol = [&](std::int64_t chart) {
            return chart > 0 && chart_id_matches_symbol(static_cast<int>(chart), symbol, in.charts);
        };
        // The earlier chart is kept only while it still shows the symbol; then come the row's own
        // chart and the first candidate, and 0 means none. The row's number is checked against the
        // int range before it is narrowed.
        int chart_id = 0;
        if (previous && shows_symbol(previous->chart_id))
            chart_id = previous->chart_id;
        else if (const auto own = as_integer(field(row.fields, "chart_id"));
                 own && *own <= std::numeric_limits<int>::max() && shows_symbol(*own))
            chart_id = static_cast<int>(*own);
        else if (const std::vector<int> charts = candidate_chart_ids_for_symbol(symbol, in.charts);
                 !charts.empty())
            chart_id = charts.front();

        const EpochMillis placed = row.time_setup_msc > 0                 ? row.time_setup_msc
                                   : previous && previous->placed_ms > 0  ? previous->placed_ms
                                   : previous && previous->created_ms > 0 ? previous->created_ms
                                                                          : in.now_ms;

        PendingOrderState state;
        state.client_tag = tag;
        state.chart_id = chart_id;
        state.symbol = symbol;
        state.side = side_of(row.kind);
        state.broker_volume = positive_or(row.volume, previous ? previous->volume : 0.0);
        // Say the record showed 0.80 while the broker held 0.50. A row of 0.50 keeps 0.80 on show;
        // a row of 0.60 means the broker's volume has changed, and 0.60 replaces both.
        state.volume = state.broker_volume;
        // A volume sized here for a moved stop is shown while the broker keeps the one it had.
        if (previous && previous->volume > 0 && previous->broker_volume > 0 &&
            !pending_order_price_changed_enough(previous->broker_volume, state.broker_volume))
            state.volume = previous->volume;
        state.trade_type = previous ? previous->trade_type : trade_type_of(row.kind);
        state.order_kind = row.kind;
        state.price = positive_or(row.price, previous ? previous->price : 0.0);
        // Unlike the price, the levels have no fallback to the earlier record: a stop that the row
        // gives as 0 is gone here too.
        state.sl = pending_order_norm_level(row.sl);
        state.tp = pending_order_norm_level(row.tp);
        state.account_key = account;
        state.comment =
            (row.comment.trimmed().isEmpty() && previous ? previous->comment : row.comment)
                .trimmed();
        state.state = "placed";
        state.order_ticket = row.ticket;
        state.book_authoritative = true;
        state.created_ms = previous && previous->created_ms > 0 ? previous->created_ms : placed;
        state.placed_ms = placed;
        state.last_seen = in.now;
        state.missing_since = Millis(0);
        if (previous) {
            // The record is built anew each time, so a drag under way, its sizing data and the
            // ignore time would be lost if they were not carried over.
            state.drag = previous->drag;
            state.risk_sizing_meta = previous->risk_sizing_meta;
            state.ignore_until = previous->ignore_until;
        }
        projection.states.put(std::move(state));
        projection.keep_tags.insert(tag);

        PendingOrderRow shown = row;
        shown.symbol = symbol;
        // The listed row shows the broker's volume, not the one sized for a moved stop, which
        // stays in the record.
        shown.volume = positive_or(row.volume, previous ? previous->volume : 0.0);
        shown.price = positive_or(row.price, previous ? previous->price : 0.0);
        live.emplace_back(tag, std::move(shown));
    }
    // Sorted by symbol, ticket and tag, so the order of the book does not depend on how the
    // account lists its orders.
    std::ranges::stable_sort(live, [](const auto& a, const auto& b) {
        return std::tie(a.second.symbol, a.second.ticket, a.first) <
               std::tie(b.second.symbol, b.second.ticket, b.first);
    });
    for (auto& [tag, row] : live)
        projection.live_orders.push_back(std::move(row));
    return projection;
}

} // namespace morvane
