// The window's side of the gateway check: account 7 selected, and its connection, which is taken
// only under the generation that the check read.
#pragma once

#include "trading/accounts/gateway_command_host.h"

#include <functional>
#include <vector>

namespace morvane {

class CheckWindow final : public GatewayCommandHost {
public:
    GatewayCommandView view() const override { return shown; }
    bool adopt_connection(const TradeConnectionContext& connection,
                          std::int64_t generation) override {
        if (generation != shown.generation)
            return false;
        shown.current = connection;
        if (adopted)
            adopted(connection);
        return true;
    }
    void clear_connection() override { shown.current = {}; }
    void show_reconnected(const GatewayReconnected& reconnected) override {
        reconnects.push_back(reconnected);
    }

    GatewayCommandView shown{.broker_selected = true, .selected_account_id = 7};
    std::function<void(const TradeConnectionContext&)> adopted;
    std::vector<GatewayReconnected> reconnects;
};

} // namespace morvane
