/*
 * Drives the chart view with mouse, wheel and keys and checks the resulting time range, price
 * range, cursor and busy state. Each test starts from 200 bars around index 1100, kept in start,
 * so an expected range is a factor or a shift applied to that. Ranges are compared after the
 * release, and timed effects run only when a test moves the fake scheduler on. The tests at the
 * end use the same setup for the field that opens when digits are typed.
 */
#include "chart/fixtures/chart_view_fixture.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace morvane::test {
namespace {

constexpr Qt::KeyboardModifiers BOX_KEYS = Qt::ControlModifier | Qt::ShiftModifier;

// Puts the view in a known range with bars on both sides, so that pans and zooms do not meet the
// ends of the series by accident.
class ChartGestures : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        load(wavy_bars(0, 2000));
        scroll_to({1000, 1200});
        // Keys go to the widget with the focus, so without this the typing tests would reach
        // nothing.
        view.setFocus();
        // Has to come after load and scroll_to, as both set the range.
        start = canvas.view_range();
    }

    Qt::CursorShape cursor() { return canvas.plot().viewport()->cursor().shape(); }

    ViewRange start;
};

TEST_F(ChartGestures, ADragPansTimeAndRefitsThePricesOnceItHasGoneFarEnough) {
    // 8 px of 800 move 200 bars by 8 / 800 x 200 x 1.9 = 3.8 bars. That is too little for a refit,
    // and the 100 px down do not move prices that are fitted automatically.
    drag(MIDDLE, {8, 100});
    EXPECT_TRUE(same_range(x(), start.x.shifted(-8 / 800.0 * 200 * 1.9)));
    EXPECT_EQ(y(), start.y);

    drag(MIDDLE, {200, 0});
    const Range prices = price_extent(canvas.visible_candles());
    // The fit leaves an eighth of the visible bars' price span free above and below.
    EXPECT_TRUE(same_range(y(), prices.widened(prices.span() / 8)));
}

// The chart moves 1.9 times as far as the pointer over the whole plot, axis included, however
// wide the window and however the pointer's travel is cut into moves, the first of them shorter
// than the drag threshold.
TEST_F(ChartGestures, ADragMovesTheChartInProportionToThePointerAtEveryZoom) {
    const struct {
        double bars;
        int by, moves;
    } cases[] = {{24, 100, 40}, {62, -240, 12}, {200, 550, 55}, {1000, -300, 1}, {1500, 37, 3}};
    for (const auto& [bars, by, moves] : cases) {
        scroll_to(Range::around(1100, bars));
        const Range before = x();
        // Starts on the side that leaves room for the travel: 150 + 550 = 700 and 650 - 300 = 350
        // both stay inside the plot.
        const QPoint from(by > 0 ? 150 : 650, 300);
        press(from);
        // Multiplying before dividing makes the last move land exactly on the full distance: 37 px
        // in 3 moves go to 12, 24 and 37.
        for (int move = 1; move <= moves; ++move)
            move_to(from + QPoint(by * move / moves, 0));
        release(from + QPoint(by, 0));
        EXPECT_TRUE(same_range(x(), before.shifted(-by / 800.0 * bars * 1.9), 1e-6))
            << bars << " bars, " << by << " px in " << moves << " moves";
    }
}

TEST_F(ChartGestures, ThePanStopsAtTheEndsOfItsReach) {
    // Each drag asks for 700 / 800 x 200 x 1.9 = 332.5 bars, so eight go far past the start. The
    // range stops at -120 and keeps its 200 bars instead of being squeezed.
    for (int turn = 0; turn < 8; ++turn)
        drag({10, 300}, {700, 0});
    EXPECT_TRUE(same_range(x(), {-120, 80}));

    view.update_candles_live_tail(wavy_bars(2000, 1));
    // The same holds at the other end, 1500 bars past the newest bar at index 2000.
    scroll_to({9000, 9200});
    EXPECT_TRUE(same_range(x(), {3300, 3500}));
}

