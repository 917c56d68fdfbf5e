// The broker's clock in the closed trades of a broker account.
#include "trading/history/history_broker_clock.h"

#include "support/fake_time.h"
#include "support/json_literal.h"
#include "trading/accounts/broker_time.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The longer form of the account key, used for the monitor key, for remember() and for enrich();
// the selected account key below stays "broker:12".
const QString BROKER_KEY = "trade-account:broker:12";

// The open time has 250 ms over a whole second, to show that the shift keeps the fraction while
// the text leaves it out.
std::vector<HistoryRow> one_trade() {
    return {{.trade = {.position = 5,
                       .open_time_msc = 1'700'007'200'250,
                       .close_time_msc = 1'700'010'800'000}}};
}

TEST(HistoryBrokerClock, ABrokerAccountsTradesAreInUtcWithTheBrokersReadingBeside) {
    FakeClock clock;
    BrokerTime time(clock);
    // Built before the scope and offset are set, so it has to consult the BrokerTime at each
    // enrich() call.
    BrokerHistoryClock history_clock(time);

    time.set_scope({.broker_selected = true,
                    .selected_account_key = "broker:12",
                    .monitor_key = BROKER_KEY,
                    .display_zone = "utc"});
    // Until the offset is known the times stay as the broker gave them.
    std::vector<HistoryRow> rows = one_trade();
    history_clock.enrich(rows, BROKER_KEY);
    EXPECT_EQ(rows[0].trade.open_time_msc, 1'700'007'200'250);
    EXPECT_TRUE(rows[0].open_time_broker_text.isEmpty());

    time.remember(json_literal("{'broker_utc_offset_sec': 7200}"), BROKER_KEY);
    // The same rows go in again, which works because the first call left their times as they were.
    history_clock.enrich(rows, BROKER_KEY);
    // 7200 s is 7'200'000 ms, taken from 1'700'007'200'250.
    EXPECT_EQ(rows[0].trade.open_time_msc, 1'700'000'000'250);
    EXPECT_EQ(rows[0].trade.close_time_msc, 1'700'003'600'000);
    EXPECT_EQ(rows[0].open_time_broker_text, "2023-11-15 00:13:20");
    EXPECT_EQ(rows[0].close_time_broker_text, "2023-11-15 01:13:20");

    // Another account's rows are left alone.
    time.set_scope({.monitor_key = "trade-account:morvane:demo:1001"});
    std::vector<HistoryRow> demo = one_trade();
    // The offset of 7200 s was remembered earlier, yet it must not shift a demo account's rows.
    history_clock.enrich(demo, "trade-account:morvane:demo:1001");
    EXPECT_EQ(demo[0].trade.open_time_msc, 1'700'007'200'250);
    EXPECT_TRUE(demo[0].close_time_broker_text.isEmpty());
}

} // namespace
} // namespace morvane
