// Demo account 1001 as order entry sees it: always selected and connected, every symbol allowed.
#pragma once

#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"
#include "trading/orders/order_entry.h"

namespace morvane::test {

inline const TradeSessionId DEMO_SESSION = "demo:1001";
inline const SelectedTradeAccount DEMO_SELECTION =
    parse_selected_trade_account_state(MORVANE_DEMO_PREFIX + "1001");

class DemoOrderAccount final : public OrderAccountSource {
public:
    DemoOrderAccount(std::shared_ptr<DemoEngine> engine, const Clock& clock)
        : _client(std::move(engine), TradeTransport(make_detached_gateway()), clock) {}

    SelectedTradeAccount selection() const override { return DEMO_SELECTION; }
    TradeConnectionContext connection() const override {
        return {DEMO_LOCAL_HOST, DEMO_LOCAL_PORT, DEMO_SESSION};
    }
    QString symbol_refusal(const QString&) const override { return {}; }
    AccountTrading trading() const override {
        return {_client, AccountSnapshot{.selection = DEMO_SELECTION, .connection = connection()}};
    }
    std::optional<TradeAccountInfo> polled_account_info() const override { return {}; }
    int live_trade_price_digits(const QString&) const override { return 5; }

private:
    TradeClient _client;
};

} // namespace morvane::test