TEST_F(ChartGestures, WheelAndKeysZoomAboutTheCentre) {
    for (const QPoint pointer : {QPoint(30, 300), MIDDLE, QPoint(700, 100)}) {
        // The range is put back each time, so a zoom about the pointer would show as a different
        // centre: 200 bars become 176, from 1012 to 1188.
        scroll_to(start.x);
        turn_wheel(120, pointer);
        EXPECT_TRUE(same_range(x(), Range::around(1100, 200 * 0.88))) << pointer.x();
    }
    // Goes on from the 176 bars of the last wheel turn: each minus widens by 1.12 and the equals
    // sign narrows by 0.88.
    type("--=");
    EXPECT_TRUE(same_range(x(), Range::around(1100, 200 * 0.88 * 1.12 * 1.12 * 0.88)));
}

TEST_F(ChartGestures, TheChartStandsStillUnderADrawingTool) {
    canvas.set_tool_mode(ToolMode::Trend);
    drag(ON_TIME_AXIS, {100, 0});
    // From here a drawing is in progress as well, which has to stop pans, zoom boxes and the wheel
    // alike.
    canvas.interaction().set_active(Activity::Draft, true);
    drag(MIDDLE, {100, 0});
    drag(MIDDLE, {100, 100}, BOX_KEYS);
    turn_wheel(120);

    EXPECT_EQ(canvas.view_range(), start);
}

TEST_F(ChartGestures, TheMiddleButtonTogglesTheCrosshairTool) {
    canvas.set_tool_mode(ToolMode::Trend);
    click(MIDDLE, Qt::MiddleButton);
    EXPECT_EQ(canvas.tool_mode(), ToolMode::Cursor);
    // The second click goes to the pointer and not back to the trend tool that was chosen at
    // first.
    click(MIDDLE, Qt::MiddleButton);
    EXPECT_EQ(canvas.tool_mode(), ToolMode::Pointer);
}

TEST_F(ChartGestures, ATimeAxisDragZoomsTimeAlone) {
    press(ON_TIME_AXIS);
    EXPECT_EQ(cursor(), Qt::SizeHorCursor);
    // 200 px to the right narrow the 200 bars to 90 about the same centre. The 300 px upwards
    // count for nothing on this axis.
    release(ON_TIME_AXIS + QPoint(200, -300));

    EXPECT_TRUE(same_range(x(), Range::around(1100, 200 * 0.45)));
    EXPECT_EQ(y(), start.y);
    EXPECT_EQ(cursor(), Qt::ArrowCursor);

    drag(MIDDLE, {100, 0});
    EXPECT_NE(y(), start.y) << "the autofit is back";
}

TEST_F(ChartGestures, APriceScaleDragZoomsPricesAndLetsLaterDragsMoveThem) {
    move_to(ON_PRICE_AXIS);
    EXPECT_EQ(cursor(), Qt::SizeVerCursor);
    press(ON_PRICE_AXIS);
    // A wheel turn during the drag must be ignored, or the time range compared below would have
    // changed.
    turn_wheel(120);
    move_to({400, 450});
    // The pointer has left the axis by now, yet the drag still ends here, and the cursor is the
    // plot's again.
    release({400, 450});
    const Range zoomed = Range::around(start.y.center(), start.y.span() * 1.55);
    EXPECT_TRUE(same_range(y(), zoomed));
    EXPECT_EQ(x(), start.x);
    EXPECT_EQ(cursor(), Qt::ArrowCursor);

    // 200 px across would refit automatic prices, as in the first test. After a scale drag they
    // follow the pointer instead: 60 px move them by 0.1 x 1.35 of their span.
    drag(MIDDLE, {200, 60});
    EXPECT_TRUE(same_range(y(), zoomed.shifted(zoomed.span() * 0.1 * 1.35)));
}

