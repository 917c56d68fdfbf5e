/*
 * Follows drawings from the first press to the release or click that ends them, and checks what
 * may change, end or drop them on the way. Most tests put a tool in hand, send mouse events
 * through the fixture, and then read the finished shapes or the items in the scene. A draft is not
 * reported while it is being drawn, so an empty list of reports means that nothing was finished.
 */
#include "chart/drawings/ui/items/level_band_overlay_item.h"
#include "drawing_fixture.h"

namespace morvane::drawings {
namespace {

using Drafting = DrawingFixture;

TEST_F(Drafting, ShowsAPreviewInTheStyleToComeAndOutlastsEscapeAChangeOfToolAndTheWindow) {
    // Two levels in this style must give two lines in the preview, which shows that the draft asks
    // this source for its style.
    layer.draft.set_style_source(
        [](ShapeKind, ThemeMode) { return style_of(R"({"fibLevels": [0, 1]})"); });
    canvas.set_tool_mode(ToolMode::Fib);
    begin_drag(FROM, TO - FROM);
    ASSERT_EQ(scene_items<LevelBandOverlayItem>().size(), 1);
    EXPECT_EQ(scene_items<LevelBandOverlayItem>()[0]->layout().lines.size(), 2);
    EXPECT_TRUE(reports.isEmpty());

    // None of these three ends the draft, and the kind is settled at the press: the release makes
    // a Fib although Box was picked in between.
    press_key(Qt::Key_Escape);
    canvas.set_tool_mode(ToolMode::Box);
    lose_window_focus();
    EXPECT_TRUE(layer.draft.active());
    EXPECT_TRUE(view.has_blocking_chart_interaction());
    release(TO);

    ASSERT_EQ(shapes().size(), 1);
    EXPECT_EQ(shapes()[0].kind, ShapeKind::Fib);
    // Still one overlay: the preview must not stay behind beside the finished drawing.
    EXPECT_EQ(scene_items<LevelBandOverlayItem>().size(), 1);
}

TEST_F(Drafting, ADraftCutOffByAnotherSymbolLeavesNothing) {
    const qsizetype bare_count = scene_item_count();
    canvas.set_tool_mode(ToolMode::Box);
    begin_drag(FROM, TO - FROM);
    ASSERT_TRUE(layer.draft.active());
    view.set_context("GBPUSD", "M1");
    release(TO);
    EXPECT_FALSE(view.has_blocking_chart_interaction());
    EXPECT_EQ(scene_item_count(), bare_count);
    // The bars in sight are still those of the previous symbol.
    draw(ToolMode::HLine);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(Drafting, APathNeedsTwoDistinctVertices) {
    canvas.set_tool_mode(ToolMode::Path);
    // Both presses of the double click fall on one point and so make one vertex. The right click
    // ends the path without adding its own point, so too few are left and nothing is drawn.
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, FROM);
    move_to(TO);
    click(TO, Qt::RightButton);
    EXPECT_TRUE(shapes().isEmpty());
    EXPECT_EQ(canvas.tool_mode(), ToolMode::Pointer);

    canvas.set_tool_mode(ToolMode::Path);
    click(FROM);
    // Another tool picked midway does not end the path. The click on the price axis adds a vertex
    // too, which makes three with FROM and TO.
    canvas.set_tool_mode(ToolMode::Trend);
    click(TO);
    click(ON_PRICE_AXIS);
    click(EMPTY_SPOT, Qt::RightButton);
    ASSERT_EQ(shapes().size(), 1);
    EXPECT_EQ(shapes()[0].points().size(), 3);
}

TEST_F(Drafting, ASlowStrokeKeepsItsBendAndAClickLeavesADot) {
    canvas.set_tool_mode(ToolMode::Pen);
    const QImage bare = picture();
    click(EMPTY_SPOT);
    // Deselected so that the pixel differs because of the dot itself and not of marks of its
    // selection.
    layer.document.clear_selection();
    EXPECT_NE(picture().pixel(EMPTY_SPOT), bare.pixel(EMPTY_SPOT));

    press(FROM);
    // Goes down and up again in a V: 1 pixel below FROM at step 1, 30 at step 30 and 0 at step 60.
    // The bend is therefore the lowest price, and it must outlast the thinning of the 60 moves to
    // fewer than 40 points.
    for (int step = 1; step <= 60; ++step)
        move_to(FROM + QPoint(step, 30 - std::abs(step - 30)));
    release(FROM + QPoint(60, 0));

    const QList<StrokePoint> points = shapes().at(1).points();
    const double lowest = std::ranges::min(points, {}, &StrokePoint::price).price;
    EXPECT_NEAR(canvas.mapping().scene_y(lowest), FROM.y() + 30, 2.0);
    EXPECT_LT(points.size(), 40);
}

TEST_F(Drafting, TheMagnetReachesAsFarAsItsMode) {
    const Candle candle = canvas.candles()[230];
    // Distances on both sides of each reach: soft takes 12 pixels but not 20, hard takes 20 but
    // not 35, and a magnet that is off does not take even 5.
    const struct {
        bool on;
        MagnetMode mode;
        int pixels_above;
        bool snaps;
    } cases[] = {{false, MagnetMode::Soft, 5, false},
                 {true, MagnetMode::Soft, 12, true},
                 {true, MagnetMode::Soft, 20, false},
                 {true, MagnetMode::Hard, 20, true},
                 {true, MagnetMode::Hard, 35, false}};
    for (const auto& [on, mode, pixels_above, snaps] : cases) {
        layer.magnet.set_state(on, mode);
        const QPoint near = pixel_of({candle.time, candle.high}) - QPoint(2, pixels_above);
        const Anchor end = draw(ToolMode::Trend, EMPTY_SPOT, near).ends().second;
        EXPECT_EQ(end.time, candle.time);
        // Compared exactly, because a snapped end takes the price of the candle itself and not one
        // worked out from a pixel.
        EXPECT_EQ(end.price == candle.high, snaps) << pixels_above;
    }

    double crosshair_price = 0.0;
    QObject::connect(&view, &NativeChartView::crosshair_moved,
                     [&](auto, auto, EpochSeconds, double price) { crosshair_price = price; });
    canvas.set_tool_mode(ToolMode::Cursor);
    // The last case left the magnet on and hard, so 10 pixels are within its reach. The crosshair
    // is reported through the scheduler, hence the time advanced next.
    move_to(pixel_of({candle.time, candle.high}) - QPoint(0, 10));
    scheduler.advance(100ms);
    EXPECT_EQ(crosshair_price, candle.high);
}

TEST_F(Drafting, ShiftTurnsATrendLineTo45DegreesAndItMayPassTheLastBar) {
    // Leaves room to the right of the last bar for the line to end in.
    scroll_to({260, 360});
    canvas.set_tool_mode(ToolMode::Trend);
    drag(FROM, {150, -120}, Qt::ShiftModifier);

    const TwoPoints ends = shapes().at(0).ends();
    const QPoint way = pixel_of(ends.second) - pixel_of(ends.first);
    // The drag of 150 by 120 is not at 45 degrees by itself. A bar of difference is allowed
    // because the ends land on whole bars.
    EXPECT_NEAR(way.x(), -way.y(), pixels_per_bar());
    EXPECT_GT(ends.second.time, canvas.candles().back().time);
}

TEST_F(Drafting, APressOnThePriceAxisScalesInsteadOfDrawing) {
    const Range before = y();
    draw(ToolMode::Trend, ON_PRICE_AXIS, ON_PRICE_AXIS + QPoint(0, 60));
    EXPECT_TRUE(shapes().isEmpty());
    EXPECT_NE(y(), before);
}

} // namespace
} // namespace morvane::drawings
