// The stream side of a gateway session: its queued events folded into positions, orders and the
// account, and the trade lines updated from them before the book is applied. The live gateway of
// the trades monitor hands these on; the GUI thread only, never waiting for the network.
#pragma once

#include "trading/accounts/live_gateway.h"

namespace morvane {

class GatewayStreamFold {
public:
    virtual ~GatewayStreamFold() = default;

    // Takes the queued events of the session and folds them into its state.
    virtual GatewayStreamReduction drain_and_reduce(const TradeSessionId& session,
                                                    const MonitorAccountKey& key,
                                                    std::int64_t account_id,
                                                    const QString& symbol) = 0;
    // Forgets the states that the stream built.
    virtual void clear_stream_states() = 0;
};

// Updates the trade lines at once from what the stream brought, before the book is applied.
class GatewayFastTradeVisuals {
public:
    virtual ~GatewayFastTradeVisuals() = default;
    virtual void apply_fast_trade_visuals(const TradeSessionId& session,
                                          const MonitorAccountKey& key,
                                          const std::vector<PositionRow>& positions,
                                          const std::vector<PendingOrderRow>& orders,
                                          bool orders_ok) = 0;
};

} // namespace morvane
