/*
 * Compares the account's positions and pending orders with the lines on the charts and draws,
 * moves or removes what differs. A pass takes the pending orders first and collects the tags still
 * listed; the positions then use these to tell whether the order they stem from is gone. One chart
 * is chosen for each row, and a position's lines on other charts are taken off. The polled path
 * and the gateway's fast path share this pass but not its flush delays. Tickets that the gateway
 * holds are kept per account between passes.
 */
#include "trading/lines/ui/trade_line_steps.h"

#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/model/row_readers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morvane {

namespace {

// The sequence counts, so the same orders listed differently read as changed, which costs no more
// than an extra prune. A change in a field left out here, such as the comment, does not start one.
bool same_orders(const std::vector<PendingOrderRow>& a, const std::vector<PendingOrderRow>& b) {
    return std::ranges::equal(a, b, [](const PendingOrderRow& x, const PendingOrderRow& y) {
        return x.ticket == y.ticket && x.symbol == y.symbol && x.kind == y.kind &&
               x.volume == y.volume && x.price == y.price && x.sl == y.sl && x.tp == y.tp;
    });
}

// Whether an earlier row lists the same ticket.
std::vector<bool> repeated_tickets(const std::vector<PositionRow>& rows) {
    // Sorts row numbers instead of rows, so that the flags stay in the rows' own sequence. Tickets
    // 7, 5, 7 give the order 1, 0, 2, and only the last row is marked, because the stable sort
    // keeps the first 7 ahead of the second. With no rows or a single one the loop does not run.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return rows[i].ticket; });
    std::vector<bool> repeated(rows.size());
    for (std::size_t k = 1; k < order.size(); ++k)
        repeated[order[k]] = rows[order[k]].ticket == rows[order[k - 1]].ticket;
    return repeated;
}

std::optional<double> positive(double value) {
    return normalize_level(value);
}

} // namespace

TradeLineSteps::TradeLineSteps(TradeRaysManager& lines, TradeLinesHost& host,
                               const ClassicLatency& latency)
    : _lines(lines), _host(host), _latency(latency) {}

// Listed once for a whole reconcile pass and handed down, so that its rows are all judged by the
// same charts and symbols.
std::vector<ChartShowing> TradeLineSteps::_charts() const {
    std::vector<ChartShowing> charts;
    for (const int id : _host.open_chart_ids())
        charts.push_back({id, _host.chart_symbol(id)});
    return charts;
}

int TradeLineSteps::preferred_chart_id(Ticket ticket, const QString& account, const QString& symbol,
                                       const std::vector<int>& snapshot_charts,
                                       const std::vector<int>& fallback) const {
    return _preferred_chart_id(ticket, account, symbol, snapshot_charts, fallback, _charts());
}

int TradeLineSteps::_preferred_chart_id(Ticket ticket, const QString& account,
                                        const QString& symbol,
                                        const std::vector<int>& snapshot_charts,
                                        const std::vector<int>& fallback,
                                        const std::vector<ChartShowing>& charts) const {
    TradeChartChoice choice;
    choice.charts = charts;
    choice.last_interacted_chart_id = _host.last_interacted_chart_id();
    // Pending orders come with ticket 0 and are placed without an order chart or a managed chart.
    if (ticket > 0) {
        // A latency context that names no chart counts as none, and the provisional visual of the
        // ticket is asked instead.
        if (const std::optional<LatencyContext> context = _latency.context(ticket);
            context && context->chart_id > 0)
            choice.order_chart_id = int(context->chart_id);
        else if (const auto it = _latency.provisional_visuals().find(ticket);
                 it != _latency.provisional_visuals().end())
            choice.order_chart_id = int(it->second.chart_id);
        if (_managed_chart)
            choice.managed_chart_id = _managed_chart(make_position_uid(account, ticket));
    }
    choice.snapshot_chart_ids = snapshot_charts;
    choice.fallback_chart_ids = fallback;
    return preferred_trade_chart_id(symbol, choice);
}

void TradeLineSteps::remove_position_lines(Ticket ticket, const MonitorAccountKey& key) {
    _lines.remove_position_lines(ticket, key);
}

