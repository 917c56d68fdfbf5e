/*
 * Checks when pending orders fill and when stops and take-profits close positions, and at which
 * price and time. Prices reach the engine in two ways: as live bars that are pushed, or as rows in
 * the candles table that the engine takes in on a later query such as `positions()`. The fake
 * clock is moved between steps because a bar counts only for what it did after an order was placed
 * or a level was moved. A `restart()` in between leaves the engine only what is stored.
 */
#include "demo_fixture.h"
#include "support/held_database.h"
#include "trading/demo/market_tables.h"

#include <cmath>

namespace morvane {
namespace {

using enum OrderKind;
using DemoFills = DemoFixture;

TEST_F(DemoFills, AGapFillsAndClosesAtTheOrdersOwnPrices) {
    const struct {
        OrderKind kind;
        double price, sl, short_of_it, beyond_it;
    } cases[] = {
        {BuyLimit, 1.09, 1.08, 1.09001, 1.085},
        {SellStop, 1.09, 1.12, 1.09001, 1.085},
        {SellLimit, 1.11, 1.12, 1.10999, 1.115},
        {BuyStop, 1.11, 1.08, 1.10999, 1.115},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(order_kind_name(c.kind).toStdString());
        quote(1.1);
        const Ticket order = place(c.kind, c.price, c.sl);
        // A buy limit at 1.09 still waits at 1.09001; the jump to 1.085 then fills it at 1.09, not
        // at the price that arrived.
        quote(c.short_of_it);
        EXPECT_TRUE(positions().empty());

        clock.advance(20s);
        quote(c.beyond_it);
        const PositionRow position = positions().at(0);
        EXPECT_EQ(position.price_open, c.price);
        EXPECT_EQ(position.side, side_of(c.kind));
        EXPECT_EQ(position.order, order);
        EXPECT_EQ(position.time_msc, clock.now_ms());
        EXPECT_TRUE(orders().empty());

        clock.advance(5s);
        // A stop below the entry means a buy, which needs the fall to 1.0; a sell needs the rise
        // to 1.2. Both jump past the stop, yet the deal must carry the stop's price. The close
        // also leaves no position behind for the next case.
        quote(c.sl < c.price ? 1.0 : 1.2);
        EXPECT_EQ(deals().back().price, c.sl);
        EXPECT_EQ(deals().back().reason, DealReason::StopLoss);
        EXPECT_EQ(deals().back().time_msc, clock.now_ms());
    }
}

// The charts push from the GUI thread, which must not wait while another thread writes to the
// database; what the push fills is there for the next operation all the same.
TEST_F(DemoFills, APushThatFillsDoesNotWaitForTheDatabase) {
    quote(1.1);
    const Ticket order = place(BuyLimit, 1.09, 1.08);
    clock.advance(20s);
    HeldDatabase held(*store);
    // The low of 1.085 reaches the order at 1.09 but not its stop at 1.08, so exactly one open
    // position must remain.
    push(1.085, 1.1, 1.095);
    EXPECT_TRUE(held.release());

    const auto filled = positions();
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].order, order);
    EXPECT_EQ(filled[0].price_open, 1.09);
    EXPECT_EQ(filled[0].time_msc, clock.now_ms());
    EXPECT_TRUE(orders().empty());
}

TEST_F(DemoFills, OnlyWhatABarDidAfterTheOrderWasPlacedFillsIt) {
    clock.advance(30s);
    quote(1.1);
    push(1.099, 1.106, 1.1);
    place(SellLimit, 1.105);

    clock.advance(5s);
    // The high of 1.106 was already reached before the sell limit at 1.105 existed, so a fresh
    // time stamp on the same high must not fill it.
    CandlePayload stamped = bar(minute(), 1.099, 1.106, 1.101);
    stamped.time_msc = clock.now_ms();
    engine->push_live_bar(":EURUSD", "M1", stamped);
    EXPECT_EQ(orders().size(), 1u);

    clock.advance(1s);
    stamped.time_msc = clock.now_ms();
    // A high above 1.106 can only have been made after the order, so now the range fills it
    // although the close stays at 1.101.
    stamped.high = 1.1061;
    engine->push_live_bar(":EURUSD", "M1", stamped);
    EXPECT_EQ(positions().size(), 1u);
}

TEST_F(DemoFills, ALaterBarsRangeCountsWhileTheClocksAgree) {
    quote(1.1);
    place(SellLimit, 1.105);
    const EpochSeconds next = minute() + 60;
    // The bar pushed next began at least 301 seconds before the clock's time, so its high of 1.106
    // does not count. The same range in the clock's own minute fills the order at 1.105; the close
    // of 1.1 could do it in neither case.
    clock.advance(60s + 301s);
    engine->push_live_bar(":EURUSD", "M1", bar(next, 1.099, 1.106, 1.1));
    EXPECT_EQ(orders().size(), 1u);
    push(1.099, 1.106, 1.1);
    EXPECT_EQ(positions().size(), 1u);
}

