// An opt-in test of the order latency trace: once an account is connected and a chart is open, it
// sends one market order from that chart by itself. MORVANE_CLASSIC_LATENCY_AUTOTEST switches it
// on; it sends a real order to whatever account is connected.
#pragma once

#include "base/core/json.h"
#include "base/core/scheduler.h"
#include "trading/model/trade_session.h"

#include <QStringList>
#include <optional>

namespace morvane {

class ClassicLatency;

struct LatencySelfTestSettings {
    int attempts = 90;
    QString symbol; // In upper case; empty for the first chart.
    QString side = "buy";
    double volume = 0.01;
    std::optional<double> price; // Absent: the chart's last price.
    QString mode = "classic";    // "magic" and "parallel" size the trade by its risk.
    double stop_gap = 2.0;
    // As the variables were set, for the trace.
    QString raw_symbol;
    QString raw_side;
    QString raw_volume;
};

// From the MORVANE_CLASSIC_LATENCY_ variables; what is no number takes its default.
LatencySelfTestSettings latency_self_test_settings();
// The stop of a risk-sized test trade: above the price for a sell, below it (not under 0) for a
// buy.
double latency_self_test_stop(const QString& side, double price, double gap);

struct LatencyTestChart {
    int panel_index = 0;
    std::int64_t chart_id = 0;
    QString symbol;
    double last_price = 0;
};

// What the test asks of the window and of order entry.
class LatencySelfTestHost {
public:
    virtual ~LatencySelfTestHost() = default;
    virtual TradeConnectionContext connection() const = 0;
    // Only asked of a gateway session.
    virtual bool gateway_socket_connected() const = 0;
    virtual QString gateway_session_state() const = 0; // "live" and "ready" can trade
    virtual QStringList gateway_warmup_missing() const = 0;
    virtual std::optional<QString> broker_time_error() const = 0;
    virtual bool can_trade() const = 0;
    // The first chart in slot order of the symbol, or of any symbol when it is empty.
    virtual std::optional<LatencyTestChart> chart(const QString& symbol) const = 0;
    virtual void execute_risk_trade(int panel_index, const QString& mode, double stop_price) = 0;
    virtual void trade_action(std::int64_t chart_id, const Json& action) = 0;
};

class LatencySelfTest {
public:
    static constexpr Millis FIRST_DELAY = 3500ms;
    static constexpr Millis RETRY_DELAY = 1000ms;

    LatencySelfTest(LatencySelfTestHost& host, const ClassicLatency& latency, Scheduler& scheduler)
        : _host(host), _latency(latency), _next(scheduler) {}

    // The first step, 3.5 s from now.
    void schedule();
    void step(int attempt);
    bool sent() const { return _sent; }
    bool gave_up() const { return _gave_up; }

private:
    void _wait(int attempt, const QString& event, Json fields);

    LatencySelfTestHost& _host;
    const ClassicLatency& _latency;
    Timer _next;
    bool _sent = false;
    bool _gave_up = false;
};

} // namespace morvane
