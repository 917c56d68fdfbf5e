// The live trades monitor's view of the selected broker account's gateway session: its status
// and recovery come from the session controller, its broker clock from the account's cache, and
// its stream from the fold and the fast trade lines, when those are there. The GUI thread only;
// nothing here waits for the network.
#pragma once

#include "trading/accounts/gateway_stream_fold.h"
#include "trading/accounts/live_gateway.h"

namespace morvane {

class BrokerSessionController;
class BrokerTime;

class BrokerLiveGateway final : public LiveGateway {
public:
    BrokerLiveGateway(BrokerSessionController& sessions, BrokerTime& broker_time);

    // Null for none: the stream then folds to nothing, and no line is updated early.
    void set_stream_fold(GatewayStreamFold* fold) { _fold = fold; }
    void set_fast_trade_visuals(GatewayFastTradeVisuals* visuals) { _visuals = visuals; }

    bool connect_in_flight() const override;
    GatewayStripStatus current_status(const TradeSessionId& session) override;
    GatewayStripStatus recovery_status(const GatewayStripStatus& status) override;
    void show_status(const GatewayStripStatus& status) override;
    void clear_status() override;
    void maybe_start_reconnect(std::int64_t account_id, const QString& symbol) override;
    void reset_reconnect_state() override;

    Result<Json> ensure_required_broker_time_context(const MonitorAccountKey& key) override;
    bool broker_time_error_is_transient(const QString& error) const override;

    GatewayStreamReduction drain_and_reduce(const TradeSessionId& session,
                                            const MonitorAccountKey& key, std::int64_t account_id,
                                            const QString& symbol) override;
    void apply_fast_trade_visuals(const TradeSessionId& session, const MonitorAccountKey& key,
                                  const std::vector<PositionRow>& positions,
                                  const std::vector<PendingOrderRow>& orders,
                                  bool orders_ok) override;
    void clear_stream_states() override;

private:
    BrokerSessionController& _sessions;
    BrokerTime& _broker_time;
    GatewayStreamFold* _fold = nullptr;
    GatewayFastTradeVisuals* _visuals = nullptr;
};

} // namespace morvane
