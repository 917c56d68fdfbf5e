/*
 * Checks where the chart panel puts its controls as its size, its settings and the width of the
 * price scale change. Most tests resize the shown panel and compare widget geometry at once,
 * without running the event loop. The panel, the chart view and the canvas are compared in their
 * own coordinates, so positions are converted where these differ. The policy functions at the end
 * are called directly, with numbers and no widgets.
 */
#include "app/panel/placement_policy.h"
#include "app/panel/ui/gateway_monitor.h"
#include "app/panel/ui/panel_header.h"
#include "app/panel/ui/status_toast.h"
#include "base/core/json.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/view/ui/native_chart_view.h"
#include "panel_fixture.h"

#include <QFontMetrics>
#include <QMenu>
#include <QToolButton>
#include <cmath>

namespace morvane {
namespace {

using PlacementTest = PanelFixture;

TEST_F(PlacementTest, NothingLeavesThePanelOrCoversAnotherControl) {
    go_live();
    // The overlong error and the toast below press on the layout, as short texts would fit at
    // nearly any size.
    panel.gateway_monitor().set_broker_gateway_monitor_status({.error_message = QString(200, 'x')});
    panel.toast().show_status_toast(QString("The order was refused. ").repeated(6),
                                    ToastKind::Error);
    for (const QSize size :
         {QSize(1900, 980), QSize(680, 660), QSize(475, 490), QSize(338, 335), QSize(260, 660)}) {
        SCOPED_TRACE(size.width());
        panel.resize(size);
        // The toast is held to the panel's bounds but left out of the overlap check.
        EXPECT_TRUE(panel.rect().contains(panel.toast().geometry()));
        QRegion taken;
        for (const char* name : {"chartHeader", "tradePanel", "liveFeedStatus", "candleCloseStatus",
                                 "brokerGatewayMonitor", "chartBottomBar"}) {
            if (child(name).isHidden())
                continue;
            const QRect place = child(name).geometry();
            EXPECT_TRUE(panel.rect().contains(place)) << name;
            // Tested before the place is added, or a control would collide with itself.
            EXPECT_FALSE(taken.intersects(place)) << name;
            taken += place;
        }
    }
}

TEST_F(PlacementTest, TheBadgesMakeDoWithTheRoomThatTheTradePanelLeaves) {
    go_live();
    const QWidget& badge = child("liveFeedStatus");
    const QWidget& box = child("tradePanel");
    const int one_line = badge.height();
    // topRight() is the last pixel inside the box, so an offset of 10 leaves 9 free pixels between
    // the two.
    EXPECT_EQ(badge.pos(), box.geometry().topRight() + QPoint(10, 0));

    // As the width shrinks, the badge first wraps beside the box, then moves below it, and at 320
    // is back to one line. When the click changes the fold of the trade box, the badge gives way
    // altogether.
    panel.resize(600, 600);
    EXPECT_GT(badge.height(), one_line);
    panel.resize(450, 600);
    EXPECT_GT(badge.y(), box.geometry().bottom());
    panel.resize(320, 600);
    EXPECT_TRUE(badge.isVisible());
    EXPECT_EQ(badge.height(), one_line);
    click("Collapse / Expand");
    EXPECT_TRUE(badge.isHidden());
}

TEST_F(PlacementTest, ANarrowPanelPutsItsToolsAwayUntilAskedAndThenKeepsThemOffTheScale) {
    panel.ensure_chart_body();
    go_live();
    int reported = 0;
    QObject::connect(&panel, &ChartPanel::trade_ui_changed, [&] { ++reported; });
    const auto shown = [&] {
        return std::pair(button("Buy").isVisible(), panel.view()->tools_shown());
    };

    panel.resize(panel.minimumSizeHint().width(), 335);
    // The setting says open, but in this width it is held back: the tools appear once the panel is
    // wide again.
    panel.apply_chart_panel_settings({{"shared", {{"toolsOpen", true}}}}, ThemeMode::Dark);
    EXPECT_EQ(shown(), std::pair(false, false));
    panel.resize(1000, 600);
    EXPECT_EQ(shown(), std::pair(true, true));

    panel.resize(panel.minimumSizeHint().width(), 335);
    click("Collapse / Expand");
    click("Toggle Tools");
    // A resize that keeps the width must not put away what the trader has just opened.
    panel.resize(panel.width(), 336);
    EXPECT_EQ(shown(), std::pair(true, true));
    EXPECT_LT(child("tradePanel").geometry().right(),
              panel.view()->canvas().right_axis_scene_rect().left());
    // Neither the automatic folding nor the click in the narrow panel counts as a change of the
    // trader's saved choice, so nothing is reported.
    EXPECT_EQ(reported, 0);
}

// Settings applied again, as when the theme switches, leave the tools as the trader put them.
TEST_F(PlacementTest, TheToolsFollowTheSettingOnlyWhenItChanges) {
    panel.ensure_chart_body();
    go_live();
    const Json open = {{"shared", {{"toolsOpen", true}}}};
    panel.resize(1000, 600);
    panel.apply_chart_panel_settings(open, ThemeMode::Dark);
    click("Toggle Tools");
    // The same value arrives with another theme. The tools were switched off by hand after it
    // first came, so they stay off.
    panel.apply_chart_panel_settings(open, ThemeMode::Light);
    EXPECT_FALSE(panel.view()->tools_shown());

    panel.resize(panel.minimumSizeHint().width(), 335);
    click("Collapse / Expand");
    click("Toggle Tools");
    panel.apply_chart_panel_settings(open, ThemeMode::Dark);
    EXPECT_TRUE(panel.view()->tools_shown());
    // Now the value itself differs from the last one applied, and it overrides what the trader
    // opened.
    panel.apply_chart_panel_settings({{"shared", {{"toolsOpen", false}}}}, ThemeMode::Dark);
    EXPECT_FALSE(panel.view()->tools_shown());
}

TEST_F(PlacementTest, TheOrderTypesReadInFullAlsoInTheTightlyPackedBox) {
    QList<QAbstractButton*> types;
    for (QAbstractButton* candidate : panel.trade_panel().findChildren<QAbstractButton*>()) {
        if (candidate->property("role") == "tradeType")
            types.append(candidate);
    }
    ASSERT_EQ(types.size(), 3);
    for (const QSize size : {QSize(1000, 600), QSize(474, 380)}) {
        SCOPED_TRACE(size.width());
        panel.resize(size);
        int row = 0;
        for (QAbstractButton* type : types) {
            // Bold glyphs run wider, so the check holds for a type whether or not it is drawn
            // bold.
            QFont bold = type->font();
            bold.setBold(true);
            EXPECT_LT(QFontMetrics(bold).horizontalAdvance(type->text()), type->width() - 4)
                << type->text().toStdString();
            row += type->width();
        }
        // The three types together are exactly as wide as the row of Sell, lot input and Buy,
        // without gaps or overhang.
        EXPECT_EQ(row,
                  button("Sell").width() + child("tradeLotInput").width() + button("Buy").width());
    }
}

TEST_F(PlacementTest, TheToolsStandUnderTheirButtonAndRunDownToTheViewsEdge) {
    panel.ensure_chart_body();
    const QWidget& tools = child("nativeToolsPanel");
    const int tools_button_x = button("Toggle Tools").x();
    panel.resize(1000, 1200);
    EXPECT_EQ(tools.pos(), QPoint(tools_button_x, 7));
    EXPECT_EQ(tools.width(), 42);

    panel.resize(1000, 400);
    // bottom() is the last row inside the rectangle, hence the 1; the tools then end 12 pixels
    // above the view's lower edge.
    EXPECT_EQ(tools.geometry().bottom() + 1, panel.view()->height() - 12);
}

TEST_F(PlacementTest, TheControlsKeepClearOfAPriceScaleThatGrows) {
    panel.resize(338, 335);
    panel.ensure_chart_body();
    // With three decimals a price of 1e5 becomes a long text, which widens the scale and moves its
    // left edge towards the controls.
    panel.set_precision(3, 0.001);
    panel.set_bars({{.time = clock.now(), .open = 1e5, .high = 1e5, .low = 1e5, .close = 1e5}});
    const double axis_left = panel.view()->canvas().right_axis_scene_rect().left();
    EXPECT_LT(child("chartBottomBar").geometry().right(), axis_left);
    EXPECT_LT(child("tradePanel").geometry().right(), axis_left);
}

// Each move of the switches has the chart place its layers again.
TEST_F(PlacementTest, ANewSeriesMovesTheControlsOnceToWhereTheyBelong) {
    panel.resize(680, 660);
    panel.ensure_chart_body();
    panel.set_precision(2, 0.01);
    const ChartCanvas& canvas = panel.view()->canvas();
    int moves = 0;
    QObject::connect(&canvas, &ChartCanvas::controls_area_changed, [&] { ++moves; });

    // The newest price is short, and the window fits prices whose texts widen the scale.
    Bars bars;
    for (int minute = 0; minute < 150; ++minute) {
        // Falls from 10000000.00 to about 1.52 at the last bar, since 0.9 to the power of 149 is
        // roughly 1.5e-7. A scale sized for the newest price alone would have to grow once the
        // window is fitted, and the controls would move twice.
        const double price = 1e7 * std::pow(0.9, minute);
        bars.push_back({.time = clock.now() - 60 * (150 - minute),
                        .open = price,
                        .high = price,
                        .low = price,
                        .close = price});
    }
    panel.set_bars(bars);
    EXPECT_EQ(moves, 1);

    const QRect bar = child("chartBottomBar").geometry();
    const QRect box = child("tradePanel").geometry();
    // One pixel wider and back again forces a fresh layout. The same places afterwards show that
    // the single move had already reached the final ones.
    panel.resize(681, 660);
    panel.resize(680, 660);
    EXPECT_EQ(child("chartBottomBar").geometry(), bar);
    EXPECT_EQ(child("tradePanel").geometry(), box);
}

// The chart keeps its labels clear of the switches where they stand now: after the price scale
// has grown and moved them, and while it is switched off.
TEST_F(PlacementTest, TheChartKnowsWhereTheSwitchesStand) {
    panel.ensure_chart_body();
    const ChartCanvas& canvas = panel.view()->canvas();
    const QWidget& bar = child("chartBottomBar");
    const auto switches = [&] {
        // The bar's position is in the panel's coordinates and the canvas keeps the area in those
        // of its plot. mapFrom() needs the panel to be an ancestor of the plot.
        return QRectF(canvas.plot().mapFrom(&panel, bar.pos()), QSizeF(bar.size()));
    };
    EXPECT_EQ(canvas.controls_area(), switches());

    const QRect before = bar.geometry();
    panel.set_precision(3, 0.001);
    panel.set_bars({{.time = clock.now(), .open = 1e5, .high = 1e5, .low = 1e5, .close = 1e5}});
    // Had the bar not moved, an outdated area would pass the next check unnoticed.
    ASSERT_NE(bar.geometry(), before);
    EXPECT_EQ(canvas.controls_area(), switches());

    click("Price Scale");
    ASSERT_NE(bar.geometry(), before);
    EXPECT_EQ(canvas.controls_area(), switches());
}

TEST_F(PlacementTest, EveryCommandStaysWithinReachInANarrowHeader) {
    PanelHeader& header = panel.header();
    // 600 comes after 260 to show that the "More" button goes away again when there is room.
    for (const int width : {338, 260, 600}) {
        panel.resize(width, 400);
        qsizetype reachable = 0;
        for (const QToolButton* tool : header.findChildren<QToolButton*>()) {
            if (tool->isHidden())
                continue;
            EXPECT_TRUE(header.rect().contains(tool->geometry())) << width;
            // A button with a menu counts for the entries in it and not for itself: four plain
            // buttons and a menu of three would make 7.
            reachable += tool->menu() ? tool->menu()->actions().size() : 1;
        }
        EXPECT_EQ(reachable, 7) << width;
        EXPECT_EQ(button("More").isVisible(), width == 260);
    }
}

TEST(PlacementPolicyTest, KeepsMessagesAndTheReplayBarWithinThePanel) {
    EXPECT_EQ(loading_message_width(1000, 100), 420);
    EXPECT_EQ(loading_message_width(1000, 900), 500);
    // 300 cannot hold the 420 from above; 252 leaves 48 pixels of the width free.
    EXPECT_EQ(loading_message_width(300, 100), 252);

    const QRect box(50, 34, 200, 120);
    // The y of 163 lies 10 below box.bottom(), which is 34 + 120 - 1 = 153. In a height of 150
    // that would be outside, so the position is pulled back to 30 above the lower edge.
    EXPECT_EQ(replay_controls_position({{900, 600}}, box), QPoint(250, 163));
    EXPECT_EQ(replay_controls_position({{260, 150}}, box), QPoint(220, 120));
}

} // namespace
} // namespace morvane
