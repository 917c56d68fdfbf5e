/*
 * Checks what the pointer finds and what follows from it: which drawing lies under a position, how
 * live edits become shapes, and where the focus panel goes. Most tests place shapes on the sample
 * frame, where a bar and a unit of price are ten pixels each, and compare ids, shapes or
 * whole-pixel positions. The search for a place clear of covers is compared instead with a slow
 * exhaustive search over repeatable random cases and long paths. That comparison expects the same
 * point, so ties have to be broken alike in both.
 */
#include "chart/drawings/pointer/focus_panel_policy.h"
#include "chart/drawings/pointer/hit_policy.h"
#include "chart/drawings/pointer/interaction_policy.h"
#include "sample_chart.h"

#include <chrono>
#include <cmath>
#include <random>

namespace morvane::drawings {
namespace {

using enum ShapeKind;

// From pixel (400, 300) to pixel (600, 200), across the days when the market is closed.
DrawingShape rising(ShapeKind kind) {
    return spanning(kind, {bar(40), 100}, {bar(60), 110});
}

DrawingShape stroke(ShapeKind kind) {
    // The kind's name serves as the id, so tests can expect "pen", and two strokes of different
    // kinds count as different drawings.
    return {.id = kind_name(kind),
            .kind = kind,
            .geometry = PointList{{{static_cast<double>(bar(40)), 100}, {0, 100}}}};
}

TEST(Hits, EachKindIsFoundWithinTwoPixelsOfWhatItShows) {
    struct Case {
        DrawingShape shape;
        QPointF hit;
        QPointF miss;
    };
    // Level 100 is at y 300, so 298 is just within reach and 297.5 is not. Several misses lie
    // where a looser test would hit: past the arrow's tip on its own line, on the ruler's bounding
    // box but off its diagonal, and in the corner of the circle's rectangle outside the ellipse.
    // The ray runs level from its first anchor to the right. The risk-reward shape reaches down to
    // its third target, at y 600; without any risk it is found along its entry.
    const Case cases[] = {
        {level("h", 100), {5, 298}, {5, 297.5}},
        {level("over the axis", 100), {799, 300}, {810, 300}},
        {{.id = "v", .kind = VLine, .geometry = AtTime{bar(60)}}, {602, 9}, {603, 9}},
        {rising(Trend), {500, 251}, {500, 255}},
        {rising(Arrow), {601, 200}, {620, 190}},
        {rising(Ruler), {400, 301}, {500, 300}},
        {rising(Ray), {790, 301}, {397, 300}},
        {rising(Box), {601, 250}, {603, 250}},
        {rising(Circle), {601, 250}, {405, 205}},
        {rising(Fib), {645, 190}, {655, 190}},
        {rising(RiskReward), {410, 590}, {390, 590}},
        {spanning(RiskReward, {bar(40), 100}, {bar(60), 100}), {500, 301}, {500, 305}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawing_id_by_proximity({c.shape}, sample_frame(), c.hit), c.shape.id);
        EXPECT_EQ(drawing_id_by_proximity({c.shape}, sample_frame(), c.miss), "")
            << c.shape.id.toStdString();
    }
}

TEST(Hits, TheNearestWinsAndThenTheLater) {
    const auto found = [](const ShapeList& shapes) {
        return drawing_id_by_proximity(shapes, sample_frame(), {500, 251});
    };
    // At x 500 the trend is at y 250, so the pointer is less than a pixel from it and the box
    // loses although it comes first.
    EXPECT_EQ(found({rising(Box), rising(Trend)}), "box");
    // Both levels are one pixel away, and the tie goes to the one later in the list.
    EXPECT_EQ(found({level("under", 105), level("over", 105)}), "over");
}

TEST(Hits, AnItemDecidesOnlyWhereItsAreaCanBeTrusted) {
    const DrawingsPayload payload{{level("near", 100), rising(Trend), stroke(Pen)}};
    // The pointer is on the level at y 300 but 10 px from the trend's nearest end.
    const auto found = [&](const QList<ItemHit>& hits) {
        return drawing_id_at_scene_pos(payload, hits, sample_frame(), {390, 300});
    };
    // The trend's item reports a hit too far from its line to count, and the second id is not in
    // the payload. With no item left to decide, the search by distance finds the level.
    EXPECT_EQ(found({{"trend"}, {"deleted"}}), "near");
    // A pen stroke's item is believed as it is; a trend's only when the hit is on a handle, as in
    // the next case.
    EXPECT_EQ(found({{"trend"}, {"pen"}}), "pen");
    EXPECT_EQ(found({{.shape_id = "trend", .is_handle = true}, {"pen"}}), "trend");
}

TEST(LiveShapes, LandOnBarsAndMayReachBeyondTheLast) {
    // Live positions are in bars: 49.6 lands on bar 50, and 102 is kept although it lies past the
    // plot's right edge. Prices pass through unrounded.
    EXPECT_EQ(
        two_point_live_shape_from_plot_points(rising(Trend), {49.6, 90, 102, 95}, sample_frame())
            .ends(),
        (TwoPoints{{bar(50), 90}, {bar(102), 95}}));
}

TEST(TrendShiftEdit, BeginsOnlyWhenExactlyOneEndHasMoved) {
    const DrawingFocus held{"trend", "trend"};
    const auto begins = [](QLineF live, const DrawingFocus& focus, bool shift) {
        return trend_shift_begin_plan(rising(Trend), live, focus, shift, sample_frame())
            .has_value();
    };
    // The ends started at bars 40 and 60. A shift of 0.1 or 0.2 bars doesn't count as a move while
    // 0.4 does, so here just the second end has moved.
    EXPECT_TRUE(begins({40.1, 100, 60.4, 110}, held, true));
    EXPECT_FALSE(begins({40.1, 100, 60.2, 110}, held, true));
    // With both ends moved the whole line is being dragged, and there is no fixed end to hold on
    // to.
    EXPECT_FALSE(begins({40.4, 100, 60.4, 110}, held, true));
    EXPECT_FALSE(begins({40.1, 100, 60.4, 110}, held, false));
    // Being selected is not enough; the line must also be the one that is being moved.
    EXPECT_FALSE(begins({40.1, 100, 60.4, 110}, {.selected_id = "trend"}, true));
}

TEST(TrendShiftEdit, TheMovedEndKeepsItsPlaceInTheLine) {
    const DrawingShape line = rising(Trend);
    auto session =
        trend_shift_begin_plan(line, {30, 90, 60, 110}, {"trend", "trend"}, true, sample_frame());
    ASSERT_TRUE(session);
    // The draft puts the fixed end first and the moved end second, whichever end of the line was
    // taken.
    EXPECT_EQ(session->draft, (TwoPoints{{bar(60), 110}, {bar(30), 90}}));

    const auto moved = trend_shift_finish_plan(*session, line, 0.01);
    EXPECT_TRUE(moved.changed);
    // Finishing puts the moved end back as the line's first, undoing the draft's order.
    EXPECT_EQ(moved.updated_shape.ends(), (TwoPoints{{bar(30), 90}, {bar(60), 110}}));

    // The draft is back where the edit began, while the shape passed in has its end at bar 30. No
    // change is reported, so the comparison is with the start of the edit and not with the shape
    // passed in.
    session->draft.second = line.ends().first;
    EXPECT_FALSE(trend_shift_finish_plan(*session, moved.updated_shape, 0.01).changed);
}

PanelPositionPlan placed(const DrawingShape& shape, QRectF item = {}, QPoint offset = {}) {
    // The target is dereferenced unchecked, so this is only for shapes that have one; a path
    // without points has none.
    return drawing_focus_panel_position_plan(*drawing_focus_target(shape, sample_frame(), item),
                                             {300, 40}, {800, 600}, offset);
}

TEST(FocusPanel, SitsAboveTheDrawingOrBelowItAndInsideTheViewport) {
    const DrawingShape text{.id = "t", .kind = Text, .geometry = Anchor{bar(30), 125}};
    // The panel is centred on the target and ends 10 px above it: for the box from 400 to 600 with
    // its top at 200, x is 500 - 150 = 350 and y is 200 - 40 - 10 = 150. The circle's top at 10
    // leaves no room, so the panel goes 10 px below its bottom, to 310. The box from 10 to 590
    // leaves room on neither side and the panel stays at the top margin of 8. The same margin
    // limits the far ends to 800 - 300 - 8 = 492 and 600 - 40 - 8 = 552.
    const std::pair<PanelPositionPlan, QPoint> cases[] = {
        {placed(level("h", 100)), {8, 250}},
        {placed({.kind = VLine, .geometry = AtTime{bar(30)}}), {150, 250}},
        {placed(rising(Trend), {0, 0, 50, 50}), {250, 250}},
        {placed(stroke(Pen)), {250, 250}},
        {placed(spanning(Trend, {bar(70), 127}, {})), {492, 8}},
        {placed(spanning(Trend, {bar(70), -1e30}, {})), {492, 552}},
        {placed(rising(Box)), {350, 150}},
        {placed(spanning(Circle, {bar(40), 129}, {bar(60), 100})), {350, 310}},
        {placed(spanning(Box, {bar(40), 129}, {bar(60), 71})), {350, 8}},
        {placed(spanning(RiskReward, {bar(40), 100}, {bar(60), 98})), {350, 190}},
        {placed(text, {300, 30, 40, 20}), {170, 70}},
    };
    for (const auto& [plan, expected] : cases) {
        EXPECT_EQ(plan.position, expected)
            << plan.position.x() << ", " << plan.position.y() << " for y " << expected.y();
    }
    // The panel is wider than this viewport, so both margins can't be kept and the left one wins.
    EXPECT_EQ(drawing_focus_panel_position_plan({{100, 300}}, {300, 40}, {200, 600}).position.x(),
              8);
    EXPECT_FALSE(drawing_focus_target({.kind = Path, .geometry = PointList{}}, sample_frame()));
}

TEST(FocusPanel, TheLockBadgeStaysWhenThePanelIsDraggedAway) {
    const PanelPositionPlan plan = placed(rising(Trend), {}, {40, -500});
    // The placement leaves out the user's offset; the position adds it and is then kept inside, so
    // -250 becomes 8. The badge follows the placement, centred on x 400.
    EXPECT_EQ(plan.placement, QPoint(250, 250));
    EXPECT_EQ(plan.position, QPoint(290, 8));
    EXPECT_EQ(plan.lock_badge, QPoint(388, 220));
}

TEST(FocusPanel, HidesForWhatCannotBeStyledNow) {
    using enum PanelVisibility;
    const auto visibility = [](const DrawingShape& shape, const QString& moving, bool draft) {
        // The shape is always the selected one, so only what is being moved, the draft and the
        // shape itself vary.
        return drawing_focus_panel_visibility_plan(&shape, {shape.id, moving}, true, draft);
    };
    // Neither a lock nor the moving of another drawing hides the panel.
    EXPECT_EQ(visibility(locked(level("a", 1)), "other", false), Visible);
    EXPECT_EQ(visibility(level("a", 1), "a", false), Moving);
    EXPECT_EQ(visibility(level("a", 1), "", true), DraftActive);
    EXPECT_EQ(visibility(stop_line("a", 1), "", false), PendingOrder);
    EXPECT_EQ(visibility(auto_box("demo"), "", false), AutoRiskReward);
}

// Every place beside every cover tried against every cover: slow, but plainly what the placement
// asks for.
QPoint clear_place_by_trying_all(const QList<QRect>& covers, const QRect& widget, QSize viewport,
                                 const QRect& drawing) {
    const auto is_covered = [&](const QRect& place) {
        return std::ranges::any_of(covers, [&](const QRect& c) { return c.intersects(place); });
    };
    // A widget that nothing covers stays put, even if it hides the drawing or sticks out of the
    // viewport.
    if (!is_covered(widget))
        return widget.topLeft();
    QList<int> lefts{widget.left()};
    QList<int> tops{widget.top()};
    // The drawing offers places beside it as the covers do, but it doesn't rule out a place;
    // hiding it only costs.
    for (const QRect& obstacle : covers + QList{drawing}) {
        const QRect padded = obstacle + (QMargins() + 4);
        // QRect::right() is the last pixel inside, hence the + 1. A cover from 100 to 114 is
        // padded to 118 and gives left 119, with four free pixels between; on the other side, a
        // widget 300 wide starts at 96 - 300 = -204.
        lefts << padded.right() + 1 << padded.left() - widget.width();
        tops << padded.bottom() + 1 << padded.top() - widget.height();
    }
    QList<QRect> places;
    for (const int left : lefts) {
        for (const int top : tops) {
            const QRect place(QPoint(left, top), widget.size());
            if (QRect({}, viewport).contains(place) && !is_covered(place))
                places.append(place);
        }
    }
    const auto cost = [&](const QRect& place) {
        const QRect hidden = place & drawing;
        // The hidden area counts first and the distance moved only breaks ties. Places that don't
        // meet the drawing cost no area, as the intersection is then empty.
        return std::pair(hidden.width() * hidden.height(),
                         (place.topLeft() - widget.topLeft()).manhattanLength());
    };
    // When nothing fits, the widget keeps its covered place. Among equal costs min takes the
    // first, so the order in which lefts and tops were gathered is part of the expected result.
    return (places.isEmpty() ? widget : std::ranges::min(places, {}, cost)).topLeft();
}

struct ClearOfCase {
    QList<QRect> covers;
    QRect widget;
    QSize viewport;
    QRect drawing;
};

// Handles along a line to and fro over the middle of the viewport, as a long path has them.
ClearOfCase path_handles(int count, QSize viewport, QRect widget) {
    ClearOfCase path{.widget = widget, .viewport = viewport};
    for (int index = 0; index < count; ++index) {
        // For a viewport of 800 by 600 the centres swing between x 200 and 600 while y runs from
        // 120 down to almost 480.
        const QPoint center(
            static_cast<int>(viewport.width() * (0.5 + 0.25 * std::sin(index * 0.1))),
            static_cast<int>(viewport.height() * (0.2 + 0.6 * index / count)));
        // One pixel grown by 7 on each side makes a handle of 15 by 15.
        path.covers.append(QRect(center, QSize(1, 1)) + (QMargins() + 7));
        path.drawing |= path.covers.constLast();
    }
    // Added after the loop so that the strip counts as a cover but not as part of the drawing.
    path.covers.append({0, 0, 40, viewport.height()}); // The tools.
    return path;
}

// Random covers on a coarse grid so that places tie and sides touch, some of them empty or
// reversed, with drawings small, large or none, and viewports down to nothing.
QList<ClearOfCase> clear_of_cases() {
    // The fixed seed makes a failing case come back on the next run of the same build.
    std::mt19937 random(26);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution(low, high)(random);
    };
    // Multiples of 4 match the padding of 4 used for places, which makes sides meet exactly far
    // more often than free numbers would.
    const auto on_grid = [&](int low, int high) { return between(low / 4, high / 4) * 4; };
    QList<ClearOfCase> cases;
    for (int index = 0; index < 6000; ++index) {
        ClearOfCase next;
        next.viewport = between(0, 20) == 0 ? QSize(between(0, 40), between(0, 40))
                                            : QSize(between(100, 900), between(80, 700));
        // Half of the widgets have the panel's size, a quarter the badge's, and the rest any size
        // down to nothing.
        const QSize size = between(0, 1) == 0   ? QSize(300, 40)
                           : between(0, 1) == 0 ? LOCK_BADGE_SIZE
                                                : QSize(between(0, 200), between(0, 120));
        next.widget = {QPoint(on_grid(-50, 950), on_grid(-50, 750)), size};
        const int count = between(0, 3) == 0 ? between(0, 3) : between(1, 40);
        for (int cover = 0; cover < count; ++cover) {
            // One in ten is empty or reversed, two are large, and the other seven have the size of
            // a handle.
            const int shape = between(0, 9);
            const QPoint corner(on_grid(-60, 960), on_grid(-60, 760));
            next.covers.append(shape == 0 ? QRect(corner, QSize(between(-30, 0), between(-30, 30)))
                               : shape <= 2 ? QRect(corner, QSize(on_grid(0, 400), on_grid(0, 300)))
                                            : QRect(corner, QSize(15, 15)));
        }
        if (between(0, 2) == 0)
            next.covers.append(next.widget.adjusted(8, 4, -8, -4)); // So that the widget moves.
        // 0 leaves the drawing empty. 2 covers the whole viewport, so that each place inside hides
        // equally much and the distance alone decides; 3 begins under the widget itself.
        const int drawing = between(0, 3);
        if (drawing == 1)
            next.drawing = QRect(QPoint(on_grid(-100, 900), on_grid(-100, 700)),
                                 QSize(on_grid(0, 600), on_grid(0, 500)));
        else if (drawing == 2)
            next.drawing = QRect({}, next.viewport).adjusted(-20, -20, 20, 20);
        else if (drawing == 3)
            next.drawing = QRect(next.widget.center(), QSize(between(-40, 300), between(-40, 200)));
        cases.append(next);
    }
    // Some widgets start outside the smaller viewports, such as x 500 in a width of 320.
    for (const QSize viewport : {QSize(1366, 520), QSize(800, 600), QSize(320, 200)}) {
        for (const QRect widget : {QRect(100, 60, 300, 40), QRect(683, 150, 300, 40),
                                   QRect(500, 300, 24, 24), QRect(8, 8, 300, 40)}) {
            for (const int count : {1, 2, 30, 200})
                cases.append(path_handles(count, viewport, widget));
        }
    }
    return cases;
}

TEST(FocusPanel, GoesWhereTryingEveryPlaceBesideTheCoversWouldPutIt) {
    int moved = 0;
    for (const ClearOfCase& sample : clear_of_cases()) {
        const QPoint expected = clear_place_by_trying_all(sample.covers, sample.widget,
                                                          sample.viewport, sample.drawing);
        const QPoint placed =
            position_clear_of(sample.covers, sample.widget, sample.viewport, sample.drawing);
        ASSERT_EQ(placed, expected)
            << "widget " << sample.widget.x() << ", " << sample.widget.y() << " of "
            << sample.widget.width() << " x " << sample.widget.height() << " among "
            << sample.covers.size() << " covers";
        // Counts the cases in which the widget had to move; without the check at the end, samples
        // that mostly leave it in place would pass while testing little.
        moved += placed != sample.widget.topLeft();
    }
    EXPECT_GT(moved, 2000);
}

// A path of a thousand corners, each with a handle, is placed against at every pan frame.
TEST(FocusPanel, FindsAPlaceAmongThousandsOfHandlesInLittleTime) {
    // The first handle, around (683, 104), reaches up to y 97 and so overlaps the panel's lowest
    // rows, which end at 99. The panel therefore has to move.
    const ClearOfCase path = path_handles(1000, {1366, 520}, {533, 60, 300, 40});
    const auto start = std::chrono::steady_clock::now();
    const QPoint placed = position_clear_of(path.covers, path.widget, path.viewport, path.drawing);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_NE(placed, path.widget.topLeft());
    // Compared with the covers directly, as the exhaustive search would be too slow for a thousand
    // of them.
    EXPECT_FALSE(std::ranges::any_of(path.covers, [&](const QRect& cover) {
        return cover.intersects({placed, path.widget.size()});
    }));
}

TEST(PanelOffsets, StrokesShareOneUntilTheLastIsGone) {
    PanelOffsets offsets;
    // What is kept is the position less the placement: (30, 40) - (10, 10) = (20, 30).
    offsets.store(stroke(Pen), {30, 40}, {10, 10});
    offsets.store(stroke(Path), {11, 12}, {10, 10});

    // The pen stroke is gone, but the marker reads the offset stored for it, so the two kinds
    // share one entry, which lasts while either is present. The path has its own.
    offsets.prune({{stroke(Marker), stroke(Path)}});
    EXPECT_EQ(offsets.saved_offset(stroke(Marker)), QPoint(20, 30));
    EXPECT_EQ(offsets.saved_offset(stroke(Path)), QPoint(1, 2));

    // With no stroke left both entries go, and an unknown offset reads as zero.
    offsets.prune({{rising(Box)}});
    EXPECT_EQ(offsets.saved_offset(stroke(Marker)), QPoint());
    EXPECT_EQ(offsets.saved_offset(stroke(Path)), QPoint());
}

} // namespace
} // namespace morvane::drawings
