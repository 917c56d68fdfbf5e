/*
 * Checks the simulated market's bars and the ways of configuring it. The fixture builds a market
 * on a clock that stands still, and queries through bars() pass their own viewing instant, so a
 * test can look at one minute while it forms or days later. The later tests replace a symbol with
 * recorded bars, feed in files that must be refused, and parse the command-line options.
 */
#include "base/core/files.h"
#include "base/core/numbers.h"
#include "standin/market/recorded_minutes.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/recorded_bars.h"
#include "support/testing.h"

#include <QTemporaryDir>
#include <cmath>

namespace morvane::standin {
namespace {

constexpr BrokerSeconds NOW = FakeClock::DEFAULT_START;
// Twenty seconds into a minute, so the newest bar of every period is still forming.
constexpr BrokerMillis NOW_MS = NOW * 1000 + 20'000;

class StandInMarket : public testing::Test {
protected:
    const SymbolHistory& gold() const { return *market.find("XAUUSD"); }

    // Must stay declared before the market, which is constructed from it.
    FakeClock clock;
    Market market{clock, {}};
};

TEST_F(StandInMarket, EveryTimeframeIsTheAggregateOfItsMinutes) {
    for (const BrokerSeconds period :
         {BrokerSeconds{300}, 4 * SECONDS_PER_HOUR, SECONDS_PER_WEEK}) {
        // The newest of the three bars is unfinished. Its minutes are read at the same instant, so
        // both sides of the comparison stop at the same point.
        const auto bars = gold().bars({.period = period, .limit = 3}, NOW_MS);
        ASSERT_EQ(bars.size(), 3u);
        for (const BrokerBar& bar : bars) {
            const auto minutes =
                gold().bars({.from = bar.open_ts, .before = bar.open_ts + period}, NOW_MS);
            // The first minute gives the open and the last the close, while the extremes are taken
            // over all of them. The volume is added up below.
            BrokerBar sum{minutes.front().open_ts, minutes.front().open,
                          std::ranges::max(minutes, {}, &BrokerBar::high).high,
                          std::ranges::min(minutes, {}, &BrokerBar::low).low, minutes.back().close};
            for (const BrokerBar& minute : minutes)
                sum.volume += minute.volume;
            EXPECT_EQ(bar, sum);
        }
        // A cursor inside a bar does not cut it.
        EXPECT_EQ(
            gold().bars({.period = period, .before = bars[1].open_ts + 1, .limit = 1}, NOW_MS),
            std::vector{bars[1]});
    }
}

TEST_F(StandInMarket, AMinuteOnlyGrowsAndEndsAsHistoryHasIt) {
    // The cursor one second past NOW admits the minute that opens at NOW, and the limit picks it
    // alone. Only the viewing instant changes between calls.
    const auto minute_at = [&](BrokerMillis elapsed) {
        return gold().bars({.before = NOW + 1, .limit = 1}, NOW * 1000 + elapsed).at(0);
    };
    BrokerBar before = minute_at(0);
    int moves = 0;
    for (BrokerMillis elapsed = 250; elapsed < 60'000; elapsed += 250) {
        const BrokerBar bar = minute_at(elapsed);
        // Compared with the view a quarter of a second earlier, the open is fixed, the range may
        // only widen and the volume may not fall.
        ASSERT_TRUE(bar.open == before.open && bar.high >= before.high && bar.low <= before.low &&
                    bar.volume >= before.volume && bar.low <= bar.close && bar.close <= bar.high);
        moves += bar.close != before.close;
        before = bar;
    }
    // The loop takes 239 steps, from 250 to 59,750 ms, so the close has to change in more than
    // half of them.
    EXPECT_GT(moves, 120);
    // The view at 59.75 seconds must already equal the finished bar, as seen three days later.
    EXPECT_EQ(before, minute_at(3 * SECONDS_PER_DAY * 1000));
}

TEST_F(StandInMarket, EverySymbolMovesPlausiblyOnItsOwnGridWithoutJumps) {
    // A separately built market with the same clock and options must produce identical bars, so
    // history may not depend on the run.
    const Market second_run(clock, {});
    for (const SymbolHistory& symbol : market.symbols()) {
        SCOPED_TRACE(symbol.name());
        const Instrument& instrument = symbol.instrument();
        const SymbolHistory::Query query{.period = SECONDS_PER_DAY, .limit = 90};
        const auto days = symbol.bars(query, NOW_MS);
        EXPECT_EQ(days, second_run.find(symbol.name().c_str())->bars(query, NOW_MS));

        double squares = 0;
        for (std::size_t i = 1; i < days.size(); ++i) {
            ASSERT_EQ(days[i].open, days[i - 1].close);
            ASSERT_EQ(days[i].high, round_to(days[i].high, instrument.digits));
            // Each open equals the previous close, so the log of close over open is the whole move
            // of that day. Starting at index 1 leaves 89 moves out of 90 bars.
            squares += std::pow(std::log(days[i].close / days[i].open), 2);
        }
        // A log ratio within 0.6 lets the measured volatility lie between about 0.55 and 1.82
        // times the instrument's own figure.
        EXPECT_NEAR(std::log(std::sqrt(squares / 89) / instrument.daily_volatility), 0, 0.6);
        // With a daily volatility of 0.01, for example, the bound is 0.45 in log terms, so the
        // last close may be between about 0.64 and 1.57 times the typical price.
        EXPECT_NEAR(std::log(days.back().close / instrument.typical_price), 0,
                    45 * instrument.daily_volatility);
    }
}

TEST_F(StandInMarket, HistoryEndsSevenYearsBack) {
    // The query sets no limit, so a size of one means that just a single weekly bar opens before
    // the cut, 2,555 days back.
    const auto oldest = gold().bars(
        {.period = SECONDS_PER_WEEK, .before = NOW - 7 * 365 * SECONDS_PER_DAY}, NOW_MS);
    EXPECT_EQ(oldest.size(), 1u);
}

TEST_F(StandInMarket, ClosedWeekendsHaveNoBars) {
    const Market weekdays(clock, {.closed_weekends = true});
    // Weeks start on Sunday here. For NOW, a Wednesday, this is midnight at the start of the
    // Sunday before.
    const BrokerSeconds sunday = period_start(NOW, SECONDS_PER_WEEK);
    const SymbolHistory& symbol = *weekdays.find("EURUSD");

    // The cursor lies one second into Monday, so the two bars are Monday's first minute and the
    // last one before the weekend, which opens on Friday at 23:59.
    const auto across = symbol.bars({.before = sunday + SECONDS_PER_DAY + 1, .limit = 2}, NOW_MS);
    EXPECT_EQ(across[0].open_ts, sunday - SECONDS_PER_DAY - SECONDS_PER_MINUTE);
    EXPECT_EQ(across[1].open_ts, sunday + SECONDS_PER_DAY);
    // The price may not leap over the closed days: at most 0.005, or 50 pips, separates the two.
    EXPECT_NEAR(across[1].open, across[0].close, 0.005);
    // Seen from within the closed weekend, the newest bar is still Friday's last minute.
    EXPECT_EQ(symbol.bars({.limit = 1}, sunday * 1000), std::vector{across[0]});
}

// One symbol shut for the weekend while another trades through it.
TEST_F(StandInMarket, OneSymbolCanCloseForTheWeekendAlone) {
    // The fixture's market already exists at this point, so the change must show in queries made
    // afterwards.
    market.close_weekends("XAUUSD");
    const BrokerSeconds saturday = period_start(NOW, SECONDS_PER_WEEK) - SECONDS_PER_DAY;
    const SymbolHistory::Query weekend{.from = saturday, .before = saturday + 2 * SECONDS_PER_DAY};
    EXPECT_TRUE(gold().bars(weekend, NOW_MS).empty());
    // Two full days of 1440 minutes, so the other symbol has no gap at all.
    EXPECT_EQ(market.find("BTCUSD")->bars(weekend, NOW_MS).size(), 2u * 1440);
    // Trading must run up to the last minute of Friday, which shows that nothing before Saturday
    // was cut away.
    const auto friday = gold().bars({.before = saturday, .limit = 1}, NOW_MS);
    ASSERT_EQ(friday.size(), 1u);
    EXPECT_EQ(friday[0].open_ts, saturday - SECONDS_PER_MINUTE);
}

TEST_F(StandInMarket, ARecordingTakesTheSymbolsPlace) {
    const QString file = recorded_bars_file("EURUSD_M1.csv");
    if (file.isEmpty())
        GTEST_SKIP() << "no recorded bars";
    // The symbol's name is free to choose, since the bars come from the file given with it.
    StandIn standin({.recorded_bars = {{"FIBER", file}}}, &clock);
    ASSERT_TRUE(succeeded(standin.start()));

    EXPECT_EQ(standin.market().find("FIBER")->instrument().digits, 5);
    // Asking for 5000 hours is more than the recording holds, so the answer is all of it. The
    // count of 1215 belongs to this particular file.
    const Bars hours = standin.market().newest_bars("FIBER", "H1", 5000);
    ASSERT_EQ(hours.size(), 1215u);
    // The broker's own hourly bars are an independent check on the hours built from its minutes.
    // They are matched by open time, as the two files need not start together. If the hourly file
    // is missing the list is empty, and the test fails at the search.
    const std::vector<RecordedBar> brokers = read_recorded_bars("EURUSD_H1.csv");
    const auto same =
        std::ranges::find(brokers, hours[600].broker_open_ts, &RecordedBar::broker_time);
    ASSERT_NE(same, brokers.end());
    EXPECT_EQ(std::tuple(hours[600].open, hours[600].high, hours[600].low, hours[600].volume),
              std::tuple(same->open, same->high, same->low, same->volume));
}

TEST(StandInRecording, ABadFileIsRefusedWithItsLine) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("bars.csv");
    const QByteArray good = "2016.05.27,09:54,1.1,1.3,1.0,1.2,35\r\n";
    // In turn: an empty file, a time that repeats (times must strictly increase), a line cut off
    // after the low, a thirteenth month, and a high of 1.0 below a low of 1.3. The line numbers in
    // the complaints count from 1.
    const std::pair<QByteArray, const char*> cases[] = {
        {"", "holds no bars"},
        {good + good, "line 2: out of order"},
        {good + "2016.05.27,09:55,1.1,1.3,1.0", "line 2: not a"},
        {"2016.13.27,09:54,1.1,1.3,1.0,1.2,35", "line 1: not a"},
        {"2016.05.27,09:54,1.1,1.0,1.3,1.2,35", "line 1: not a"},
    };
    for (const auto& [content, complaint] : cases) {
        ASSERT_TRUE(succeeded(write_file(path, content)));
        const auto minutes = read_minutes_file(path);
        ASSERT_FALSE(minutes);
        EXPECT_THAT(minutes.error().message.toStdString(), testing::HasSubstr(complaint));
    }
    // A recording that cannot be found makes the start fail.
    EXPECT_FALSE(StandIn({.recorded_bars = {{"X", folder.filePath("missing")}}}).start());
}

TEST(StandInOptions, TheMarketIsSetFromTheCommandLine) {
    // The value splits at the first equals sign, so the path keeps its own, and the symbol is put
    // in upper case: "eurusd=a=b.csv" becomes EURUSD with "a=b.csv".
    const auto options = parse_options({"standin", "--broker-offset", "-300", "--closed-weekends",
                                        "--bars", "eurusd=a=b.csv", "--bars", "X=c.csv"});
    ASSERT_TRUE(succeeded(options));
    EXPECT_EQ(options->market.broker_offset_minutes, -300);
    EXPECT_TRUE(options->market.closed_weekends);
    EXPECT_EQ(options->recorded_bars,
              (std::map<QString, QString>{{"EURUSD", "a=b.csv"}, {"X", "c.csv"}}));

    // Refused are an offset that is not a whole number, one of 900 minutes (fifteen hours), and a
    // recording without a path.
    for (const char* bad : {"--broker-offset=2.5", "--broker-offset=900", "--bars=EURUSD"})
        EXPECT_FALSE(parse_options({"standin", bad})) << bad;
}

} // namespace
} // namespace morvane::standin
