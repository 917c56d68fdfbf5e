#include "demo_fixture.h"
#include "support/held_database.h"
#include "trading/demo/market_tables.h"

#include <QDir>
#include <cmath>
#include <optional>
#include <thread>

namespace morvane {
namespace {

using enum OrderKind;
using DemoCommands = DemoFixture;
const double NaN = std::nan("");

TEST_F(DemoCommands, ProfitsAndMarginsWorkedOutByHand) {
    const struct {
        const char* symbol;
        OrderKind kind;
        double volume, open, close, profit, margin;
    } cases[] = {
        {"EURUSD", Buy, 0.5, 1.10000, 1.10250, 125.0, 550.0},      // 25 pips at 5 USD
        {"USDJPY", Sell, 1.0, 150.000, 150.500, -455.0, 150000.0}, // 50 pips at 9.10 USD
        {"XAUUSD", Sell, 0.2, 2000.00, 1987.50, 250.0, 400.0},     // 12.50 on 20 ounces
        {"BTCUSD", Buy, 0.03, 60000.0, 59000.0, -30.0, 18.0},      // 1000 on 0.03 coins
    };
    double balance = STARTING_BALANCE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        quote(c.open, c.symbol);
        const auto opened = engine->order_create(SESSION, {c.symbol, c.kind, c.volume});
        ASSERT_TRUE(succeeded(opened));
        quote(c.close, c.symbol);

        const TradeAccountInfo open = account();
        EXPECT_DOUBLE_EQ(positions().at(0).profit, c.profit);
        EXPECT_DOUBLE_EQ(open.margin, c.margin);
        EXPECT_DOUBLE_EQ(open.equity, balance + c.profit);
        EXPECT_DOUBLE_EQ(open.margin_free, balance + c.profit - c.margin);
        EXPECT_NEAR(open.margin_level, (balance + c.profit) / c.margin * 100, 1e-6);

        ASSERT_TRUE(succeeded(engine->position_close(SESSION, {opened->position})));
        balance += c.profit;
        EXPECT_DOUBLE_EQ(account().balance, balance);
    }
}

TEST_F(DemoCommands, ARefusedOrderLeavesTheBookEmpty) {
    quote(1.10010);
    const struct {
        OrderRequest request;
        const char* text;
    } cases[] = {
        {{"EURUSD", BuyStopLimit, 1, 1.2}, "unsupported order type"},
        {{"fx:nope", Buy, 1}, "NOPE is not tradable on the selected Morvane Demo account."},
        {{"GBPUSD", Buy, 1}, "Live market data is not active for GBPUSD"},
        {{"EURUSD", Buy, 0.005}, "invalid lot size"},
        {{"EURUSD", Buy, -1}, "invalid lot size"},
        {{"EURUSD", Buy, HUGE_VAL}, "invalid lot size"},
        {{"EURUSD", Buy, 1, {}, 1.10010}, "for BUY, stop loss must be below entry"},
        {{"EURUSD", Sell, 1, {}, {}, 1.2}, "for SELL, take profit must be below entry"},
        {{"EURUSD", Buy, 1, {}, -1.0}, "invalid stops"},
        {{"EURUSD", Buy, 1, {}, {}, NaN}, "invalid stops"},
        {{"EURUSD", BuyLimit, 1}, "entry price is required"},
        {{"EURUSD", BuyLimit, 1, NaN}, "entry price is required"},
        {{"EURUSD", BuyLimit, 1, 1.10010}, "BUY LIMIT entry must be below current Ask (1.10010)"},
        {{"EURUSD", SellLimit, 1, 1.1}, "SELL LIMIT entry must be above current Bid (1.10010)"},
        {{"EURUSD", BuyStop, 1, 1.1}, "BUY STOP entry must be above current Ask (1.10010)"},
        {{"EURUSD", SellStop, 1, 1.2}, "SELL STOP entry must be below current Bid (1.10010)"},
        {{"EURUSD", BuyLimit, 1, 1.09, 1.095}, "invalid stops"},
        {{"EURUSD", SellStop, 1, 1.09, {}, 1.095}, "invalid stops"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(engine->order_create(SESSION, c.request)), c.text);
    EXPECT_EQ(refusal(engine->order_create("demo:", {"EURUSD", Buy, 1})), "not connected");
    EXPECT_TRUE(deals().empty());
    EXPECT_TRUE(orders().empty());
}

TEST_F(DemoCommands, ARefusedChangeLeavesPositionAndOrderAsTheyWere) {
    quote(1.1);
    const Ticket position = buy(1, 1.09, 1.11);
    const Ticket order = place(BuyLimit, 1.08, 1.07);
    const auto modify = [&](PositionChange c) {
        return refusal(engine->position_modify(SESSION, c));
    };
    const auto close = [&](PositionClose c) { return refusal(engine->position_close(SESSION, c)); };
    const auto move = [&](PendingOrderChange c) {
        return refusal(engine->pending_order_modify(SESSION, c));
    };

    EXPECT_EQ(modify({0}), "position ticket is required");
    EXPECT_EQ(modify({position, "GBPUSD"}), "position symbol mismatch");
    EXPECT_EQ(modify({position, {}, 1.105}), "invalid stops");
    EXPECT_EQ(modify({position, {}, {}, 1.1}), "invalid stops");
    EXPECT_EQ(modify({position, {}, -1.0}), "invalid stops");
    EXPECT_EQ(close({position, {}, 0.0}), "close volume is invalid");
    EXPECT_EQ(close({position, {}, NaN}), "close volume is invalid");
    EXPECT_EQ(refusal(engine->position_close(OTHER_SESSION, {position})), "position not found");
    EXPECT_EQ(move({order, {}, 0.0}), "entry price is invalid");
    EXPECT_EQ(move({order, {}, 1.2}), "BUY LIMIT entry must be below current Ask (1.10000)");
    EXPECT_EQ(move({order, {}, 1.06}), "invalid stops");
    EXPECT_EQ(move({order, ":EURUSD"}), "pending-order symbol mismatch");
    EXPECT_EQ(refusal(engine->pending_order_cancel(OTHER_SESSION, {order})),
              "pending order not found");

    EXPECT_EQ(positions().at(0).sl, 1.09);
    EXPECT_EQ(positions().at(0).tp, 1.11);
    EXPECT_EQ(positions().at(0).volume, 1);
    EXPECT_EQ(orders().at(0).price, 1.08);
}

TEST_F(DemoCommands, VolumesGoToTheNearestStep) {
    const demo::DemoSymbolSpec spec = engine->spec_for_symbol(":eurusd").value();
    EXPECT_EQ(spec.quantize_volume(0.025), 0.02);
    EXPECT_EQ(spec.quantize_volume(0.015), 0.02);
    EXPECT_EQ(spec.quantize_volume(0.57), 0.57);
    EXPECT_EQ(spec.quantize_volume(250), 100);
}

TEST_F(DemoCommands, TheSameOrderWithinSevenSecondsIsPlacedOnce) {
    quote(1.1);
    const OrderRequest request{"EURUSD", BuyLimit, 1, 1.09};
    const Ticket first = engine->order_create(SESSION, request).value().order;
    clock.advance(6900ms);
    const OrderResult again = engine->order_create(SESSION, request).value();
    EXPECT_TRUE(again.deduped);
    EXPECT_EQ(again.order, first);
    EXPECT_FALSE(engine->order_create(OTHER_SESSION, request).value().deduped);

    clock.advance(200ms);
    EXPECT_FALSE(engine->order_create(SESSION, request).value().deduped);
    ASSERT_TRUE(succeeded(engine->pending_order_cancel(SESSION, {first})));
    EXPECT_EQ(orders().size(), 1u);
}

TEST_F(DemoCommands, APartlyClosedTradeIsSummedUpAsOne) {
    quote(1.1);
    const Ticket ticket = buy(1, 1.095, 1.105);
    for (const double sl : {1.094, 1.095})
        ASSERT_TRUE(succeeded(engine->position_modify(SESSION, {ticket, "eurusd", sl})));
    quote(1.102);
    EXPECT_EQ(engine->position_close(SESSION, {ticket, {}, 0.3}).value().retcode, 10010);
    EXPECT_EQ(positions().at(0).volume, 0.7);
    clock.advance(10s);
    quote(1.106);

    const ClosedTradeRow trade = engine->history_summary(SESSION).value().at(0);
    EXPECT_EQ(trade.volume, 1.0);
    EXPECT_NEAR(trade.exit_price, 0.3 * 1.102 + 0.7 * 1.105, 1e-9);
    EXPECT_NEAR(trade.profit, 60 + 350, 1e-6);
    EXPECT_EQ(trade.close_reason, DealReason::TakeProfit);
    ASSERT_EQ(trade.partials.size(), 1u);
    EXPECT_EQ(trade.partials[0].reason, DealReason::Client);
    EXPECT_EQ(trade.sl_move_count, 2);
    EXPECT_EQ(trade.sl_worse_count, 1);
    EXPECT_EQ(trade.tp_change_count, 0);

    EXPECT_EQ(engine->history(SESSION, 0, clock.now()).value().size(), 3u);
    EXPECT_TRUE(engine->history_summary(SESSION, 0, clock.now()).value().empty());
}

// One summary reads the deals and moves of every position in turn, and each symbol's point.
TEST_F(DemoCommands, EachClosedTradeIsSummedUpFromItsOwnDealsAndMoves) {
    const struct {
        const char* symbol;
        OrderKind kind;
        double price, sl;
        std::vector<std::pair<double, double>> moves; // Stop and target, in turn.
        bool partly_closed;
        int sl_moves, sl_worse, tp_changes;
    } cases[] = {
        {"XAUUSD", Buy, 2000.0, 1990.0, {{1989.5, 0}}, false, 1, 1, 0},
        {"EURUSD", Buy, 1.1, 1.095, {{1.094, 0}, {1.095, 0}}, true, 2, 1, 0},
        {"EURUSD", Buy, 1.1, 1.095, {}, false, 0, 0, 0},
        {"USDJPY", Sell, 150.0, 150.5, {{150.4, 149.5}, {150.4, 149.6}}, true, 1, 0, 2},
        {"EURUSD", Buy, 1.1, 1.095, {{1.09501, 0}}, false, 1, 0, 0}, // One point.
        {"USDJPY", Sell, 150.0, 150.5, {}, true, 0, 0, 0},
    };
    std::vector<Ticket> tickets;
    for (const auto& c : cases) {
        quote(c.price, c.symbol);
        const auto opened = engine->order_create(SESSION, {c.symbol, c.kind, 1, {}, c.sl});
        ASSERT_TRUE(succeeded(opened));
        tickets.push_back(opened->position);
        for (const auto& [sl, tp] : c.moves) {
            clock.advance(1s);
            ASSERT_TRUE(succeeded(
                engine->position_modify(SESSION, {opened->position, c.symbol, sl,
                                                  tp > 0 ? std::optional(tp) : std::nullopt})));
        }
        if (c.partly_closed)
            ASSERT_TRUE(succeeded(engine->position_close(SESSION, {opened->position, {}, 0.4})));
        clock.advance(1s);
    }
    for (const Ticket ticket : tickets)
        ASSERT_TRUE(succeeded(engine->position_close(SESSION, {ticket})));

    const std::vector<ClosedTradeRow> rows = engine->history_summary(SESSION).value();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // The latest opened first.
        const ClosedTradeRow& row = rows[rows.size() - 1 - i];
        EXPECT_EQ(row.position, tickets[i]);
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.volume, 1.0);
        EXPECT_EQ(row.partials.size(), c.partly_closed ? 1u : 0u);
        EXPECT_EQ(row.sl_move_count, c.sl_moves);
        EXPECT_EQ(row.sl_worse_count, c.sl_worse);
        EXPECT_EQ(row.tp_change_count, c.tp_changes);
    }
}

