/*
 * Checks where the panel of the selected drawing, and the badge of a locked one, appear over the
 * chart. Tests add a drawing at known pixels, which selects it and brings up the panel, then drag,
 * scroll, resize or change the theme and compare geometry. The panel is created by the first
 * selection and is therefore looked up anew through panel(), while the badge and the tools panel
 * are bound once.
 */
#include "chart/drawing_controls/selected_drawing_fixture.h"

#include <QLabel>

namespace morvane::test {
namespace {

using namespace drawings;

// Both references are bound while the fixture is constructed, before SetUp runs, so the view must
// already own these widgets by then.
class FocusPanelTest : public SelectedDrawingFixture {
protected:
    QLabel& badge = child<QLabel>(view, "drawingLockBadge");
    QWidget& tools = child<QWidget>(view, "nativeToolsPanel");
};

TEST_F(FocusPanelTest, SitsOverTheSelectedDrawingAndStepsAsideWhileItIsDragged) {
    EXPECT_FALSE(panel_shown());
    add(ShapeKind::Box, {350, 250}, {450, 350});
    ASSERT_TRUE(panel_shown());
    EXPECT_NEAR(panel().geometry().center().x(), 400, 3);
    // The panel ends 10 pixels above the drawing: the box starts at 250, so the panel's lower edge
    // is at 240. Once the box has moved down by 50, the edge is at 290.
    EXPECT_NEAR(panel().y() + panel().height(), 240, 1);

    press(MIDDLE);
    move_to(MIDDLE + QPoint(0, 50));
    EXPECT_FALSE(panel_shown());
    release(MIDDLE + QPoint(0, 50));
    ASSERT_TRUE(panel_shown());
    EXPECT_NEAR(panel().y() + panel().height(), 290, 1);

    const int before_pan = panel().x();
    // Showing bars 10 places earlier moves the drawing to the right, and the panel has to go with
    // it.
    scroll_to({x().low - 10, x().high - 10});
    EXPECT_GT(panel().x(), before_pan);

    click({200, 500});
    EXPECT_FALSE(panel_shown());
}

// A text's parts follow the view after the panel has heard of the change.
TEST_F(FocusPanelTest, StaysAboveATextWhenThePricesMoveOrTheChartIsResized) {
    const QString id = add(ShapeKind::Text, anchor_at({400, 300}));
    ASSERT_TRUE(panel_shown());
    const auto gap = [&] {
        const QRectF text = view.drawings_layer().renderer.item(id)->scene_rect();
        return text.top() - (panel().y() + panel().height());
    };
    const double usual = gap();
    const Range prices = y();
    // The range rises by 15% of its span, so the text moves down the screen while its price stays
    // the same.
    canvas.set_view_range(
        {x(), {prices.low + 0.15 * prices.span(), prices.high + 0.15 * prices.span()}});
    EXPECT_NEAR(gap(), usual, 1);
    view.resize(view.width(), view.height() + 120);
    EXPECT_NEAR(gap(), usual, 1);
}

TEST_F(FocusPanelTest, LeavesTheFarEndOfAGentlyRisingLineWithinReach) {
    add(ShapeKind::Trend, {350, 300}, {450, 270});
    ASSERT_TRUE(panel_shown());
    // The rectangle is the one spanned by the line's two ends, so the end at (450, 270) stays free
    // to be grabbed.
    EXPECT_FALSE(panel().geometry().intersects({350, 270, 100, 30}));
}

TEST_F(FocusPanelTest, StaysOffTheTimeAxisBelowATallDrawing) {
    // The resize comes before add, which turns pixels into anchors through the mapping of that
    // moment.
    view.resize(800, 330);
    const double times_top = canvas.plot_data_scene_rect().bottom();
    for (const int bottom : {250, 270}) {
        // With its top at 5 the box leaves no room for the panel above it, and its low bottom
        // tempts the panel onto the axis.
        add(ShapeKind::Box, {150, 5}, {250, bottom});
        ASSERT_TRUE(panel_shown());
        EXPECT_LE(panel().geometry().bottom(), times_top) << bottom;
    }
}

TEST_F(FocusPanelTest, APressOnItsFrameNeitherDeselectsNorPans) {
    const QString id = add(ShapeKind::Box);
    const Range before = x();
    const QPoint place = panel().pos();
    // Two pixels below the panel's top edge lies its frame, not a control. The chart must not take
    // the press as one of its own.
    drag(place + QPoint(100, 2), {60, 0});
    EXPECT_EQ(document.focus().selected_id, id);
    EXPECT_EQ(x(), before);
    EXPECT_EQ(panel().pos(), place);
}

TEST_F(FocusPanelTest, RemembersForEachDrawingWhereItWasDragged) {
    const QString first = add(ShapeKind::Box);
    const QPoint usual = panel().pos();
    drag(middle_of("drawingPropertiesGrip"), {20, -100});
    EXPECT_EQ(panel().pos(), usual + QPoint(20, -100));

    add(ShapeKind::Box);
    // The offset belongs to the first drawing; a new one starts at the usual place.
    EXPECT_EQ(panel().pos(), usual);
    document.select(first);
    EXPECT_EQ(panel().pos(), usual + QPoint(20, -100));

    // The drag would carry the panel out of the view, so it has to be held inside.
    drag(middle_of("drawingPropertiesGrip"), {600, 460});
    EXPECT_TRUE(view.rect().contains(panel().geometry()));
}

TEST_F(FocusPanelTest, ALockedDrawingShowsTheBadgeAndCanStillBeDeleted) {
    add(ShapeKind::Trend);
    EXPECT_FALSE(badge.isVisible());
    click(middle_of("lock"));
    ASSERT_TRUE(badge.isVisible());
    // The badge sits above the panel with a gap of 6 pixels.
    EXPECT_EQ(badge.y() + badge.height() + 6, panel().y());

    click(middle_of("delete"));
    EXPECT_TRUE(document.payload().shapes.isEmpty());
    EXPECT_FALSE(panel_shown() || badge.isVisible());
}

// The panel is built when a drawing is first selected. One built after a switch of theme must be
// what one built before it shows, and carry out its requests just the same.
TEST_F(FocusPanelTest, APanelFirstNeededAfterASwitchOfThemeLooksAndWorksAsOneBuiltBefore) {
    // Guards the premise: if the panel existed already, the theme switch below would not come
    // before its construction.
    EXPECT_EQ(view.findChild<DrawingPropertiesPanel*>(), nullptr);
    view.set_theme(ThemeMode::Light);
    add(ShapeKind::Box);
    ASSERT_TRUE(panel_shown());
    const ShapeStyle before = style();
    choose("lineWidth", "4px");
    EXPECT_EQ(style(), before.merged(style_of(R"({"lineWidth": 4})")));
    click(middle_of("lock"));
    EXPECT_TRUE(document.selected_shape()->locked);
    EXPECT_TRUE(badge.isVisible());
    const QImage built_in_light = panel().grab().toImage();

    view.set_theme(ThemeMode::Dark);
    const QImage dark = panel().grab().toImage();
    EXPECT_NE(dark, built_in_light);
    view.set_theme(ThemeMode::Light);
    EXPECT_EQ(panel().grab().toImage(), built_in_light);
    // The theme now changes while the panel is hidden. It must still come back in the dark look,
    // so the picture is compared with the one taken while it was visible.
    document.clear_selection();
    view.set_theme(ThemeMode::Dark);
    document.select(document.payload().shapes.value(0).id);
    ASSERT_TRUE(panel_shown());
    EXPECT_EQ(panel().grab().toImage(), dark);
}

TEST_F(FocusPanelTest, OnASmallChartNothingHidesAControlOrTheTimesAndThePanelSparesTheDrawing) {
    view.resize(341, 330);
    view.set_tools_panel_anchor(4, 40, 42, 250);
    // Being on the stack, the cover is destroyed before the fixture's view and detaches itself
    // from it.
    QWidget cover(&view);
    cover.setGeometry(50, 8, 200, 90);
    view.keep_drawing_panel_clear_of(cover);
    cover.show();

    // Boxes from earlier rounds stay on the chart, but only the newest, selected one has to remain
    // uncovered.
    for (const int top : {10, 60, 150, 250, 280}) {
        SCOPED_TRACE(top);
        add(ShapeKind::Box, {20, top}, {120, top + 10});
        // Locking brings up the badge, so both widgets need a place.
        document.toggle_selected_shape_lock();
        ASSERT_TRUE(panel_shown() && badge.isVisible());
        EXPECT_FALSE(panel().geometry().intersects({20, top, 100, 10}));
        // Nor do they lie over the time axis.
        const QRect above_times(0, 0, view.width(), int(canvas.plot_data_scene_rect().bottom()));
        // Starts as the area above the time axis less the two widgets already there. Each
        // rectangle checked is then taken away, so the badge fails if it overlaps the panel.
        QRegion free = QRegion(above_times) - tools.geometry() - cover.geometry();
        for (const QRect& rect : {panel().geometry(), badge.geometry()}) {
            EXPECT_TRUE((QRegion(rect) - free).isEmpty());
            free -= rect;
        }
    }
}

} // namespace
} // namespace morvane::test
