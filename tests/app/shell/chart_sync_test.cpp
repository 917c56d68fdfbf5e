// Drawings, the crosshair and the saved view, through the real panels and charts.
#include "app/panel/ui/panel_header.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/plot/ui/hair_line.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/loading_events.h"
#include "support/workstation_fixture.h"

#include <QAction>
#include <QGraphicsItem>

namespace morvane {
namespace {

using namespace drawings;

// Slots 0 and 1 show EURUSD on different timeframes and slot 2 shows XAUUSD, so every test has two
// charts that share a symbol and one that must stay apart.
class ChartSyncTest : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        // The plan is added before the launch so that the program starts with these three charts.
        plan = add_plan("HC3", {{"EURUSD", "M5"}, {"EURUSD", "H1"}, {"XAUUSD", "M5"}});
        launch();
        ASSERT_TRUE(charts_go_live());
    }

    NativeChartView& view(int slot) { return *panel(slot).view(); }
    DrawingsDocument& document(int slot) { return view(slot).drawings_layer().document; }
    void press(int slot, PanelCommand command) { panel(slot).header().action(command).trigger(); }

    // The slot that draws is also recorded as the owner, which decides who keeps the drawing once
    // sharing is off.
    void draw(int slot, const QString& id) {
        document(slot).append_shape(
            {.id = id, .kind = ShapeKind::HLine, .owner_slot = slot, .geometry = AtPrice{1.08}});
    }

    // The one-letter ids of each chart's drawings.
    QString drawn() {
        // Ids are sorted within a chart, so the order of arrival does not matter. They are joined
        // without a separator, so each must be one letter: a and b on two charts and c on the
        // third read "ab|ab|c".
        QStringList charts;
        for (int slot = 0; slot < app().panels.count(); ++slot) {
            QStringList ids = payload_shape_ids(view(slot).export_drawings_state()).values();
            ids.sort();
            charts << ids.join("");
        }
        return charts.join('|');
    }

    std::int64_t plan = 0;
};

TEST_F(ChartSyncTest, DrawingsFollowTheirSymbolAndTheSwitchAndSurviveARestart) {
    draw(0, "a");
    draw(1, "b");
    draw(2, "c");
    EXPECT_EQ(drawn(), "ab|ab|c");
    // Turning the switch on slot 1 parts it from slot 0: each keeps only what it drew itself.
    press(1, PanelCommand::SyncTools);
    EXPECT_EQ(drawn(), "a|b|c");

    // Slot 2 drops c with its old symbol and gains a, but not b, whose owner no longer shares.
    panel(2).pick("EURUSD");
    EXPECT_EQ(drawn(), "a|b|a") << "before any bar has come";
    draw(2, "d");
    launch();
    ASSERT_TRUE(charts_go_live());
    EXPECT_EQ(drawn(), "ad|b|ad");

    // Slot 2 owns d but leaves EURUSD, so d goes from slot 0 as well, and e never reaches slot 2.
    // Activating the plan again must bring back c.
    panel(2).pick("XAUUSD");
    draw(0, "e");
    app().workspace.activate_plan(plan);
    ASSERT_TRUE(charts_go_live());
    EXPECT_EQ(drawn(), "ae|b|c");
}

TEST_F(ChartSyncTest, ClearAllReachesTheOwnersAndItsUndoBringsEverythingBack) {
    draw(0, "a");
    draw(1, "b");
    draw(2, "c");
    press(1, PanelCommand::ClearAll);
    EXPECT_EQ(drawn(), "||c");
    // The deletion reaches the store later than the charts. Waiting for it means the undo has to
    // restore the stored drawings too, which the relaunch then proves.
    EXPECT_TRUE(wait_until([&] { return !*store->drawings().has_any_active_drawings("EURUSD"); }));

    EXPECT_TRUE(document(1).undo());
    launch();
    ASSERT_TRUE(charts_go_live());
    EXPECT_EQ(drawn(), "ab|ab|c");
}

TEST_F(ChartSyncTest, ClearAllCallsUpNoDrawingsOfAPanelThatHasLeftTheSymbol) {
    draw(0, "a");
    panel(2).pick("EURUSD");
    // Slot 2 draws z while it shows EURUSD and then returns to XAUUSD, so z is on no chart.
    // Neither the clearing nor its undo may bring it up.
    draw(2, "z");
    panel(2).pick("XAUUSD");
    launch();
    ASSERT_TRUE(charts_go_live());
    ASSERT_EQ(drawn(), "a|a|");

    press(0, PanelCommand::ClearAll);
    EXPECT_EQ(drawn(), "||");
    EXPECT_TRUE(document(0).undo());
    EXPECT_EQ(drawn(), "a|a|");
}

