// A broker account's closed trades on the broker's clock.
#include "support/fake_time.h"
#include "support/testing.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_texts.h"
#include "trading/history/broker_history_clock.h"

#include <limits>

namespace morvane {
namespace {

// Follows one trade through three states: offset unknown, offset known, and rows of an account
// other than the broker's. In each, the numeric time and the broker text are checked together,
// since a shifted time without its text, or a text beside an unshifted time, would mislead.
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
    // Builds new rows for each stage, because enrich() rewrites the vector it is given and an
    // already shifted time would spoil the next check.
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

    // The offset is in seconds, the row times in milliseconds: 7200 s is 7'200'000 ms, so
    // 1'700'007'200'000 becomes 1'700'000'000'000.
    time.remember(Json{{"broker_utc_offset_sec", 7200}}, "broker:12");
    std::vector<HistoryRow> placed = rows();
    history_clock.enrich(placed, "broker:12");
    EXPECT_EQ(placed[0].trade.open_time_msc, 1'700'000'000'000);
    EXPECT_EQ(placed[0].trade.close_time_msc, 1'700'003'600'500);
    // The text keeps the broker's own reading, two hours ahead of the UTC time 22:13:20 on 14
    // November. The close time's 500 ms stay in the number but do not show in the text.
    EXPECT_EQ(placed[0].open_time_broker_text, "2023-11-15 00:13:20");
    EXPECT_EQ(placed[0].close_time_broker_text, "2023-11-15 01:13:20");

    // Another account's rows pass unchanged.
    std::vector<HistoryRow> demo = rows();
    history_clock.enrich(demo, "demo:1001");
    EXPECT_EQ(demo[0].trade.open_time_msc, 1'700'007'200'000);
    EXPECT_TRUE(demo[0].close_time_broker_text.isEmpty());
}

// The clock is read once for all the rows; each time must come out as the row-by-row placing of the
// broker's clock gives it, at the edges too.
TEST(BrokerHistoryClock, EveryTimeIsPlacedAsARowOfItsOwnWouldBe) {
    FakeClock clock;
    // The times ending in 499 and 500 ms sit on either side of a half second, where rounding and
    // cutting off would differ. Zero, a negative time and the largest 64-bit value test the ends.
    const std::int64_t times[] = {1'700'007'200'000,
                                  1'700'007'200'500,
                                  1'700'007'200'499,
                                  9'999'999'999,
                                  5'000,
                                  1,
                                  0,
                                  -1'000,
                                  std::numeric_limits<std::int64_t>::max()};
    // 1'700'007'200 equals the first time in seconds, so subtracting it leaves zero, and
    // 1'800'000'000 would take that time below zero. The smallest 64-bit value overflows if
    // multiplied by 1000, and 1e30 fits no 64-bit integer.
    const Json offsets[] = {7200,          -3600,         0,
                            1'700'007'200, 1'800'000'000, std::numeric_limits<std::int64_t>::min(),
                            1e30};
    for (const Json& offset : offsets) {
        // A new BrokerTime for each offset keeps the previous one from being remembered into this
        // round.
        BrokerTime time{clock};
        time.set_scope({.broker_selected = true,
                        .selected_account_key = "broker:12",
                        .monitor_key = "broker:12",
                        .display_zone = "utc"});
        time.remember(Json{{"broker_utc_offset_sec", offset}}, "broker:12");
        std::vector<HistoryRow> rows;
        for (const std::int64_t at : times)
            rows.push_back({.trade = {.position = 1, .open_time_msc = at, .close_time_msc = at}});
        BrokerHistoryClock(time).enrich(rows, "broker:12");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The reference result: the same time placed alone, as a JSON row. Where it yields no
            // integer time, the row must keep its input; where it yields no raw broker time, the
            // text must be empty.
            const Json one =
                time.enrich_time_fields_for_row(Json{{"time_msc", times[i]}}, "broker:12", "time");
            const auto raw = as_number(field(one, "time_broker_raw"));
            SCOPED_TRACE(testing::Message() << "offset " << offset.dump() << ", time " << times[i]);
            EXPECT_EQ(rows[i].trade.open_time_msc,
                      as_integer(field(one, "time_msc")).value_or(times[i]));
            EXPECT_EQ(rows[i].trade.close_time_msc, rows[i].trade.open_time_msc);
            EXPECT_EQ(rows[i].open_time_broker_text,
                      raw ? format_broker_raw_time_text(*raw) : QString());
        }
    }
}

} // namespace
} // namespace morvane