TEST_F(ChartGestures, HidingThePriceScaleEndsItsDragAndGivesThePricesBack) {
    press(ON_PRICE_AXIS);
    view.set_price_scale_visible(false);
    move_to(ON_PRICE_AXIS + QPoint(0, 100));
    release(ON_PRICE_AXIS + QPoint(0, 100));
    // A vertical drag moves prices only while they are set by hand, so unchanged prices show that
    // the automatic fit is back.
    drag(MIDDLE, {0, 100});

    EXPECT_EQ(y(), start.y);
}

TEST_F(ChartGestures, AZoomBoxSetsBothRangesAndKeepsItsPrices) {
    // Taken before the drag, because the zoom changes how pixels map to bars and prices.
    const plot::Mapping before = canvas.mapping();
    drag({500, 400}, {-300, -200}, BOX_KEYS);
    // The box is drawn up and to the left, so its corners must be sorted. Pixels count downwards,
    // which makes 400 the lower price.
    const Range prices{before.plot_y(400), before.plot_y(200)};
    EXPECT_TRUE(same_range(x(), {before.plot_x(200), before.plot_x(500)}));
    EXPECT_TRUE(same_range(y(), prices));

    drag(MIDDLE, {200, 50});
    EXPECT_TRUE(same_range(y(), prices));
}

TEST_F(ChartGestures, AZoomBoxThatIsTinyOrLosesAModifierChangesNothing) {
    drag(MIDDLE, {200, 10}, BOX_KEYS);

    const auto* band = view.findChild<QWidget*>("nativeZoomBox");
    press(MIDDLE, BOX_KEYS);
    move_to(MIDDLE + QPoint(99, 49), BOX_KEYS);
    // A QRect counts both corner pixels, so a move of 99 by 49 gives a band of 100 by 50.
    EXPECT_EQ(band->geometry(), QRect(MIDDLE, QSize(100, 50)));
    move_to(MIDDLE + QPoint(100, 50), Qt::ShiftModifier);
    EXPECT_FALSE(band->isVisible());
    // Pressing both keys again does not revive a box that was given up; it takes a new press.
    move_to(MIDDLE + QPoint(150, 80), BOX_KEYS);
    release(MIDDLE + QPoint(150, 80), BOX_KEYS);

    EXPECT_EQ(canvas.view_range(), start);
}

TEST_F(ChartGestures, TheChartIsBusyWhileTheButtonIsHeldAndIdleAfterEveryRelease) {
    for (const QPoint from : {MIDDLE, ON_PRICE_AXIS, ON_TIME_AXIS}) {
        press(from);
        move_to(from - QPoint(10, 10));
        // Holding the button still for a second must not count as the end of the gesture.
        scheduler.advance(1s);
        EXPECT_TRUE(view.has_active_chart_interaction());
        EXPECT_TRUE(view.has_blocking_chart_interaction());

        release(from - QPoint(10, 10));
        scheduler.run_due();
        EXPECT_FALSE(view.has_active_chart_interaction());
        EXPECT_FALSE(view.has_blocking_chart_interaction());
    }
}

TEST_F(ChartGestures, LosingTheWindowInMidDragLeavesNothingStuck) {
    press(ON_TIME_AXIS);
    QWidget other;
    other.show();
    other.activateWindow();
    // An assertion, as the checks below mean nothing unless the focus has really moved.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    EXPECT_FALSE(view.has_active_chart_interaction());
    EXPECT_FALSE(canvas.interaction().gesture_running());
    // This release belongs to a drag that has already been ended, so it must not zoom.
    release(ON_TIME_AXIS + QPoint(100, 0));
    EXPECT_EQ(canvas.view_range(), start);
}

