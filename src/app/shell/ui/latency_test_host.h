// What the opt-in latency self-test asks of the running program: the selected account and its
// gateway, the open charts, and order entry's two ways to send a market order from a chart.
#pragma once

#include "app/shell/latency_self_test.h"

namespace morvane {

class AccountSelection;
class BrokerTime;
class GatewaySessions;
class OpenPanels;
class OrderEntry;

class WorkstationLatencyTestHost final : public LatencySelfTestHost {
public:
    struct Parts {
        const AccountSelection& selection;
        GatewaySessions& gateway;
        BrokerTime& broker_time;
        OrderEntry& order_entry;
        const OpenPanels& panels;
    };
    explicit WorkstationLatencyTestHost(Parts parts) : _parts(parts) {}

    TradeConnectionContext connection() const override;
    bool gateway_socket_connected() const override;
    QString gateway_session_state() const override;
    QStringList gateway_warmup_missing() const override;
    std::optional<QString> broker_time_error() const override;
    bool can_trade() const override;
    std::optional<LatencyTestChart> chart(const QString& symbol) const override;
    void execute_risk_trade(int panel_index, const QString& mode, double stop_price) override;
    void trade_action(std::int64_t chart_id, const Json& action) override;

private:
    Parts _parts;
};

} // namespace morvane