void TradeLineSteps::remove_position_lines(Ticket ticket,
                                           const std::optional<MonitorAccountKey>& account) {
    _lines.remove_position_lines(ticket, account.value_or(QString()));
}

// Adds to the tickets already held for the account instead of replacing them, so a second hold
// before the next pass loses none.
void TradeLineSteps::hold_missing_tickets(const QString& account_key,
                                          const std::set<Ticket>& tickets) {
    const QString account = account_key.trimmed();
    if (account.isEmpty() || tickets.empty())
        return;
    _held_missing[account].insert(tickets.begin(), tickets.end());
}

// Hands the tickets out once, since the account's entry is erased. Whichever pass comes first, the
// gateway's or the polled one, decides about them, and a ticket stays on only if it is listed or
// held anew.
std::set<Ticket> TradeLineSteps::take_held_tickets(const QString& account_key) {
    const auto it = _held_missing.find(account_key.trimmed());
    if (it == _held_missing.end())
        return {};
    std::set<Ticket> tickets = std::move(it->second);
    _held_missing.erase(it);
    return tickets;
}

void TradeLineSteps::reconcile_trade_visuals(const MonitorAccountKey& key,
                                             const std::vector<PositionRow>& positions,
                                             const std::vector<PendingOrderRow>& orders) {
    const QString account = key.trimmed();
    if (account.isEmpty())
        return;
    // A position that the gateway's last update kept drawn without listing it is closed when
    // this one misses it as well.
    for (const Ticket ticket : take_held_tickets(account)) {
        if (std::ranges::none_of(positions,
                                 [ticket](const PositionRow& row) { return row.ticket == ticket; }))
            _lines.remove_position_lines(ticket, account);
    }
    // Orders that the book no longer lists leave the charts even while their records stay.
    if (account != _last_orders_account || !same_orders(orders, _last_orders)) {
        // Remembered so that a poll with the same orders skips the prune.
        _last_orders = orders;
        _last_orders_account = account;
        _lines.prune_pending_orders(account);
    }
    reconcile(account, positions, orders, false);
}

// Returns the charts on which something was drawn or removed, so that the caller can flush them.
// An empty account changes nothing.
std::set<int> TradeLineSteps::reconcile(const QString& account_key,
                                        const std::vector<PositionRow>& positions,
                                        const std::vector<PendingOrderRow>& orders, bool fast) {
    std::set<int> touched;
    const QString account = account_key.trimmed();
    if (account.isEmpty())
        return touched;
    const std::vector<ChartShowing> charts = _charts();
    const std::set<QString> live = _reconcile_pending(account, orders, charts, fast, touched);
    // What the lines held before this pass; a ticket listed twice is looked up again.
    const std::vector<PositionLinesSnapshot> before = _lines.position_snapshots(account);
    const std::vector<bool> repeated = repeated_tickets(positions);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const PositionRow& row = positions[i];
        // Relies on the snapshots being sorted by ticket.
        const auto found =
            std::ranges::lower_bound(before, row.ticket, {}, &PositionLinesSnapshot::ticket);
        // The earlier row of this ticket may just have drawn or moved the lines, which makes its
        // snapshot in before out of date.
        if (repeated[i])
            _reconcile_position(account, row, _lines.get_position_snapshot(row.ticket, account),
                                charts, live, fast, touched);
        else if (found != before.end() && found->ticket == row.ticket)
            _reconcile_position(account, row, *found, charts, live, fast, touched);
        else
            _reconcile_position(account, row, PositionLinesSnapshot{}, charts, live, fast, touched);
    }
    return touched;
}

