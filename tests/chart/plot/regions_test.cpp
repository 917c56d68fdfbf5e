/*
 * Checks the figures that a user can click, drag and reshape on a plot: which part takes a drag,
 * where the figure ends up and which signals it sends. Regions are made through add(), which logs
 * their signals by name in heard, while drags that no figure takes land in view_drags. Positions
 * are given in plot units and turned into pixels by the fixture, so the expected coordinates
 * follow from the distance dragged. The last two tests look at pixels instead.
 */
#include "chart/plot/plot_fixture.h"
#include "chart/plot/ui/area_regions.h"
#include "chart/plot/ui/line_regions.h"
#include "chart/plot/ui/point_items.h"
#include "chart/plot/ui/region_handle.h"

#include <QMenu>
#include <QScreen>
#include <QSignalSpy>

namespace morvane::plot {
namespace {

using testing::ElementsAre;

class Regions : public PlotFixture {
protected:
    template <class Region, class... Args>
    Region& add(Args&&... args) {
        auto* region = new Region(plot, std::forward<Args>(args)...);
        // Regions start out movable here; a test of a locked one has to switch that off. The
        // signals are connected after this, so the log holds nothing from the setup.
        region->set_movable(true);
        const auto log = [&](auto signal, const char* name) {
            QObject::connect(region, signal, [this, name] { heard.append(name); });
        };
        log(&RegionItem::clicked, "clicked");
        log(&RegionItem::change_started, "started");
        log(&RegionItem::changed, "changed");
        log(&RegionItem::change_finished, "finished");
        return *region;
    }