TEST_F(DemoCommands, StoredPricesCloseAPositionButOpenNone) {
    quote(1.1);
    const Ticket ticket = buy(1);
    restart();
    EXPECT_EQ(refusal(engine->position_close(SESSION, {ticket})), "no market data for EURUSD");

    store_bars({bar(minute(), 1.1, 1.102, 1.101)}, "FX:EURUSD");
    EXPECT_EQ(refusal(engine->order_create(SESSION, {"EURUSD", Buy, 1})),
              "Live market data is not active for EURUSD");
    EXPECT_EQ(engine->position_close(SESSION, {ticket, {}, 2.0}).value().price, 1.101);
    EXPECT_TRUE(positions().empty());
}

TEST_F(DemoCommands, TheCatalogDecidesWhatCanBeTradedAndOnWhatTerms) {
    execute("INSERT INTO chart_symbol_metadata(symbol, digits, point, point_value_usd) "
            "VALUES ('US_30', 5, 0.00001, 1), ('XAUUSD', 3, 0.001, 0.1), ('BROKEN', 2, 0, 1)");
    EXPECT_EQ(engine->catalog_symbols(), (QStringList{"US_30", "XAUUSD"}));
    const SymbolTradeInfo gold = engine->symbol_info(SESSION, ":XAUUSD").value();
    EXPECT_EQ(gold.digits, 3);
    EXPECT_EQ(gold.trade_contract_size, 100);
    EXPECT_EQ(engine->symbol_costs(SESSION, "US_30", -2).value().pip_value, 20);
    EXPECT_EQ(refusal(engine->quote(SESSION, "BROKEN")), "symbol is not supported in Morvane Demo");

    store_bars({bar(minute(), 5, 5, 5)}, ":USX30");
    EXPECT_EQ(refusal(engine->quote(SESSION, "US_30")), "no market data for US_30");

    execute("DELETE FROM chart_symbol_metadata; DELETE FROM symbols");
    EXPECT_EQ(refusal(engine->order_create(SESSION, {"EURUSD", Buy, 1})),
              demo::DEMO_CATALOG_SYNC_ERROR);
}