std::set<QString> TradeLineSteps::_reconcile_pending(const QString& account,
                                                     const std::vector<PendingOrderRow>& rows,
                                                     const std::vector<ChartShowing>& charts,
                                                     bool fast, std::set<int>& touched) {
    std::set<QString> live;
    if (!_records)
        return live;
    for (const PendingOrderRow& row : rows) {
        const QString symbol = normalized_symbol(row.symbol);
        const QString comment_tag = _records->comment_tag(row.comment);
        // Leaves before the tag is entered as live, so an order being canceled is not drawn again
        // and counts as no longer listed.
        if (_holds && _holds->pending_cancel_hold_active(comment_tag, row.ticket, symbol, account))
            continue;
        if (row.ticket <= 0 || symbol.isEmpty())
            continue;
        // The tag comes from the row's comment, else from the record of the ticket, else from the
        // ticket number itself. The last gives the same tag on each poll, so the record made for
        // it is found again.
        QString tag = comment_tag;
        if (tag.isEmpty())
            tag = _records->tag_for_ticket(account, row.ticket);
        if (tag.isEmpty())
            tag = "mt5-order-" + QString::number(row.ticket);
        const std::optional<PendingOrderRecords::Found> previous = _records->find(tag);
        // A known pending kind in the row decides by itself; the record is asked only when the row
        // has none.
        const bool own_kind = row.kind_is_known && !is_market_order(row.kind);
        // Else the record's kind, unless the row calls itself a market order.
        const bool record_kind = !own_kind && !pending_order_row_is_explicit_market(row.fields) &&
                                 previous && previous->order_kind &&
                                 !is_market_order(*previous->order_kind);
        // Without a pending kind from either source the order has no line to show. Its tag stays
        // out of live, too.
        if (!own_kind && !record_kind) {
            _lines.remove_pending_order_line(tag, row.ticket, account);
            _records->drop(tag);
            continue;
        }
        // Entered before the price and chart checks: an order that cannot be drawn now is still
        // listed, and a position carrying its tag must not drop its record.
        live.insert(tag);
        const std::optional<double> row_price = positive(row.price);
        // Falls back to the recorded price, then to 0, which the next check turns away. Written as
        // a negation, that check also catches a price that is not a number.
        const double price = row_price ? *row_price : previous ? previous->price : 0;
        if (!(price > 0) || !std::isfinite(price))
            continue;
        int chart = 0;
        // The line stays on its recorded chart as long as that chart shows the symbol; only
        // otherwise is a chart chosen again.
        if (previous && previous->chart_id > 0 &&
            chart_id_matches_symbol(previous->chart_id, symbol, charts))
            chart = previous->chart_id;
        else
            chart = _preferred_chart_id(0, account, symbol, {}, {}, charts);
        // Recorded even when no chart was found, so the order is known once one can show it.
        _records->record_polled_order(tag, row, chart, account);
        if (chart <= 0)
            continue;
        // Read again because the call above may have changed the record. Its price has precedence
        // over the row's: with 1.20 stored and 1.19 reported, the line is drawn at 1.20.
        const std::optional<PendingOrderRecords::Found> stored = _records->find(tag);
        const double drawn = stored && stored->price > 0 ? stored->price : price;
        _lines.create_pending_order_line(chart, symbol, tag, drawn, account,
                                         fast ? Millis(-1) : TradeRaysManager::DEFAULT_FLUSH_DELAY);
        touched.insert(chart);
    }
    return live;
}

