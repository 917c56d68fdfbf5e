/*
 * Waits until an order can be sent and then asks the host for one trade. schedule() starts a chain
 * of steps on a single timer: a step sends, gives up, or traces what it is waiting for and books
 * the next step. The conditions are checked from the first one at every step, since a connection
 * may drop while a chart is awaited. _sent and _gave_up end the chain for good, so one object
 * makes at most one trade request.
 */
#include "app/shell/latency_self_test.h"

#include "base/core/guarded_call.h"
#include "base/core/text.h"
#include "trading/lines/classic_latency.h"

#include <cmath>

namespace morvane {
namespace {

// An unset variable reads as empty text, the same as one that holds only blanks.
QString variable(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

// The sign is dropped: "-1.5" gives 1.5, while zero and text that is no number give nothing.
std::optional<double> positive_number(const QString& text) {
    const auto value = as_number(Json(text.toStdString()));
    if (!value || std::abs(*value) <= 0)
        return std::nullopt;
    return std::abs(*value);
}

} // namespace

LatencySelfTestSettings latency_self_test_settings() {
    LatencySelfTestSettings settings;
    const QString attempts = variable("MORVANE_CLASSIC_LATENCY_AUTOTEST_ATTEMPTS");
    bool whole = false;
    const int count = attempts.toInt(&whole);
    // Zero or less becomes one attempt; "abc", "1.5" or an unset variable becomes 90.
    settings.attempts = whole ? std::max(1, count) : 90;
    settings.raw_symbol = variable("MORVANE_CLASSIC_LATENCY_SYMBOL");
    settings.symbol = settings.raw_symbol.toUpper();
    settings.raw_side = variable("MORVANE_CLASSIC_LATENCY_SIDE");
    // Only "sell", in whatever case, sells. Other text, a mistyped side included, buys.
    settings.side = settings.raw_side.toLower() == "sell" ? "sell" : "buy";
    settings.raw_volume = variable("MORVANE_CLASSIC_LATENCY_VOLUME");
    const auto volume = as_number(Json(settings.raw_volume.toStdString()));
    // Unlike the price, a negative volume is not made positive but takes the default.
    settings.volume = volume && *volume > 0 ? *volume : 0.01;
    settings.price = positive_number(variable("MORVANE_CLASSIC_LATENCY_PRICE"));
    const QString mode = variable("MORVANE_CLASSIC_LATENCY_MODE").toLower();
    settings.mode = mode == "magic" || mode == "parallel" ? mode : QString("classic");
    settings.stop_gap = positive_number(variable("MORVANE_CLASSIC_LATENCY_STOP_GAP")).value_or(2.0);
    return settings;
}

double latency_self_test_stop(const QString& side, double price, double gap) {
    // With a gap of 2.0, a sell at 100 gets its stop at 102, and a buy at 1.5 gets 0 rather than
    // -0.5.
    return side == "sell" ? price + gap : std::max(0.0, price - gap);
}

void LatencySelfTest::schedule() {
    _next.start(FIRST_DELAY, [this] { guarded_call("latency self-test", [&] { step(0); }); });
}

// Traces why a step cannot send yet and books the next one. The attempt number lives only in the
// timer's callback. A caller must return right after this call, or the step would go on towards
// the order with a retry already booked.
void LatencySelfTest::_wait(int attempt, const QString& event, Json fields) {
    fields["attempt"] = attempt;
    _latency.trace(event, fields);
    _next.start(RETRY_DELAY,
                [this, attempt] { guarded_call("latency self-test", [&] { step(attempt + 1); }); });
}

void LatencySelfTest::step(int attempt) {
    // step() can also be called from outside, so the end of the chain is checked here and not only
    // by booking no further step.
    if (_sent || _gave_up)
        return;
    // Read anew at each step, so a variable changed within the process counts from the next
    // attempt on.
    const LatencySelfTestSettings settings = latency_self_test_settings();
    if (attempt == 0) {
        _latency.trace("autotest_start", {{"max_attempts", settings.attempts},
                                          {"env_symbol", settings.raw_symbol},
                                          {"env_side", settings.raw_side},
                                          {"env_volume", settings.raw_volume}});
    }
    // Attempts count from 0: with a limit of 90, steps 0 to 89 check the conditions and step 90
    // gives up, about 90 s after the first.
    if (attempt >= settings.attempts) {
        _gave_up = true;
        _latency.trace("autotest_give_up", {{"attempts", attempt}});
        return;
    }
    const TradeConnectionContext connection = _host.connection();
    const QString tail = session_tail(connection.session);
    if (connection.session.trimmed().isEmpty() || connection.host.trimmed().isEmpty() ||
        connection.port <= 0) {
        _wait(attempt, "autotest_wait_connection",
              {{"session_tail", tail}, {"host", connection.host}, {"port", connection.port}});
        return;
    }
    // Other sessions skip these three checks. For a gateway the socket comes first, then the state
    // of its session, then the broker's time, so the trace names the earliest obstacle.
    if (is_broker_gateway_session(connection.session)) {
        if (!_host.gateway_socket_connected()) {
            _wait(attempt, "autotest_wait_gateway_socket", {{"session_tail", tail}});
            return;
        }
        const QString state = _host.gateway_session_state().toLower();
        if (state != "live" && state != "ready") {
            _wait(attempt, "autotest_wait_gateway_ready",
                  {{"session_tail", tail},
                   {"gateway_session", state},
                   {"warmup_missing", _host.gateway_warmup_missing()}});
            return;
        }
        if (const auto error = _host.broker_time_error()) {
            _wait(attempt, "autotest_wait_broker_time", {{"session_tail", tail}, {"err", *error}});
            return;
        }
    }
    if (!_host.can_trade()) {
        _wait(attempt, "autotest_wait_trade_account", {});
        return;
    }
    // An empty symbol accepts a chart of any symbol, which is why the order below takes its symbol
    // from the chart and not from the settings.
    const std::optional<LatencyTestChart> chart = _host.chart(settings.symbol);
    if (!chart || chart->chart_id <= 0 || chart->symbol.isEmpty()) {
        _wait(attempt, "autotest_wait_chart", {{"symbol", settings.symbol}});
        return;
    }
    // A price from the settings wins even when the chart has a last price of its own.
    const double price = settings.price ? *settings.price : std::abs(chart->last_price);
    // Set before the order goes out: should the call fail half-way or lead back into step(), no
    // second order follows.
    _sent = true;
    if (settings.mode != "classic") {
        const double stop = latency_self_test_stop(settings.side, price, settings.stop_gap);
        _latency.trace("autotest_send_" + settings.mode, {{"chart_id", chart->chart_id},
                                                          {"panel_index", chart->panel_index},
                                                          {"symbol", chart->symbol},
                                                          {"side", settings.side},
                                                          {"price", price},
                                                          {"stop_price", stop},
                                                          {"session_tail", tail}});
        // Neither side nor price is handed over. The side shows only in the stop, which lies above
        // the price for a sell and below it for a buy.
        _host.execute_risk_trade(chart->panel_index, settings.mode, stop);
        return;
    }
    _latency.trace("autotest_send_classic", {{"chart_id", chart->chart_id},
                                             {"symbol", chart->symbol},
                                             {"side", settings.side},
                                             {"volume", settings.volume},
                                             {"price", price},
                                             {"session_tail", tail}});
    // Here the volume comes from the settings, whereas the risk-sized modes above pass none.
    _host.trade_action(chart->chart_id, {{"symbol", chart->symbol},
                                         {"side", settings.side},
                                         {"trade_type", "market"},
                                         {"volume", settings.volume},
                                         {"price", price},
                                         {"last_price", price}});
}

} // namespace morvane
