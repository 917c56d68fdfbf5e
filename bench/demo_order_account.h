// Demo account 1001 as order entry sees it: always selected and connected, every symbol allowed.
#pragma once

#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/symbol_repository.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"
#include "trading/orders/order_entry.h"

#include <QTemporaryDir>

namespace morvane::test {

inline const TradeSessionId DEMO_SESSION = "demo:1001";
inline const SelectedTradeAccount DEMO_SELECTION =
    parse_selected_trade_account_state(MORVANE_DEMO_PREFIX + "1001");

// A fresh store in which demo account 1001 can carry any number of orders, and its engine, which
// quotes EURUSD at 1.085.
class DemoDesk {
public:
    explicit DemoDesk(const Clock& clock)
        : store(CandleStore::open(_folder.filePath("bench.sqlite"), clock, _secrets).value()) {
        store->symbols().seed_default_symbols().value();
        store->demo_accounts()
            .replace_demo_accounts_cache({Json{{"account_no", "1001"}, {"initial_margin", 1e7}}})
            .value();
        engine = std::make_shared<DemoEngine>(store->db_path(), clock);
        for (int i = 0; i < 2; ++i)
            engine->push_live_bar(":EURUSD", "M1", {.time = clock.now(), .close = 1.085});
    }

private:
    QTemporaryDir _folder;
    SecretProtector _secrets{SecretKey::generate()};

public:
    std::shared_ptr<CandleStore> store;
    std::shared_ptr<DemoEngine> engine;
};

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