// Settles the chart first, then takes the lines off the other charts, and redraws only if
// something differs. The pending order behind the position is retired last.
void TradeLineSteps::_reconcile_position(const QString& account, const PositionRow& row,
                                         const PositionLinesSnapshot& snapshot,
                                         const std::vector<ChartShowing>& charts,
                                         const std::set<QString>& live_tags, bool fast,
                                         std::set<int>& touched) {
    const QString symbol = normalized_symbol(row.symbol);
    // The current price stands in while the row has no open price. Without either, or with a value
    // that is not a finite number, the position is left as it is.
    const double entry = row.price_open > 0 ? row.price_open : row.price_current;
    if (row.ticket <= 0 || symbol.isEmpty() || !(entry > 0) || !std::isfinite(entry))
        return;
    // A chart that has since switched to another symbol still stands in the snapshot but is no
    // place for these lines.
    std::vector<int> shown;
    for (const int id : snapshot.chart_ids) {
        if (chart_id_matches_symbol(id, symbol, charts))
            shown.push_back(id);
    }
    std::vector<int> targets = shown;
    // A position that a pending order of ours became stays on that order's chart.
    const QString tag = _records ? _records->comment_tag(row.comment) : QString();
    const std::optional<PendingOrderRecords::Found> order =
        tag.isEmpty() ? std::nullopt : _records->find(tag);
    if (order && order->chart_id > 0 && chart_id_matches_symbol(order->chart_id, symbol, charts) &&
        std::ranges::find(targets, order->chart_id) == targets.end())
        targets.push_back(order->chart_id);
    if (targets.empty()) {
        if (const int id =
                _preferred_chart_id(row.ticket, account, symbol, snapshot.chart_ids, {}, charts);
            id > 0)
            targets.push_back(id);
    }
    // Leaves before the order's line and record are removed, so they stay until the position
    // itself has a chart.
    if (targets.empty())
        return;
    const int preferred =
        _preferred_chart_id(row.ticket, account, symbol, snapshot.chart_ids, targets, charts);
    // A position ends up on a single chart: with lines on charts 1 and 2 and 2 preferred, they are
    // taken off 1. Without a preferred chart nothing is removed and the first target is used.
    int chart = targets.front();
    if (preferred > 0) {
        chart = preferred;
        const bool stale = std::ranges::any_of(targets, [&](int id) { return id != preferred; }) ||
                           std::ranges::any_of(shown, [&](int id) { return id != preferred; });
        if (stale) {
            const std::set<int> removed = _lines.restrict_position_to_chart(
                row.ticket, account, preferred, fast ? 0ms : TradeRaysManager::DEFAULT_FLUSH_DELAY);
            touched.insert(removed.begin(), removed.end());
        }
    }
    const std::optional<double> volume = positive(row.volume);
    // The sync keeps a volume of 0 that a row reports; drawn, it reads as none.
    const std::optional<double> drawn_volume = normalize_level(snapshot.volume);
    // An unchanged row costs no drawing. The lines are drawn when the chosen chart lacks them,
    // even if all values agree, as after a move from chart 1 to chart 2, or when a price, level,
    // volume, side or symbol differs from the snapshot.
    const bool draw = shown.empty() ||
                      std::ranges::find(snapshot.chart_ids, chart) == snapshot.chart_ids.end() ||
                      trade_sync_value_changed(entry, snapshot.entry) ||
                      trade_sync_value_changed(positive(row.sl), snapshot.sl) ||
                      trade_sync_value_changed(positive(row.tp), snapshot.tp) ||
                      trade_sync_value_changed(volume, drawn_volume) || snapshot.side != row.side ||
                      snapshot.symbol != symbol;
    if (draw) {
        _lines.create_lines_for_position(chart, symbol, row.ticket, entry, positive(row.sl),
                                         positive(row.tp), row.side, volume, account,
                                         fast ? std::optional(Millis(-1)) : std::nullopt);
        touched.insert(chart);
    }
    // The order it stems from is no longer listed: its line and record go.
    if (order && !live_tags.contains(tag)) {
        _lines.remove_pending_order_line(tag, order->order_ticket, account);
        _records->drop(tag);
    }
}

void TradeLineSteps::sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                               const MonitorAccountKey& key) {
    _lines.sync_open_positions_cache(positions, key);
}

void TradeLineSteps::prune_positions(const std::vector<PositionRow>& positions,
                                     const MonitorAccountKey& key) {
    _lines.prune_positions(positions, key);
}

void TradeLineSteps::set_position_line_volume(const MonitorAccountKey& key, Ticket ticket,
                                              double volume) {
    _lines.set_position_line_volume(key, ticket, volume);
}

void TradeLineSteps::update_existing_position_profits(const std::vector<PositionRow>& positions,
                                                      const MonitorAccountKey& key) {
    _lines.update_existing_position_profits(positions, key);
}

void TradeLineSteps::clear_all_trade_lines() {
    _lines.clear_all_trade_lines();
}

void TradeLineSteps::clear_all_pending_order_lines() {
    // Forgetting the account as well makes the next reconcile_trade_visuals see a change, even if
    // the orders are the same or none, so it prunes again.
    _last_orders.clear();
    _last_orders_account.clear();
    _lines.clear_all_pending_order_lines();
}

} // namespace morvane