    QStringList heard;
};

TEST_F(Regions, OnlyTheUsersEditsAreAnnounced) {
    auto& segment = add<SegmentRegion>(QPointF(0, 0), QPointF(1, 1));
    segment.set_ends({10, 10}, {30, 30});
    EXPECT_TRUE(heard.isEmpty());

    click(at(20, 20));
    drag(at(20, 20), at(25, 18));
    // The drag's two moves give one "changed" each, between a single start and finish. set_ends()
    // above was silent, as it is the program's own change.
    EXPECT_THAT(heard, ElementsAre("clicked", "started", "changed", "changed", "finished"));
    // From (20, 20) to (25, 18) is a shift of (5, -2), and both ends take it.
    EXPECT_EQ(segment.points(), (QPolygonF{{15, 8}, {35, 28}}));
    EXPECT_TRUE(view_drags.empty());
}

TEST_F(Regions, AHandleKeepsItsDragWhenItIsHiddenMeanwhile) {
    auto& segment = add<SegmentRegion>(QPointF(10, 10), QPointF(30, 30));
    // The handle disappears at the very start of its drag. It must still receive the later moves
    // and the release, or the end would stop short of (60, 20).
    QObject::connect(&segment, &RegionItem::change_started,
                     [&] { segment.set_handles_visible(false); });
    drag(at(30, 30), at(60, 20));
    EXPECT_EQ(segment.points(), (QPolygonF{{10, 10}, {60, 20}}));
    EXPECT_EQ(heard.last(), "finished");
}

TEST_F(Regions, ALockedRegionIsClickedButItsDragGoesToTheView) {
    auto& box = add<RectRegion>(QRectF(10, 10, 20, 20));
    box.set_movable(false);
    box.set_handles_visible(false);
    click(at(20, 20));
    // (30, 30) is a corner, where a visible handle would have taken the drag.
    drag(at(30, 30), at(50, 40));
    EXPECT_THAT(heard, ElementsAre("clicked"));
    EXPECT_EQ(box.rect(), QRectF(10, 10, 20, 20));
    EXPECT_FALSE(view_drags.empty());
}

TEST_F(Regions, AreaHandlesMoveOnlyTheirOwnEdgesAndStopAtTheBounds) {
    auto& box = add<RectRegion>(QRectF());
    box.set_max_bounds(QRectF(0, 0, 60, 45));
    EXPECT_EQ(box.handles().size(), 8U);
    const struct {
        // Past the opposite edge the rectangle stays normalised: the bottom edge taken from 10 to
        // 40 gives 30..40. Out of bounds an edge stops at 60 or 45, while the body keeps its size
        // and stops as a whole, at x 40 for a width of 20.
        QPointF from, to;
        QRectF expected;
    } cases[] = {
        {{30, 30}, {40, 35}, {10, 10, 30, 25}}, // a corner
        {{10, 20}, {5, 28}, {5, 10, 25, 20}},   // an edge
        {{20, 10}, {20, 40}, {10, 30, 20, 10}}, // past the opposite edge
        {{30, 30}, {90, 49}, {10, 10, 50, 35}}, // a corner, out of bounds
        {{20, 20}, {95, 22}, {40, 12, 20, 20}}, // the body, out of bounds
    };
    for (const auto& [from, to, expected] : cases) {
        // Each case starts from the same rectangle, so none depends on the one before.
        box.set_rect({10, 10, 20, 20});
        drag(at(from.x(), from.y()), at(to.x(), to.y()));
        EXPECT_EQ(box.rect(), expected) << to.x() << ", " << to.y();
    }
}

TEST_F(Regions, AnEllipseIsNotHitInTheCornersOfItsRectangle) {
    auto& ellipse = add<EllipseRegion>(QRectF(10, 10, 20, 20));
    EXPECT_EQ(ellipse.handles().size(), 4U);
    // (11, 11) is 9 units from the centre both ways. With a radius of 10 that gives 0.81 + 0.81 =
    // 1.62, which is outside the ellipse.
    click(at(11, 11));
    EXPECT_TRUE(heard.isEmpty());
    drag(at(30, 20), at(44, 26));
    // The right handle changes only the width, 44 - 10 = 34; the 6 units upwards are ignored.
    EXPECT_EQ(ellipse.rect(), QRectF(10, 10, 34, 20));
}

TEST_F(Regions, ADragSurvivesARenumberedAxisAndCanBeCancelled) {
    auto& segment = add<SegmentRegion>(QPointF(10, 10), QPointF(30, 30));
    press(at(20, 20));
    move(at(22, 20));
    plot.view_box().set_x_range({300, 400});
    // The axis and the segment are renumbered together in mid-drag, so the point grabbed at 20 is
    // now 320. The move to 325 is then 5 units from the grab, and the start is 310 + 5.
    segment.shift_x(300);
    move(at(325, 20));
    EXPECT_EQ(segment.start(), QPointF(315, 10));

    plot.plot_scene().cancel_drag();
    release(at(325, 20));
    // Cancelling restores the ends from before the drag in the new numbering, 310 and not 10, so
    // shift_x() has to move the remembered ends too.
    EXPECT_EQ(segment.start(), QPointF(310, 10));
    EXPECT_FALSE(heard.contains("finished"));
}

TEST_F(Regions, ThePickBandKeepsItsPixelsAtEveryZoom) {
    auto& path = add<PolylineRegion>(QPolygonF{{0, 1.1}, {100, 1.1}});
    // From a ten-thousandth of a unit to 100,000 units in height, 5.5 pixels away is a hit and 8
    // is not. A band measured in plot units would fail at one of these.
    for (const double reach : {0.00005, 1.0, 50'000.0}) {
        plot.view_box().set_y_range({1.1 - reach, 1.1 + reach});
        EXPECT_TRUE(path.contains(at(50, 1.1) + QPointF(0, 5.5)));
        EXPECT_FALSE(path.contains(at(50, 1.1) + QPointF(0, 8)));
    }
}

TEST_F(Regions, VerticesAreInsertedNearASegmentAndRemovedDownToTwo) {
    auto& path = add<PolylineRegion>(QPolygonF{{10, 20}, {50, 20}});
    // 12.5 pixels from the segment is too far to insert a vertex, and the path stays as it was.
    EXPECT_FALSE(path.insert_point_from_scene_pos(at(30, 20) + QPointF(0, 12.5)));
    EXPECT_TRUE(path.insert_point_from_scene_pos(at(30, 20)));
    EXPECT_EQ(path.points(), (QPolygonF{{10, 20}, {30, 20}, {50, 20}}));
    EXPECT_EQ(path.handles().size(), 3U);

    click(at(10, 20), Qt::RightButton);
    // The menu must open without an event loop of its own, since the test goes on after click()
    // while it is up.
    auto* menu = plot.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(path.points(), (QPolygonF{{30, 20}, {50, 20}}));
    // The removed vertex takes its handle along at once; a stale one would be a third child.
    EXPECT_EQ(path.childItems().size(), 2);
    // The insertion and the removal each count as a finished edit.
    EXPECT_EQ(heard.count("finished"), 2);
    // Two vertices are the least a path keeps, so this is refused.
    EXPECT_FALSE(path.remove_point(0));
}

TEST_F(Regions, FiguresPaintInsideTheDataAreaOnly) {
    // The left edge lies at 800.2 and is expected as one sharp column at 800. The right edge is
    // far beyond the plot, so pixel 1057, in the right axis, shows whether the fill is clipped.
    auto& box = add<RectRegion>(QRectF(80.02, 10.02, 500, 10));
    box.set_pen(QPen(Qt::red, 1));
    box.set_fill(Qt::blue);
    box.set_handles_visible(false);
    auto* dots = new DotsItem(plot);
    dots->set_brush(Qt::green);
    // The second dot would be at scene (100, 520), inside the bottom axis, and must not appear
    // there.
    dots->set_points({{10, 10}, {10, -2}});

    const QImage image = plot.grab().toImage();
    EXPECT_EQ(image.pixelColor(799, 350), Qt::black);
    EXPECT_EQ(image.pixelColor(800, 350), Qt::red);
    EXPECT_EQ(image.pixelColor(801, 350), Qt::blue);
    EXPECT_EQ(image.pixelColor(1057, 350), Qt::black);
    EXPECT_EQ(image.pixelColor(100, 400), Qt::green);
    EXPECT_NE(image.pixelColor(100, 520), Qt::green);
}

// Stale pixels are what partial repaints get wrong, and only the window's own buffer shows them.
TEST_F(Regions, AMovedFigureIsRepaintedInOnePaintThatLeavesNoTrail) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    const auto is_up_to_date = [&] {
        const QImage shown = plot.screen()->grabWindow(plot.winId()).toImage();
        return shown == plot.grab().toImage().convertToFormat(shown.format());
    };
    auto& box = add<RectRegion>(QRectF(20, 10, 20, 10));
    box.set_pen(QPen(Qt::red, 2));
    box.set_fill(Qt::blue);
    ASSERT_TRUE(wait_until(is_up_to_date));

    // A step aside, a jump across the plot, and a move then out of sight before any paint.
    const std::vector<std::vector<QRectF>> moves{
        {{21, 11, 20, 10}}, {{70, 30, 20, 10}}, {{10, 35, 20, 10}, {200, 35, 20, 10}}};
    for (const auto& steps : moves) {
        // A new spy for each move counts from zero. One paint must cover both the place left and
        // the place taken, also when two steps come before it.
        QSignalSpy paints(&plot, &PlotWidget::painted);
        for (const QRectF& step : steps)
            box.set_rect(step);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(paints.size(), 1) << steps.front().x();
        // x = 200 is outside the range, so after the last move the window must show no trace of
        // the figure.
        EXPECT_TRUE(is_up_to_date()) << steps.front().x();
    }
}

} // namespace
} // namespace morvane::plot
