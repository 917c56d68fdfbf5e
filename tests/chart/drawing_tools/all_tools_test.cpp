// What holds for every tool, worked through mouse and key events.

#include "chart/drawings/model/payload_json.h"
#include "drawing_fixture.h"

namespace morvane::drawings {
namespace {

// One row of the table that the tests below run over.
struct Tool {
    ToolMode mode;
    QPoint grip; // A point of the drawing that is no handle.
};

// Line-like drawings are gripped on the diagonal itself, those that cover an area at a point away
// from it.
constexpr QPoint ON_DIAGONAL{380, 280};
constexpr QPoint BESIDE_DIAGONAL{420, 262};
constexpr QPoint BY{74, 60};

// Each entry runs through every TEST_P below, so a new tool needs only a line here, with a grip
// that hits its drawing.
constexpr Tool TOOLS[] = {
    {ToolMode::HLine, {500, 250}},
    {ToolMode::VLine, {300, 400}},
    {ToolMode::Ray, {500, 250}},
    {ToolMode::Text, {315, 238}},
    {ToolMode::Trend, ON_DIAGONAL},
    {ToolMode::Arrow, ON_DIAGONAL},
    {ToolMode::Ruler, ON_DIAGONAL},
    {ToolMode::Box, BESIDE_DIAGONAL},
    {ToolMode::Circle, BESIDE_DIAGONAL},
    {ToolMode::Fib, BESIDE_DIAGONAL},
    {ToolMode::RiskReward, BESIDE_DIAGONAL},
    {ToolMode::Marker, ON_DIAGONAL},
    {ToolMode::Pen, ON_DIAGONAL},
    {ToolMode::Path, ON_DIAGONAL},
};

class EveryTool : public DrawingFixture, public testing::WithParamInterface<Tool> {
protected:
    // The drawing as it was made, no longer selected, with the pointer back in hand.
    DrawingShape draw_and_leave() {
        const DrawingShape shape = draw(GetParam().mode);
        // Pen and marker stay in hand after a stroke, and with them the click meant to deselect
        // would draw again.
        canvas.set_tool_mode(ToolMode::Pointer);
        click(EMPTY_SPOT);
        return shape;
    }

    // Reads the first shape for a vertical line, so a drawing has to exist before this is called.
    QPoint grip() const {
        // A vertical line lies on the nearest bar, not where it was pressed.
        return kind == ShapeKind::VLine ? QPoint(qRound(place_of(shapes()[0]).x()), 400)
                                        : GetParam().grip;
    }

    // Compares the way from the old place to the new one with the way asked for. A horizontal line
    // has no place in time and a vertical one none in price, so that part is expected to be 0: BY
    // counts as (0, 60) for the first and (74, 0) for the second. Across, half a bar and a pixel
    // are allowed because drawings land on bars.
    void expect_moved(const DrawingShape& shape, QPointF from, QPoint by) {
        const QPointF way = place_of(shape) - from;
        EXPECT_NEAR(way.x(), kind == ShapeKind::HLine ? 0 : by.x(), pixels_per_bar() / 2 + 1);
        EXPECT_NEAR(way.y(), kind == ShapeKind::VLine ? 0 : by.y(), 1.5);
    }

