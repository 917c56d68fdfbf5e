/*
 * Follows a quote from the application's entry points to what a chart panel shows: the ask line in
 * the plot and the spread in the countdown label. The fixture launches the workstation with two
 * XAUUSD charts and one EURUSD chart, so each case can tell the addressed panels from the others.
 * Quote lines need a broker account, which as_broker() simulates; without that call the
 * application's own account test decides.
 */
#include "app/panel/candle_countdown.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/json_literal.h"
#include "support/qt_warnings.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/symbol_scope.h"

namespace morvane::test {
namespace {

class ShellQuoteLines : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        add_plan("HC3", {{"XAUUSD", "M1"}, {"XAUUSD", "H1"}, {"EURUSD", "M1"}});
        launch();
        // A fatal failure here keeps the test body from running on charts that are not ready.
        ASSERT_TRUE(charts_go_live());
    }

    // Stands in for a broker account on a gateway session, which the stand-in does not offer.
    void as_broker() {
        // The flag is read at each call, so a case can change the account between two quotes.
        app().quote_lines.set_account_test([this] { return broker_account; });
    }

    // The ask line is the one guide line at its depth.
    std::optional<double> ask_line(int slot) {
        for (QGraphicsItem* item : panel(slot).view()->canvas().plot().plot_scene().items()) {
            auto* line = dynamic_cast<plot::GuideLineItem*>(item);
            // The depth is compared exactly, so it has to equal the value that the canvas gives
            // the ask line. A hidden line counts as none.
            if (line && line->zValue() == 205.8 && line->isVisible())
                return line->value();
        }
        return std::nullopt;
    }
    QString countdown(int slot) { return panel(slot).countdown().label_text(); }

    bool broker_account = true;
    const AllowedQtWarning no_sound_server{"PulseAudio"};
};

TEST_F(ShellQuoteLines, TheQuoteReachesThePanelsOfItsSymbolOnly) {
    as_broker();
    // The symbol arrives in lower case and must still find its panels. The spread is 2000.35 -
    // 2000.10 = 0.25, which is 25 points at two decimals.
    app().quote_lines.apply("xauusd", json_literal("{'bid': 2000.10, 'ask': 2000.35}"));
    ASSERT_TRUE(eventually([&] { return countdown(0).contains("Spread: 25"); }));
    EXPECT_TRUE(countdown(1).contains("Spread: 25"));
    EXPECT_FALSE(countdown(2).contains("Spread"));
    EXPECT_EQ(ask_line(0), 2000.35);
    EXPECT_EQ(ask_line(1), 2000.35);
    EXPECT_FALSE(ask_line(2));

    // A quote without prices changes nothing; another account's selection clears it all.
    app().quote_lines.apply("XAUUSD", json_literal("{'symbol': 'XAUUSD'}"));
    EXPECT_EQ(ask_line(0), 2000.35);
    broker_account = false;
    // The same prices as before, so only the changed account can be what removes the line and the
    // spread.
    app().quote_lines.apply("XAUUSD", json_literal("{'bid': 2000.10, 'ask': 2000.35}"));
    EXPECT_FALSE(ask_line(0));
    EXPECT_FALSE(countdown(0).contains("Spread"));
}

TEST_F(ShellQuoteLines, ThePollOfTheLiveBookBringsTheQuote) {
    as_broker();
    // Takes the way of the live book's steps instead of calling quote_lines directly, for setting
    // as well as clearing.
    app().live_steps.apply_quote_lines("XAUUSD", json_literal("{'bid': 2000.10, 'ask': 2000.35}"));
    EXPECT_EQ(ask_line(0), 2000.35);
    app().live_steps.clear_quote_lines();
    EXPECT_FALSE(ask_line(0));
}

TEST_F(ShellQuoteLines, TheSelectedAccountThatIsNoBrokersGetsNoQuoteLines) {
    // as_broker() is left out on purpose here, so the account selected at launch is judged as it
    // is.
    app().quote_lines.apply("XAUUSD", json_literal("{'bid': 2000.10, 'ask': 2000.35}"));
    EXPECT_FALSE(ask_line(0));
}

TEST_F(ShellQuoteLines, TheSettingsTakeEffectFromTheLastQuote) {
    as_broker();
    app().quote_lines.apply("XAUUSD", json_literal("{'bid': 2000.10, 'ask': 2000.35}"));
    save_real_server_settings(store->state(), {.show_ask_line = false});
    // No new quote arrives; the saved setting is applied to the one already held.
    app().quote_lines.refresh_from_cache();
    EXPECT_FALSE(ask_line(0));
}

TEST_F(ShellQuoteLines, AQuoteThatNamesNoPrecisionTakesTheSymbolsOwn) {
    as_broker();
    // From its prices alone this quote would read as one decimal and a spread of one point.
    app().quote_lines.apply("EURUSD", json_literal("{'bid': 1.1, 'ask': 1.2}"));
    ASSERT_TRUE(eventually([&] { return countdown(2).contains("Spread: "); }));
    // The symbol has five decimals, so a difference of 0.1 is 0.1 / 0.00001 = 10000 points.
    EXPECT_TRUE(countdown(2).contains("Spread: 10000")) << countdown(2).toStdString();
}

TEST_F(ShellQuoteLines, ABrokersNameIsReadBackThroughTheAccountsMapping) {
    // The mapping belongs to remote account 7, the same id that the first account below carries.
    const MappingScope remote{MappingFamily::Remote, 7};
    ASSERT_TRUE(succeeded(
        app().account_symbol_maps.set_account_broker_symbol_mapping(remote, "XAUUSD", "GOLD.m")));
    const SelectedTradeAccount account{
        .key = make_morvane_remote_key(7), .kind = TradeAccountKind::Remote, .local_account_id = 7};
    const SelectedTradeAccount demo{
        .key = make_morvane_demo_key("1001"), .kind = TradeAccountKind::Demo, .account_no = "1001"};
    struct Case {
        const SelectedTradeAccount& account;
        QString quoted;
        QString shown;
    };
    // The mapped name is found whatever its case, so gold.M becomes XAUUSD. A name without a
    // mapping comes back unchanged, and so does GOLD.M for the demo account, which the mapping
    // does not cover.
    for (const Case& c : {Case{account, "gold.M", "XAUUSD"}, Case{account, "EURUSD", "EURUSD"},
                          Case{demo, "GOLD.M", "GOLD.M"}})
        EXPECT_EQ(quote_system_symbol(c.account, app().account_symbol_maps, c.quoted), c.shown)
            << c.quoted.toStdString();
}

} // namespace
} // namespace morvane::test
