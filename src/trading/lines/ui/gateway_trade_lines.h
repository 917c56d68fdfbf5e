// The trade lines of a broker gateway session follow its stream at once: each update draws,
// moves and removes the lines of what changed and sends the charts it touched without waiting for
// the batched flush. A closed position whose report lags stays drawn a moment.
#pragma once

#include "trading/accounts/gateway_stream_fold.h"

#include <functional>

namespace morvane {

class ClassicLatency;
class LiveBook;
class TradeHolds;
class TradeLineSteps;
class TradeRaysManager;

class GatewayTradeLines final : public GatewayFastTradeVisuals {
public:
    struct Parts {
        TradeRaysManager& lines;
        TradeLineSteps& steps;
        TradeHolds& holds;
        ClassicLatency& latency;
        // The window's positions and pending orders, as the last applied update left them.
        const LiveBook& book;
    };
    explicit GatewayTradeLines(Parts parts) : _p(parts) {}

    // The automatic risk/reward boxes of the positions that an update leaves.
    void set_auto_rr(
        std::function<void(const MonitorAccountKey&, const std::vector<PositionRow>&)> apply) {
        _auto_rr = std::move(apply);
    }

    void apply_fast_trade_visuals(const TradeSessionId& session, const MonitorAccountKey& key,
                                  const std::vector<PositionRow>& positions,
                                  const std::vector<PendingOrderRow>& orders,
                                  bool orders_ok) override;

private:
    Parts _p;
    std::function<void(const MonitorAccountKey&, const std::vector<PositionRow>&)> _auto_rr;
};

} // namespace morvane
