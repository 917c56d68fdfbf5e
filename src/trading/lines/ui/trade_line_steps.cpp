#include "trading/lines/ui/trade_line_steps.h"

#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"

#include <algorithm>

namespace morvane {

namespace {

bool same_orders(const std::vector<PendingOrderRow>& a, const std::vector<PendingOrderRow>& b) {
    return std::ranges::equal(a, b, [](const PendingOrderRow& x, const PendingOrderRow& y) {
        return x.ticket == y.ticket && x.symbol == y.symbol && x.kind == y.kind &&
               x.volume == y.volume && x.price == y.price && x.sl == y.sl && x.tp == y.tp;
    });
}

std::optional<double> positive(double value) {
    return normalize_level(value);
}

} // namespace

TradeLineSteps::TradeLineSteps(TradeRaysManager& lines, TradeLinesHost& host,
                               const ClassicLatency& latency)
    : _lines(lines), _host(host), _latency(latency) {}

std::vector<ChartShowing> TradeLineSteps::_charts() const {
    std::vector<ChartShowing> charts;
    for (const int id : _host.open_chart_ids())
        charts.push_back({id, _host.chart_symbol(id)});
    return charts;
}

int TradeLineSteps::preferred_chart_id(Ticket ticket, const QString& account, const QString& symbol,
                                       const std::vector<int>& snapshot_charts,
                                       const std::vector<int>& fallback) const {
    TradeChartChoice choice;
    choice.charts = _charts();
    choice.last_interacted_chart_id = _host.last_interacted_chart_id();
    if (ticket > 0) {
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

void TradeLineSteps::reconcile_trade_visuals(const MonitorAccountKey& key,
                                             const std::vector<PositionRow>& positions,
                                             const std::vector<PendingOrderRow>& orders) {
    const QString account = key.trimmed();
    if (account.isEmpty())
        return;
    // The order lines are built from order entry's records at each flush; the charts are asked
    // to redraw them only when the account's orders changed.
    if (account != _last_orders_account || !same_orders(orders, _last_orders)) {
        _last_orders = orders;
        _last_orders_account = account;
        _lines.prune_pending_orders(account);
    }
    const std::vector<ChartShowing> charts = _charts();
    for (const PositionRow& row : positions)
        _reconcile_position(account, row, charts);
}

void TradeLineSteps::_reconcile_position(const QString& account, const PositionRow& row,
                                         const std::vector<ChartShowing>& charts) {
    const QString symbol = row.symbol.trimmed().toUpper();
    const double entry = row.price_open > 0 ? row.price_open : row.price_current;
    if (row.ticket <= 0 || symbol.isEmpty() || !(entry > 0) || !std::isfinite(entry))
        return;
    const PositionLinesSnapshot snapshot = _lines.get_position_snapshot(row.ticket, account);
    std::vector<int> shown;
    for (const int id : snapshot.chart_ids) {
        if (chart_id_matches_symbol(id, symbol, charts))
            shown.push_back(id);
    }
    std::vector<int> targets = shown;
    if (targets.empty()) {
        if (const int id = preferred_chart_id(row.ticket, account, symbol, snapshot.chart_ids);
            id > 0)
            targets.push_back(id);
    }
    if (targets.empty())
        return;
    const int preferred =
        preferred_chart_id(row.ticket, account, symbol, snapshot.chart_ids, targets);
    int chart = targets.front();
    if (preferred > 0) {
        chart = preferred;
        const bool stale = std::ranges::any_of(targets, [&](int id) { return id != preferred; }) ||
                           std::ranges::any_of(shown, [&](int id) { return id != preferred; });
        if (stale)
            _lines.restrict_position_to_chart(row.ticket, account, preferred,
                                              TradeRaysManager::DEFAULT_FLUSH_DELAY);
    }
    const std::optional<double> volume = positive(row.volume);
    const bool draw = shown.empty() ||
                      std::ranges::find(snapshot.chart_ids, chart) == snapshot.chart_ids.end() ||
                      trade_sync_value_changed(entry, snapshot.entry) ||
                      trade_sync_value_changed(positive(row.sl), snapshot.sl) ||
                      trade_sync_value_changed(positive(row.tp), snapshot.tp) ||
                      trade_sync_value_changed(volume, snapshot.volume) ||
                      snapshot.side != row.side || snapshot.symbol != symbol;
    if (draw)
        _lines.create_lines_for_position(chart, symbol, row.ticket, entry, positive(row.sl),
                                         positive(row.tp), row.side, volume, account);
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
    _last_orders.clear();
    _last_orders_account.clear();
    _lines.clear_all_pending_order_lines();
}

} // namespace morvane