TEST_F(DemoFills, QuotesFollowAChangeOfTimeframeButNeverGoBack) {
    const EpochSeconds hour = minute();
    const auto price_after = [&](const char* timeframe, EpochSeconds time, double price) {
        engine->push_live_bar(":EURUSD", timeframe, bar(time, price, price, price));
        return engine->quote(SESSION, "EURUSD").value().bid;
    };
    clock.advance(30min);
    EXPECT_EQ(price_after("M1", minute(), 1.1), 1.1);
    EXPECT_EQ(price_after("M1", minute() - 60, 1.2), 1.1);
    // This hour ended half an hour before the present, so it is as stale as the older minute
    // above.
    EXPECT_EQ(price_after("H1", hour - 3600, 1.3), 1.1);
    EXPECT_EQ(price_after("M5", minute(), std::nan("")), 1.1);
    EXPECT_EQ(refusal(engine->order_create(SESSION, {"EURUSD", Buy, 1})),
              "Live market data is not active for EURUSD");
    // The hour began 30 minutes before the last M1 bar but is still running, so its price is
    // current and replaces 1.1.
    EXPECT_EQ(price_after("H1", hour, 1.4), 1.4);
}

TEST_F(DemoFills, StoredBarsCatchUpWhatHappenedWhileTheProgramWasClosed) {
    const EpochSeconds start = minute();
    clock.advance(30s);
    quote(1.1);
    place(BuyLimit, 1.09, 1.08);
    restart();
    clock.advance(1h);
    // The hour bar reaches both the entry and the stop, but it began before the order, so the
    // minute bars must decide.
    store_bars({bar(start, 1.0, 1.2, 1.1)}, ":EURUSD", "H1");
    store_bars({
        bar(start, 1.085, 1.1, 1.1),         // Its low may be from before the order.
        bar(start + 60, 1.095, 1.1, 1.095),  //
        bar(start + 120, 1.075, 1.1, 1.091), // Fills; its low may be from before the fill.
        bar(start + 180, 1.079, 1.1, 1.09),
    });

    const std::vector<DealRow> history = deals();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].time_msc, (start + 120) * 1000);
    EXPECT_EQ(history[1].time_msc, (start + 180) * 1000);
    EXPECT_EQ(history[1].price, 1.08);
    // A volume of 1 that goes from 1.09 to 1.08 loses 0.01 * 100,000 = 1000.
    EXPECT_EQ(account().balance, STARTING_BALANCE - 1000);
}

TEST_F(DemoFills, StoredBarsAreReadUnderTheirOwnSymbolOnly) {
    const EpochSeconds start = minute();
    // An underscore taken as an SQL wildcard would let in EURXUSD, and a loose ending would let in
    // EUR_USDX. The prefix and the small letters of `fx:eur_usd` must not keep it out.
    store_bars({bar(start, 1.0, 1.2, 1.1)}, ":EURXUSD");
    store_bars({bar(start + 60, 1.0, 1.2, 1.1)}, "fx:eur_usd");
    store_bars({bar(start + 120, 1.0, 1.2, 1.1)}, ":EUR_USDX");

    const std::vector<demo::Tick> bars = demo::stored_bars_after(*store, "EUR_USD", 0);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].bar_start, (start + 60) * 1000);
}

TEST_F(DemoFills, ABarStoredHalfWayDoesNotFillALaterOrderByItsOldClose) {
    const EpochSeconds hour = minute();
    store_bars({bar(hour, 1.085, 1.1, 1.088)}, ":EURUSD", "H1");
    execute("UPDATE candles SET confirmed = 0");
    clock.advance(40min);
    quote(1.1);
    place(BuyLimit, 1.09);
    EXPECT_TRUE(positions().empty());

    clock.advance(20min);
    // The finished bar's close of 1.088 now comes after the order, so it fills the limit at 1.09,
    // which the same close could not do while the bar was half done.
    execute("UPDATE candles SET confirmed = 1");
    EXPECT_EQ(positions().size(), 1u);
}

TEST_F(DemoFills, AMovedLevelCountsFromTheNextStoredBar) {
    const EpochSeconds start = minute();
    quote(1.1);
    const Ticket ticket = buy(1, 1.09);
    clock.advance(2min + 30s); // No push arrives meanwhile.
    ASSERT_TRUE(succeeded(engine->position_modify(SESSION, {ticket, {}, 1.098})));
    restart();

    // Both lows are below the new stop of 1.098, but both bars began before the move at 150
    // seconds.
    store_bars({bar(start + 60, 1.097, 1.1, 1.1), bar(start + 120, 1.097, 1.1, 1.1)});
    EXPECT_EQ(positions().size(), 1u);
    store_bars({bar(start + 180, 1.097, 1.1, 1.1)});
    EXPECT_TRUE(positions().empty());
}