// The window asks about a symbol while a worker's order holds the engine and waits for another
// writer of the database: the answers come at once, and are those of the symbol tables.
TEST_F(DemoCommands, QuestionsAboutASymbolDoNotWaitBehindAnOrderThatWaitsForTheDatabase) {
    execute("INSERT INTO chart_symbol_metadata(symbol, digits, point, point_value_usd) "
            "VALUES ('EURUSD', 5, 0.00001, 1), ('XAUUSD', 3, 0.001, 0.1)");
    quote(1.1);
    ASSERT_TRUE(positions().empty()); // The engine has opened the database and taken the quote in.
    std::optional<HeldDatabase> held(std::in_place, *store);
    std::thread order([&] { (void)engine->order_create(SESSION, {"EURUSD", Buy, 1}); });
    // Until the order has taken the engine; were it later, the questions would not wait anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_EQ(engine->catalog_symbols(), (QStringList{"EURUSD", "XAUUSD"}));
    EXPECT_EQ(engine->spec_for_symbol(":XAUUSD").value().digits, 3);
    EXPECT_EQ(engine->symbol_info(SESSION, "XAUUSD").value().trade_contract_size, 100);
    EXPECT_EQ(engine->symbol_costs(SESSION, "EURUSD", 2).value().pip_value, 20);
    EXPECT_EQ(refusal(engine->symbol_costs(SESSION, "BROKEN")),
              "symbol is not supported in Morvane Demo");
    EXPECT_EQ(refusal(engine->symbol_info("mt5:1", "EURUSD")), "not connected");
    EXPECT_TRUE(held->release()) << "a question about a symbol waited for the order";
    held.reset();
    order.join();
    EXPECT_EQ(positions().size(), 1u);
}

