#include "data/market/bar_json.h"
#include "data/market/history_container.h"
#include "support/testing.h"

namespace morvane {
namespace {

Json parsed(const char* text) {
    return parse_json(text).value();
}

TEST(Bars, SortByBrokerTimeAndTheLaterOfTwinsWins) {
    const Bars bars = sorted_unique_bars({
        {.time = 10, .broker_open_ts = 300, .close = 1},
        {.time = 200, .close = 2},
        {.close = 3},
        {.time = 20, .broker_open_ts = 300, .close = 4},
    });
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].close, 2);
    EXPECT_EQ(bars[1].close, 4);
}

TEST(BarJson, RowsKeepPricesExactlyAndSkipWhatIsMalformed) {
    const CandlePayload closed{60, 7260, 0.1 + 0.2, 1.23457, 1e-8, 1.1, 5, true, "test", 60};
    CandlePayload forming = closed;
    forming.confirmed = false;
    Json rows = bars_to_rows({closed, forming});
    for (const char* bad :
         {"7", "[60,0,1,1,1]", "[0,0,1,1,1,1,0]", "[60,0,1,null,1,1,0]", "[9e18,0,1,1,1,1,0]"})
        rows.push_back(parsed(bad));

    EXPECT_EQ(bars_from_rows(parse_json(json_bytes(rows)).value(), "test"),
              (Bars{closed, forming}));
    EXPECT_TRUE(bars_from_rows(parsed(R"({"a":[60,0,1,1,1,1,0]})")).empty());
}

TEST(BarJson, EpochValuesAreToldApartBySize) {
    constexpr EpochMillis NEW_YEAR = 1'704'067'200'000;
    const std::pair<const char*, EpochMillis> cases[] = {
        {"1704067200", NEW_YEAR},
        {R"(" 1704067200000 ")", NEW_YEAR},
        {"1704067200000000", NEW_YEAR},
        {R"("2024-01-01T03:30:00+03:30")", NEW_YEAR},
        {R"("2024-01-01 00:00:00")", NEW_YEAR},
        {"10000000000", 10'000'000'000'000},
        {"true", 0},
        {"-5", 0},
        {"1e300", 0},
        {R"("soon")", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(coerce_epoch_milliseconds(parsed(text)), expected) << text;
}

TEST(HistoryContainer, OnlyAnIntactContainerOfTheRightKindDecodes) {
    const Json body = parsed(R"({"source": "test", "bars": [[60, 0, 1.0, 2.0, 0.5, 1.5, 3.0]]})");
    const QByteArray bytes = encode_container(ContainerKind::day, body);
    EXPECT_EQ(decode_container(ContainerKind::day, bytes), body);
    EXPECT_EQ(decode_container(ContainerKind::bootstrap,
                               encode_container(ContainerKind::bootstrap, body)),
              body);

    EXPECT_FALSE(decode_container(ContainerKind::bootstrap, bytes));
    EXPECT_FALSE(decode_container(ContainerKind::day, bytes + 'x'));
    EXPECT_FALSE(decode_container(ContainerKind::day, encode_container(ContainerKind::day, 5)));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        EXPECT_FALSE(decode_container(ContainerKind::day, bytes.left(i))) << "cut at " << i;
        QByteArray altered = bytes;
        altered[i] = static_cast<char>(~altered[i]);
        EXPECT_FALSE(decode_container(ContainerKind::day, altered)) << "altered at " << i;
    }
}

TEST(HistoryContainer, InflatingStopsAtTheLimit) {
    const Json body = {{"padding", std::string(1'000'000, 'x')}};
    const QByteArray bytes = encode_container(ContainerKind::day, body);
    EXPECT_TRUE(decode_container(ContainerKind::day, bytes));
    EXPECT_FALSE(decode_container(ContainerKind::day, bytes, 100'000));
}

} // namespace
} // namespace morvane
