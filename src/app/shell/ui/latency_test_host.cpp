/*
 * Answers the self-test's questions from the program's live objects and passes its trades to order
 * entry. Gateway questions use the session of the connection selected at that moment, looked up
 * again at each call, so a change of account shows in the next answer. A chart found here carries
 * both the slot that execute_risk_trade takes and the chart id that trade_action takes.
 */
#include "app/shell/ui/latency_test_host.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/desktop_api/gateway_sessions.h"
#include "trading/orders/order_entry.h"

namespace morvane {

TradeConnectionContext WorkstationLatencyTestHost::connection() const {
    return _parts.selection.connection();
}

bool WorkstationLatencyTestHost::gateway_socket_connected() const {
    return _parts.gateway.broker_gateway_socket_connected(connection().session);
}

QString WorkstationLatencyTestHost::gateway_session_state() const {
    return _parts.gateway.broker_gateway_connection_status(connection().session).session;
}

QStringList WorkstationLatencyTestHost::gateway_warmup_missing() const {
    return _parts.gateway.broker_gateway_connection_status(connection().session).warmup.missing;
}

// An empty result means that the broker time needed for the monitored account is there; otherwise
// the text is the error's own message.
std::optional<QString> WorkstationLatencyTestHost::broker_time_error() const {
    // What is known already; the broker is never asked from here.
    const Result<Json> context =
        _parts.broker_time.ensure_required(_parts.selection.monitor_account_key(), false);
    if (context)
        return std::nullopt;
    return context.error().message;
}

bool WorkstationLatencyTestHost::can_trade() const {
    return _parts.selection.can_trade();
}

// Returns the lowest slot with a panel, a view, a symbol and a positive chart id. An empty
// argument accepts any symbol. Otherwise the argument is compared as given with the panel's
// trimmed, upper-case name, so "EURUSD" can match and "eurusd" cannot.
std::optional<LatencyTestChart> WorkstationLatencyTestHost::chart(const QString& symbol) const {
    for (int slot = 0; slot < _parts.panels.count(); ++slot) {
        const ChartPanel* panel = _parts.panels.at(slot);
        if (!panel || !_parts.panels.view_at(slot))
            continue;
        const QString shown = panel->symbol().trimmed().toUpper();
        if (shown.isEmpty() || panel->chart_id() <= 0 || (!symbol.isEmpty() && shown != symbol))
            continue;
        const auto last = panel->last_price();
        // A chart that has no price yet is still returned, with 0 as its price.
        return LatencyTestChart{.panel_index = slot,
                                .chart_id = panel->chart_id(),
                                .symbol = shown,
                                .last_price = last ? last->price : 0.0};
    }
    return std::nullopt;
}

// The slot is turned back into a panel at the time of the trade. If the panel is gone, nothing is
// requested and the caller gets no sign of it. Any mode other than "parallel", an empty one
// included, goes out as a magic trade at market.
void WorkstationLatencyTestHost::execute_risk_trade(int panel_index, const QString& mode,
                                                    double stop_price) {
    const ChartPanel* panel = _parts.panels.at(panel_index);
    if (!panel)
        return;
    if (mode == "parallel")
        _parts.order_entry.request_parallel_trade(panel->chart_id(), stop_price);
    else
        _parts.order_entry.request_magic_trade(panel->chart_id(), std::nullopt, stop_price,
                                               RiskOrderType::Market);
}

void WorkstationLatencyTestHost::trade_action(std::int64_t chart_id, const Json& action) {
    // Only the exact text "sell" gives a sell; any other text gives a buy. A volume or price that
    // cannot be read as a number becomes 0 and is passed on as such.
    ClassicOrder order{.symbol = as_text(field(action, "symbol")),
                       .side = as_text(field(action, "side")) == "sell" ? Side::Sell : Side::Buy,
                       .volume = as_number(field(action, "volume")).value_or(0),
                       .trade_type = RiskOrderType::Market,
                       .expected_price = as_number(field(action, "last_price")).value_or(0)};
    _parts.order_entry.request_classic_order(static_cast<int>(chart_id), order);
}

} // namespace morvane