TEST_F(DemoCommands, TheBalanceIsFixedAtFirstUseWhileTheLeverageFollowsTheSite) {
    EXPECT_EQ(engine->account_label("1001"), "Practice");
    execute("UPDATE demo_accounts_cache SET initial_margin = 5, leverage = 0");
    EXPECT_EQ(account().balance, STARTING_BALANCE);
    EXPECT_EQ(account().leverage, 1);

    const TradeAccountInfo unknown = engine->account_info("DEMO:9").value();
    EXPECT_EQ(unknown.name, "mVn-Demo-9");
    EXPECT_EQ(unknown.balance, 0);
    EXPECT_EQ(unknown.leverage, 100);
}

TEST_F(DemoCommands, AFailedWriteLeavesTheBookAsItWas) {
    quote(1.1);
    const Ticket ticket = buy(1, 1.09);
    place(BuyLimit, 1.095);
    execute("CREATE TRIGGER full_disk BEFORE UPDATE OF balance ON demo_account_state "
            "BEGIN SELECT RAISE(FAIL, 'disk is full'); END");
    EXPECT_TRUE(refusal(engine->position_close(SESSION, {ticket})).contains("disk is full"));

    quote(1.089); // Fills the order, then fails to close the position.
    EXPECT_FALSE(engine->positions(SESSION));
    quote(1.1);
    EXPECT_EQ(positions().size() + orders().size(), 2u);
    EXPECT_EQ(deals().size(), 1u);
    EXPECT_EQ(account().balance, STARTING_BALANCE);
}

TEST_F(DemoCommands, AnOlderPositionsTableGainsTheLaterColumns) {
    quote(1.1);
    const Ticket ticket = buy(0.5, 1.09);
    engine.reset();
    for (const char* column : {"initial_volume", "initial_sl", "initial_tp", "source_order_id"})
        execute(QString("ALTER TABLE demo_positions DROP COLUMN ") + column);
    restart();
    quote(1.1);
    ASSERT_TRUE(succeeded(engine->position_modify(SESSION, {ticket, {}, 1.08})));
    ASSERT_TRUE(succeeded(engine->position_close(SESSION, {ticket})));
    EXPECT_EQ(engine->history_summary(SESSION).value().at(0).sl_worse_count, 1);
}

TEST(DemoEngine, FallsBackWhileTheDatabaseCannotBeOpened) {
    const QTemporaryDir folder;
    const FakeClock clock;
    QDir(folder.path()).mkdir("db");
    DemoEngine engine(folder.filePath("db"), clock);
    EXPECT_FALSE(engine.account_info("demo:1"));
    EXPECT_EQ(engine.account_label("1"), "mVn-Demo-1");
    EXPECT_EQ(engine.spec_for_symbol("XAUUSD").value().digits, 2);
    EXPECT_TRUE(engine.catalog_symbols().isEmpty());

    QDir(folder.path()).rmdir("db");
    EXPECT_TRUE(succeeded(engine.account_info("demo:1")));
}

} // namespace
} // namespace morvane