TEST_F(ChartGestures, ANewPairInMidGestureLeavesNothingStuck) {
    const auto* band = view.findChild<QWidget*>("nativeZoomBox");
    const std::pair<QPoint, Qt::KeyboardModifiers> gestures[] = {
        {MIDDLE, {}}, {ON_TIME_AXIS, {}}, {ON_PRICE_AXIS, {}}, {MIDDLE, BOX_KEYS}};
    for (const auto& [from, keys] : gestures) {
        press(from, keys);
        move_to(from - QPoint(40, 40), keys);
        view.set_context("GBPUSD", "H1");
        // The new series has 100 bars, so the range around 1100 that the gesture began with lies
        // far beyond its end.
        load(wavy_bars(0, 100));
        move_to(from - QPoint(80, 80), keys);
        release(from - QPoint(80, 80), keys);
        scheduler.run_due();

        EXPECT_FALSE(view.has_active_chart_interaction());
        EXPECT_FALSE(band->isVisible());
        EXPECT_GE(x().span(), 24);
        EXPECT_TRUE(y().span() > 0 && std::isfinite(y().span()));
        // Restores the pair and its bars, so that the next gesture starts on a full series again.
        view.set_context("EURUSD", "M1");
        load(wavy_bars(0, 2000));
    }
}

TEST_F(ChartGestures, ARightClickBesideThePriceAxisAsksForOneAlert) {
    const QSignalSpy alerts(&view, &NativeChartView::price_alert_add_requested);
    // 113 px from the right edge is too far and 111 px is near enough, so the zone reaches past
    // the axis into the plot.
    click({800 - 113, 200}, Qt::RightButton);
    EXPECT_TRUE(alerts.isEmpty());

    click({800 - 111, 200}, Qt::RightButton);
    // The second click comes 239 ms after the first and is swallowed, so the one alert has the
    // price at y 200.
    scheduler.advance(239ms);
    click(ON_PRICE_AXIS, Qt::RightButton);
    EXPECT_EQ(QList<QVariantList>(alerts),
              (QList<QVariantList>{{"EURUSD", "M1", *canvas.price_for_scene_y(200)}}));

    // Moves on to 240 ms, so that the clicks below are refused for their own reasons: a drawing
    // tool is chosen, or the price is negative.
    scheduler.advance(1ms);
    canvas.set_tool_mode(ToolMode::Path);
    click(ON_PRICE_AXIS, Qt::RightButton);
    canvas.set_tool_mode(ToolMode::Pointer);
    canvas.set_view_range({x(), {-2, -1}});
    click(ON_PRICE_AXIS, Qt::RightButton);
    EXPECT_EQ(alerts.size(), 1);
}

class QuickTimeframe : public ChartGestures {
protected:
    QLineEdit& field() { return *view.findChild<QLineEdit*>("nativeTfQuickInput"); }

    // The base class and its view are built before this member, so the spy listens before SetUp
    // runs.
    QSignalSpy requests{&view, &NativeChartView::timeframe_minutes_requested};
};

TEST_F(QuickTimeframe, RequestsOnlyTheLengthsOfTimeframes) {
    // The field closes on Return whether or not it asks for anything. 90 and 0 are no timeframes,
    // and the sixth digit of "100809" is not taken, which leaves 10080.
    for (const char* typed : {"15", "90", "0", "240", "100809"}) {
        type(typed);
        EXPECT_TRUE(field().isVisible());
        press_key(Qt::Key_Return);
        EXPECT_FALSE(field().isVisible());
    }
    EXPECT_EQ(QList<QVariantList>(requests), (QList<QVariantList>{{15}, {240}, {10080}}));
}

TEST_F(QuickTimeframe, StaysCentredAndClosesWithoutApplying) {
    press_key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(field().isVisible());

    type("5");
    view.resize(1000, 700);
    // The panel around the field is what gets centred, with up to 3 px allowed for rounding.
    EXPECT_LE((field().parentWidget()->geometry().center() - QPoint(500, 350)).manhattanLength(),
              3);
    press_key(Qt::Key_Escape);
    EXPECT_FALSE(field().isVisible());

    type("5");
    click({50, 50});
    EXPECT_FALSE(field().isVisible());

    type("5");
    field().clearFocus();
    // Runs what the loss of focus has queued before the field is checked.
    scheduler.run_due();
    EXPECT_FALSE(field().isVisible());
    EXPECT_TRUE(view.hasFocus());
    EXPECT_TRUE(requests.isEmpty());
}

} // namespace
} // namespace morvane::test
