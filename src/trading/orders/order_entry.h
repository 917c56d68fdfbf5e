// Turns the trader's chart gestures and trade panel clicks into trades on the selected account:
// risk-sized Magic and Parallel trades, Magic pending orders and classic market orders. Every
// outcome is a status message; commands run on workers, with the account as it was at the request.
#pragma once

#include "base/core/status_messages.h"
#include "trading/model/release_gates.h"
#include "trading/orders/market_open.h"
#include "trading/orders/order_entry_ports.h"
#include "trading/orders/pending/pending_order_state.h"
#include "trading/orders/risk_sizing_policy.h"

#include <QHash>
#include <QObject>

namespace morvane {

class ClassicLatency;
class Clock;
class LocalTradeMath;
class Scheduler;
class StateRepository;
class Workers;

// A Buy or Sell of a chart's trade panel.
struct ClassicOrder {
    QString symbol;
    Side side = Side::Buy;
    double volume = 0;
    RiskOrderType trade_type = RiskOrderType::Market;
    double expected_price = 0; // The chart's price, 0 when it has none.
};

class OrderEntry : public QObject {
    Q_OBJECT

public:
    struct Parts {
        const Clock& clock;
        Scheduler& scheduler;
        Workers& workers;
        StatusMessages& status;
        StateRepository& state;
        const LocalTradeMath& local_math;
        PendingOrderStates& pending;
        ReleaseGates gates;
        Sleeper sleep; // Pauses the search for a just-opened position.
        // The last price that price alerts saw for a symbol; 0 when none.
        std::function<double(const QString&)> alert_last_price = {};
    };

    explicit OrderEntry(Parts parts, QObject* parent = nullptr);

    void set_account_source(OrderAccountSource* source) { _account = source; }
    void set_charts(OrderCharts* charts) { _charts = charts; }
    void set_follow_up(OrderFollowUp* follow_up) { _follow_up = follow_up; }
    // Where each order's latency and the provisional lines of queued orders are kept.
    void set_latency(ClassicLatency* latency) { _latency = latency; }

    // Whether an account is attached that may trade at all.
    bool can_trade() const;

    // Each runs one turn of the event loop later, so that the chart's handler has returned.
    void request_magic_trade(int chart_id, std::optional<double> entry, double stop,
                             RiskOrderType order_type);
    void request_parallel_trade(int chart_id, double stop);
    void request_classic_order(int chart_id, const ClassicOrder& order);

    const PendingOrderStates& pending_orders() const { return _parts.pending; }

Q_SIGNALS:
    // A market order of ours opened a position; emitted after the follow-up has been told.
    void position_opened(const morvane::OpenedPosition& position);

private:
    struct RiskRequest;

    void _execute_risk_trade(RiskRequest request);
    void _send_server_sized(const RiskRequest& request, const RiskTradePlan& plan,
                            const AccountTrading& trading);
    void _send_planned(const RiskRequest& request, const RiskTradePlan& plan,
                       const AccountTrading& trading);
    void _send_client_sized(const RiskRequest& request, const RiskTradePlan& plan,
                            const AccountTrading& trading);
    void _send_pending(const RiskRequest& request, const RiskTradePlan& plan,
                       const AccountTrading& trading);
    void _apply_market_result(const RiskRequest& request, const RiskTradePlan& plan,
                              Result<MarketOpenResult> result);
    void _execute_classic(int chart_id, ClassicOrder order);
    // The request behind an order, as its latency is traced.
    struct Trace {
        QString id;
        Millis started{0};
    };
    void _finalize_open(int chart_id, const QString& symbol, const MarketOpenResult& open,
                        const QString& account_key, OpenTradeKind kind, const Trace& trace);
    void _setup_after_open(int chart_id, const QString& symbol, const MarketOpenResult& open,
                           const QString& account_key, OpenTradeKind kind, const Trace& trace);
    void _trace(const QString& event, const Trace& trace, int chart_id, Json fields = {}) const;

    // Refusals and failures are errors; the rest succeeds.
    void _show(const QString& text, Millis duration, StatusKind kind = StatusKind::Success);
    std::optional<QString> _chart_symbol(int chart_id) const;
    double _chart_last_price(int chart_id) const;
    QString _new_client_tag(const QString& source) const;
    bool _demo_guard_admits(const QString& key);

    Parts _parts;
    OrderAccountSource* _account = nullptr;
    OrderCharts* _charts = nullptr;
    OrderFollowUp* _follow_up = nullptr;
    ClassicLatency* _latency = nullptr;
    // Identical demo pending orders, by when each was last sent (monotonic).
    QHash<QString, Millis> _demo_pending_sent;
};

} // namespace morvane
