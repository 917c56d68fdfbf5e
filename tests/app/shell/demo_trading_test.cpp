// The demo engine inside the whole program, priced only by what the charts push.
#include "data/storage/database.h"
#include "support/workstation_fixture.h"
#include "trading/demo/demo_engine.h"

#include <cmath>

namespace morvane {
namespace {

const TradeSessionId SESSION = "demo:1001";

class DemoTrading : public WorkstationTest {
protected:
    DemoEngine& engine() { return *app().demo_engine; }

    // Stored prices open nothing, so this succeeds only once live bars have reached the engine.
    std::optional<OrderResult> buy_gold() {
        Result<OrderResult> opened = fail("not tried");
        const bool is_open = eventually(
            [&] {
                opened = engine().order_create(SESSION, {"XAUUSD", OrderKind::Buy, 0.1});
                return opened.has_value();
            },
            200ms);
        EXPECT_TRUE(is_open) << opened.error().message.toStdString();
        return is_open ? std::optional(*opened) : std::nullopt;
    }

    // Read from the table, because asking the engine would itself bring the account up to date.
    std::int64_t open_positions() {
        const auto count = store->database().read([](Sql& sql) {
            return sql.scalar("SELECT count(*) FROM demo_positions WHERE closed = 0").value();
        });
        return count.value();
    }
};

TEST_F(DemoTrading, TheChartsLiveBarsOpenAPositionAndCloseItAtItsLevel) {
    launch();
    const auto opened = buy_gold();
    ASSERT_TRUE(opened);

    const auto levels = engine().position_modify(
        SESSION, {opened->position, {}, opened->price - 0.05, opened->price + 0.05});
    ASSERT_TRUE(succeeded(levels));
    ASSERT_TRUE(eventually([&] { return open_positions() == 0; }, 500ms));
    EXPECT_TRUE(eventually([&] {
        return std::abs(engine().quote(SESSION, "XAUUSD")->bid - panel(0).last_price()->price) <
               1e-6;
    }));

    const ClosedTradeRow trade = engine().history_summary(SESSION).value().at(0);
    EXPECT_THAT(trade.close_reason, testing::AnyOf(DealReason::StopLoss, DealReason::TakeProfit));
    EXPECT_NEAR(trade.profit, trade.close_reason == DealReason::StopLoss ? -0.5 : 0.5, 1e-6);
}

} // namespace
} // namespace morvane