    // Dereferenced unchecked, so every mode in TOOLS has to draw some kind of shape.
    const ShapeKind kind = *kind_drawn_by(GetParam().mode);
};

TEST_P(EveryTool, IsDrawnSelectedMovedUndoneRedoneSavedAndLoaded) {
    const QImage bare = picture();
    const ViewRange window = canvas.view_range();

    const DrawingShape made = draw(GetParam().mode);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(made.kind, kind);
    EXPECT_EQ(selected_id(), made.id);
    // A move by nothing, measured from where the press was: this checks that the drawing begins at
    // FROM, with 0 for the coordinate that a line lacks.
    expect_moved(
        made,
        {kind == ShapeKind::HLine ? 0.0 : FROM.x(), kind == ShapeKind::VLine ? 0.0 : FROM.y()}, {});
    const bool stays_in_hand = kind == ShapeKind::Pen || kind == ShapeKind::Marker;
    EXPECT_EQ(canvas.tool_mode(), stays_in_hand ? GetParam().mode : ToolMode::Pointer);

    canvas.set_tool_mode(ToolMode::Pointer);
    click(EMPTY_SPOT);
    EXPECT_EQ(selected_id(), "");
    // A pixel beside the grip still hits the drawing, and selecting alone adds no report.
    click(grip() + QPoint(1, 1));
    EXPECT_EQ(selected_id(), made.id);
    EXPECT_EQ(reports.size(), 1);

    // The press that selects it drags it too.
    click(EMPTY_SPOT);
    drag(grip(), BY);
    ASSERT_EQ(reports.size(), 2);
    const DrawingShape moved = reports.last().shapes.at(0);
    expect_moved(moved, place_of(made), BY);
    // The drag took hold of the drawing and did not scroll the chart along.
    EXPECT_EQ(canvas.view_range(), window);

    undo();
    EXPECT_EQ(reports.last().shapes, ShapeList{made});
    undo();
    // The drag left the pointer elsewhere; it goes back to the empty spot before the picture is
    // compared with the bare one.
    move_to(EMPTY_SPOT);
    EXPECT_TRUE(reports.last().shapes.isEmpty());
    EXPECT_EQ(picture(), bare);
    // Each shortcut for redo is used once: the first brings the drawing back, the second its move.
    press_key(Qt::Key_Y, Qt::ControlModifier);
    press_key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(reports.last().shapes, ShapeList{moved});

    click(EMPTY_SPOT);
    const QImage drawn = picture();
    EXPECT_NE(drawn, bare);
    const QString saved = dump_drawings_payload(reports.last()).value();
    // Emptied so that the last check on reports shows that a state set from outside is not
    // reported back. The empty state set first makes sure that the shapes come from the saved
    // text.
    reports.clear();
    view.set_drawings_state({});
    view.set_drawings_state(parse_drawings_payload(saved, {}).value());
    EXPECT_EQ(shapes(), ShapeList{moved});
    EXPECT_EQ(picture(), drawn);
    EXPECT_TRUE(reports.isEmpty());

    scheduler.advance(1s);
    EXPECT_FALSE(view.has_active_chart_interaction());
}

TEST_P(EveryTool, IsDuplicatedPastedAndLocked) {
    const DrawingShape source = draw_and_leave();
    const QPoint on_source = grip();

    // Control at the press would give a path another vertex.
    press(on_source);
    // Control during the move and at the release makes the drag leave a copy, which is then the
    // selected one.
    move_to(on_source + BY, Qt::ControlModifier);
    release(on_source + BY, Qt::ControlModifier);
    ASSERT_EQ(shapes().size(), 2);
    EXPECT_EQ(shapes()[0], source);
    EXPECT_EQ(selected_id(), shapes()[1].id);
    expect_moved(shapes()[1], place_of(source), BY);
    undo();
    EXPECT_EQ(shapes(), ShapeList{source});

    press_key(Qt::Key_C, Qt::ControlModifier);
    press_key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(shapes().size(), 2);
    EXPECT_NE(shapes()[1].id, source.id);
    // A pasted copy lies one bar to the right of its source and 8 pixels higher.
    expect_moved(shapes()[1], place_of(source), {qRound(pixels_per_bar()), -8});
    undo();

    layer.document.toggle_selected_shape_lock();
    // Deselected first, so that the selection found afterwards must come from the press: a locked
    // drawing can be selected but not dragged.
    click(EMPTY_SPOT);
    drag(on_source, BY);
    EXPECT_EQ(selected_id(), source.id);
    EXPECT_EQ(shapes(), ShapeList{locked(source)});
}

TEST_P(EveryTool, StaysOnItsBarsWhenOlderOnesArriveInMidDrag) {
    const DrawingShape made = draw_and_leave();
    const QPointF start = place_of(made);
    const QPoint from = grip();
    int older = 0;

    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ControlModifier}) {
        view.set_drawings_state({.shapes = {made}});
        press(from);
        move_to(from + BY / 2, modifier);
        // Each batch has to end where the one before it began: the first starts at -500, the
        // second at -1000. With the 300 bars of the fixture that makes the 1300 counted at the
        // end.
        older += 500;
        view.prepend_candles(test::wavy_bars(-older, 500));
        move_to(from + BY, modifier);
        release(from + BY, modifier);

        // A copy leaves the source where it was.
        expect_moved(shapes().constLast(), start, BY);
        if (modifier)
            EXPECT_EQ(shapes()[0], made);
    }
    EXPECT_EQ(view.all_candles().size(), 1300U);
}

TEST_P(EveryTool, ADragThatIsCutOffLeavesEverythingAsItWas) {
    const DrawingShape made = draw_and_leave();
    const QImage before = picture();
    const std::function<void()> interruptions[] = {
        [&] { lose_window_focus(); },
        [&] {
            // The bars are kept and put back after the return to the first symbol, so that the
            // picture can be compared with the one taken before.
            const CandleSeries bars = canvas.series();
            view.set_context("GBPUSD", "M1");
            EXPECT_EQ(layer.renderer.item(made.id), nullptr);
            view.set_context("EURUSD", "M1");
            canvas.swap_series(bars);
        },
        [&] { view.set_drawings_state({.shapes = {made, level("far", 9.0)}}); },
    };
    for (const auto& interrupt : interruptions) {
        for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ControlModifier}) {
            // The first interruption takes the focus away, so the window is made active again
            // before each round.
            view.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
            view.set_drawings_state({.shapes = {made}});
            const QPoint from = grip();
            press(from);
            move_to(from + BY, modifier);
            // Without a drag under way the interruption would have nothing to cut off and the test
            // would prove nothing.
            ASSERT_NE(layer.drag.moving_shape(), nullptr);

            interrupt();
            EXPECT_FALSE(canvas.interaction().gesture_running());
            // The button is still down after the interruption; the rest of the gesture must not
            // move the drawing or report anything.
            move_to(from + 2 * BY);
            release(from + 2 * BY);
            click(EMPTY_SPOT);
            EXPECT_EQ(shapes()[0], made);
            EXPECT_EQ(reports.size(), 1);
            EXPECT_TRUE(picture() == before);
        }
    }
}

TEST_P(EveryTool, MayBeDeletedByWhoeverHearsOfItsMove) {
    const qsizetype bare_count = scene_item_count();
    draw_and_leave();
    // Connected only after the drawing is made, or its first report would delete it. The slot then
    // runs inside the report of the move, while the release is still being handled.
    QObject::connect(&view, &NativeChartView::drawings_changed,
                     [this] { layer.document.delete_selected_shape(); });

    drag(grip(), BY);
    // Objects given to deleteLater() go only when these events are delivered; until then they
    // could still count as scene items.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(shapes().isEmpty());
    EXPECT_EQ(scene_item_count(), bare_count);
    EXPECT_FALSE(view.has_blocking_chart_interaction());
}

// Names each run after the kind drawn. These names must be unique, so two tools that draw the same
// kind cannot both stand in the table.
INSTANTIATE_TEST_SUITE_P(Drawings, EveryTool, testing::ValuesIn(TOOLS), [](const auto& tool) {
    return kind_name(*kind_drawn_by(tool.param.mode)).toStdString();
});

} // namespace
} // namespace morvane::drawings
