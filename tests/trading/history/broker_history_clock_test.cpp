// A broker account's closed trades on the broker's clock.
#include "support/fake_time.h"
#include "support/testing.h"
#include "trading/accounts/broker_time.h"
#include "trading/history/broker_history_clock.h"

namespace morvane {
namespace {

TEST(BrokerHistoryClock, BrokerTimesBecomeUtcWithTheBrokersReadingBeside) {
    FakeClock clock;
    BrokerTime time{clock};
    time.set_scope({.broker_selected = true,
                    .selected_account_key = "broker:12",
                    .monitor_key = "broker:12",
                    .connection = {.host = "broker-gateway",
                                   .port = 443,
                                   .session = "broker-gateway:s1",
                                   .account_id = 12},
                    .display_zone = "utc"});
    BrokerHistoryClock history_clock(time);
    const auto rows = [] {
        return std::vector<HistoryRow>{{.trade = {.position = 1,
                                                  .open_time_msc = 1'700'007'200'000,
                                                  .close_time_msc = 1'700'010'800'500}}};
    };

    // Until the offset is known the times stay, with no broker text.
    std::vector<HistoryRow> unplaced = rows();
    history_clock.enrich(unplaced, "broker:12");
    EXPECT_EQ(unplaced[0].trade.open_time_msc, 1'700'007'200'000);
    EXPECT_TRUE(unplaced[0].open_time_broker_text.isEmpty());

    time.remember(Json{{"broker_utc_offset_sec", 7200}}, "broker:12");
    std::vector<HistoryRow> placed = rows();
    history_clock.enrich(placed, "broker:12");
    EXPECT_EQ(placed[0].trade.open_time_msc, 1'700'000'000'000);
    EXPECT_EQ(placed[0].trade.close_time_msc, 1'700'003'600'500);
    EXPECT_EQ(placed[0].open_time_broker_text, "2023-11-15 00:13:20");
    EXPECT_EQ(placed[0].close_time_broker_text, "2023-11-15 01:13:20");

    // Another account's rows pass unchanged.
    std::vector<HistoryRow> demo = rows();
    history_clock.enrich(demo, "demo:1001");
    EXPECT_EQ(demo[0].trade.open_time_msc, 1'700'007'200'000);
    EXPECT_TRUE(demo[0].close_time_broker_text.isEmpty());
}

} // namespace
} // namespace morvane