// A level counts from its own move, which only the position's record of level changes tells once
// another level has moved after it; after a start each position is read again with its own.
TEST_F(DemoFills, AfterAStartEachPositionsLevelsCountFromTheirOwnMoves) {
    const EpochSeconds start = minute();
    quote(1.1);
    const Ticket stop_moved_last = buy(1, 1.09);
    const Ticket stop_moved_first = buy(1, 1.09, 1.2);
    clock.advance(50s);
    ASSERT_TRUE(succeeded(engine->position_modify(SESSION, {stop_moved_first, {}, 1.098, 1.2})));
    clock.advance(40s);
    ASSERT_TRUE(succeeded(engine->position_modify(SESSION, {stop_moved_first, {}, 1.098, 1.19})));
    clock.advance(1min);
    ASSERT_TRUE(succeeded(engine->position_modify(SESSION, {stop_moved_last, {}, 1.098})));
    restart();

    // This bar began after the first move of the stop, and ends after both moves.
    store_bars({bar(start + 60, 1.097, 1.1, 1.1)});
    // The bar at 60 seconds follows the stop's move at 50, so it closes `stop_moved_first`, even
    // though that position's take-profit moved at 90. The other stop moves only at 150, which
    // rules out the bars at 60 and 120 for it.
    ASSERT_EQ(positions().size(), 1u);
    EXPECT_EQ(positions()[0].ticket, stop_moved_last);
    store_bars({bar(start + 120, 1.097, 1.1, 1.1)});
    EXPECT_EQ(positions().size(), 1u);
    store_bars({bar(start + 180, 1.097, 1.1, 1.1)});
    EXPECT_TRUE(positions().empty());
}

TEST_F(DemoFills, StoredBarsCloseEitherSideAtEitherLevel) {
    const struct {
        OrderKind kind;
        double sl, tp, low, high; // The range of the bar after the opening one.
        std::optional<DealReason> reason;
    } cases[] = {
        {Buy, 1.095, 1.105, 1.0995, 1.10501, DealReason::TakeProfit},
        {Buy, 1.095, 1.105, 1.09499, 1.1001, DealReason::StopLoss},
        {Sell, 1.105, 1.095, 1.0995, 1.10501, DealReason::StopLoss},
        {Sell, 1.105, 1.095, 1.09499, 1.1001, DealReason::TakeProfit},
        {Sell, 1.105, 1.095, 1.0951, 1.1049, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << order_kind_name(c.kind).toStdString() << ' ' << c.low << '-' << c.high);
        // A new hour gives each case bars of its own, since the rows of earlier cases stay in the
        // table.
        clock.advance(1h);
        const EpochSeconds start = minute();
        quote(1.1);
        const auto opened = engine->order_create(SESSION, {"EURUSD", c.kind, 1, {}, c.sl, c.tp});
        ASSERT_TRUE(succeeded(opened));
        restart();
        clock.advance(10min);
        // The bar in which it opened reaches both levels, but before it existed.
        store_bars({bar(start, 1.0, 1.2, 1.1), bar(start + 60, c.low, c.high, 1.1)});

        if (!c.reason) {
            EXPECT_EQ(positions().size(), 1u);
            ASSERT_TRUE(succeeded(engine->position_close(SESSION, {opened->position})));
            continue;
        }
        EXPECT_TRUE(positions().empty());
        const DealRow closed = deals().back();
        EXPECT_EQ(closed.reason, *c.reason);
        EXPECT_EQ(closed.price, *c.reason == DealReason::StopLoss ? c.sl : c.tp);
        EXPECT_EQ(closed.time_msc, (start + 60) * 1000);
        EXPECT_EQ(closed.side, side_of(c.kind));
    }
}

TEST_F(DemoFills, NeitherARunningBarNorOneThatReachesBothLevelsClosesAPosition) {
    const EpochSeconds start = minute();
    quote(1.1);
    buy(1, 1.095, 1.105);
    clock.advance(10min);
    execute(QString("INSERT INTO bar_current(symbol, tf, t, o, h, l, c) "
                    "VALUES (':EURUSD', 'M1', %1, 1.1, 1.1, 1.09, 1.1)")
                .arg(start + 60));
    // Its low of 1.09 is beyond the stop at 1.095, but `bar_current` still lists this minute as
    // running, so it must not count.
    store_bars({bar(start + 60, 1.09, 1.1, 1.1)});
    EXPECT_EQ(positions().size(), 1u);

    // The first range spans both 1.095 and 1.105 and cannot tell which came first. The position
    // must outlast it and also the next bar, whose low reaches the stop alone, until a live price
    // decides.
    store_bars({bar(start + 120, 1.094, 1.106, 1.1), bar(start + 180, 1.09, 1.1, 1.1)});
    EXPECT_EQ(positions().size(), 1u);
    quote(1.106);
    EXPECT_EQ(deals().back().reason, DealReason::TakeProfit);
}

} // namespace
} // namespace morvane
