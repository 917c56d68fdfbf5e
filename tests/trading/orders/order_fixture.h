// A funded demo account on a real store and engine, with order entry attached to fakes of the
// account selection, the charts and the trade lines.
#pragma once

#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "data/market/candle_payload.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/demo/demo_engine.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/order_entry.h"

#include <map>

namespace morvane {

class DemoAccount final : public OrderAccountSource {
public:
    DemoAccount(std::shared_ptr<DemoEngine> engine, const Clock& clock);

    SelectedTradeAccount selection() const override { return _selection; }
    TradeConnectionContext connection() const override { return connected; }
    QString symbol_refusal(const QString&) const override { return {}; }
    AccountTrading trading() const override;
    std::optional<TradeAccountInfo> polled_account_info() const override { return {}; }
    int live_trade_price_digits(const QString&) const override { return 5; }

    TradeConnectionContext connected;

private:
    SelectedTradeAccount _selection;
    TradeClient _client;
};

class Charts final : public OrderCharts {
public:
    std::optional<QString> symbol(int chart_id) const override;
    double last_price(int chart_id) const override;
    void clear_parallel_draft(int chart_id) override { cleared.push_back(chart_id); }

    std::map<int, QString> symbols;
    std::map<int, double> prices;
    std::vector<int> cleared;
};

class FollowUp final : public OrderFollowUp {
public:
    void position_opened(const OpenedPosition& position) override { opened.push_back(position); }
    void pending_order_placed(const PendingOrderState& state, bool) override {
        placed.push_back(state);
    }
    void kick_sync_burst() override { ++bursts; }

    std::vector<OpenedPosition> opened;
    std::vector<PendingOrderState> placed;
    int bursts = 0;
};

class OrderFixture : public testing::Test {
protected:
    static inline const TradeSessionId SESSION = "demo:1001";

    OrderFixture();

    // Pushes the running minute twice, so that the symbol can be traded at `price`.
    void quote(const QString& symbol, double price);
    void push(const QString& symbol, double low, double high, double close);
    void store_settings(const QString& json);
    // Runs posted turns and worker answers until nothing is left.
    void settle();

    std::vector<PositionRow> positions() { return engine->positions(SESSION).value(); }
    std::vector<PendingOrderRow> orders() { return engine->pending_orders(SESSION).value(); }
    const ToastRequest& last_toast() const { return toasts.back(); }
    QString last_message() const { return toasts.empty() ? QString() : toasts.back().message; }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    std::shared_ptr<DemoEngine> engine = std::make_shared<DemoEngine>(store->db_path(), clock);
    Workers workers;
    StatusMessages status{clock};
    LocalTradeMath local_math{store->symbols(), engine};
    DemoAccount account{engine, clock};
    Charts charts;
    FollowUp follow_up;
    std::vector<Millis> pauses;
    OrderEntry entry{{.clock = clock,
                      .scheduler = scheduler,
                      .workers = workers,
                      .status = status,
                      .state = store->state(),
                      .local_math = local_math,
                      .gates = {},
                      .sleep = [this](Millis pause) { pauses.push_back(pause); }}};
    std::vector<ToastRequest> toasts;
};

} // namespace morvane