TEST_F(ChartSyncTest, AChartCanAskForTheLastDeletionOfItsSymbolToBeUndone) {
    draw(0, "a");
    draw(2, "c");
    press(0, PanelCommand::ClearAll);
    press(2, PanelCommand::ClearAll);

    // The later deletion was that of XAUUSD, yet slot 1 gets back a, the last one of its own
    // symbol, though the button was pressed on slot 0.
    Q_EMIT view(1).undo_requested();
    EXPECT_EQ(drawn(), "a|a|");
    EXPECT_EQ(app().panels.last_interacted_slot(), 1);
    Q_EMIT view(0).redo_requested();
    EXPECT_EQ(drawn(), "||");
}

TEST_F(ChartSyncTest, DraggedPositionLinesArePassedOnWithTheirChart) {
    QStringList heard;
    QObject listener;
    QObject::connect(
        &app().chart_sync.persistence(), &DrawingsPersistence::trade_positions_changed, &listener,
        [&](int chart_id, const QString& symbol) { heard << QString::number(chart_id) + symbol; });
    // The symbol is trimmed and upper-cased and joined to the chart's id, 3 for slot 2. The empty
    // symbol of the second signal is not passed on.
    Q_EMIT view(2).trade_positions_changed(" xauusd", {});
    Q_EMIT view(0).trade_positions_changed("", {});
    EXPECT_EQ(heard, QStringList{"3XAUUSD"});
}

TEST_F(ChartSyncTest, TheCrosshairShowsOnTheOtherChartsOfItsSymbol) {
    // A crosshair's line says itself whether it is shown.
    const auto visible_items = [&](int slot) {
        return std::ranges::count_if(
            view(slot).canvas().plot().items(), [](const QGraphicsItem* item) {
                const auto* line = dynamic_cast<const plot::HairLine*>(item);
                return line ? line->shown() : item->isVisible();
            });
    };
    // The plots hold other visible items too, so the test compares with counts taken before the
    // crosshair moves.
    const auto before = std::array{visible_items(0), visible_items(1), visible_items(2)};
    const LastPrice last = *panel(1).last_price();

    // Slot 0 gains two items although its timeframe differs from H1; the chart that sent the move
    // and the gold chart gain none.
    Q_EMIT view(1).crosshair_moved("EURUSD", "H1", clock.now() - 600, last.price, true);
    EXPECT_EQ(visible_items(0), before[0] + 2);
    EXPECT_EQ(visible_items(1), before[1]);
    EXPECT_EQ(visible_items(2), before[2]);
    EXPECT_EQ(app().panels.last_interacted_slot(), 1);

    // A move on the gold chart takes the crosshair off the EURUSD chart again.
    Q_EMIT view(2).crosshair_moved("XAUUSD", "M5", clock.now() - 600, last.price, true);
    EXPECT_EQ(visible_items(0), before[0]);
}

TEST_F(ChartSyncTest, TheViewIsSavedAtCloseAndAReloadInPlaceKeepsIt) {
    // Each call also shifts the right edge 100 bars back: with a high of 1000, zoom_to(80) gives
    // 820 to 900.
    const auto zoom_to = [&](double bars) {
        ViewRange range = view(0).canvas().view_range();
        range.x = {range.x.high - 100 - bars, range.x.high - 100};
        view(0).canvas().set_view_range(range);
    };
    zoom_to(80);
    scheduler.advance(10s); // The default of "Auto-save view".
    EXPECT_NE(store->state().get_kv("view_state:EURUSD:M5").value(), "");
    zoom_to(50); // Not saved yet when the reload comes.
    bool is_rendered = false;
    QObject listener;
    QObject::connect(&app().loading.events(), &LoadingEvents::chart_rendered, &listener,
                     [&](int slot) { is_rendered |= slot == 0; });
    // The store still holds the 80-bar view, so a span of 50 shows that the reload kept the
    // chart's own view and did not restore the saved one.
    app().loading.reload_chart_data(0, {.reset_view = false});
    ASSERT_TRUE(eventually([&] { return is_rendered; }));
    EXPECT_NEAR(view(0).canvas().view_range().x.span(), 50, 1);

    zoom_to(30);
    // The state is taken before the window closes. No time is advanced after the last zoom, so the
    // close itself has to write it.
    const QString state = view(0).get_view_state_json();
    ASSERT_TRUE(close_window());
    EXPECT_EQ(store->state().get_kv("view_state:EURUSD:M5").value(), state);
}

} // namespace
} // namespace morvane
