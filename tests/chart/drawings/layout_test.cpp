/*
 * Checks the pixel, bar and price positions that the layout functions work out for level bands,
 * rulers, zones and arrow heads, without painting anything. The expected numbers rest on the scale
 * of the sample frame: 800 pixels wide, ten pixels to a bar and ten to a unit of price, so bar 40
 * lies at x 400, price 100 at y 300 and price 130 at y 0. Level bands are laid out in pixels, with
 * y growing downwards, while zones and the ruler's label stay in bars and prices. A change to the
 * sample frame therefore shifts most of the expected values.
 */
#include "chart/drawings/layout/arrow_layout.h"
#include "chart/drawings/layout/label_layout.h"
#include "chart/drawings/layout/level_layout.h"
#include "chart/drawings/layout/ruler_layout.h"
#include "chart/drawings/layout/zone_layout.h"
#include "sample_chart.h"

namespace morvane::drawings {
namespace {

using enum ShapeKind;

// A fixed text size keeps the expected boxes independent of installed fonts. The layout adds 4 to
// the width, so a label's box is 24 by 10.
const LevelBandLook LOOK{.measure = [](const QString&, int) { return QSizeF(20, 10); }};

// "label@y" for each level.
QString levels_of(const LevelBandLayout& layout) {
    QStringList levels;
    // The lines lead, since a layout may have lines without labels; value() then gives an empty
    // label instead of reading out of range, and the level reads "@200".
    for (qsizetype i = 0; i < layout.lines.size(); ++i)
        levels << layout.labels.value(i).text + '@' + QString::number(layout.lines[i].line.y1());
    return levels.join(' ');
}

// Level 0 lies at the second anchor's price and level 1 at the first's: 0.236 of the way from 100
// to 110 is 102.36, at y 276.4. The label starts 2 px right of the line's end and is centred on
// its height.
TEST(LevelLayout, FibonacciRunsFromTheSecondAnchorToTheFirst) {
    const auto layout =
        fib_level_band_layout(spanning(Fib, {bar(60), 110}, {bar(40), 100}), sample_frame(), LOOK);
    EXPECT_EQ(levels_of(layout), "0@300 0.236@276.4 0.382@261.8 0.5@250 0.618@238.2 1@200");
    EXPECT_EQ(layout.lines[0].line, QLineF(400, 300, 600, 300));
    EXPECT_EQ(layout.labels[0].box, QRectF(602, 295, 24, 10));

    // Both anchors share a bar, yet the line still gets the width of one bar, 10 px. A level may
    // be a plain number or an object that can hide it.
    const auto bare = fib_level_band_layout(
        spanning(Fib, {bar(10), 110}, {bar(10), 100},
                 R"({"fibShowText": false, "fibLevels": [1, {"value": 0, "visible": false}]})"),
        sample_frame(), LOOK);
    EXPECT_EQ(levels_of(bare), "@200");
    EXPECT_EQ(bare.lines[0].line.dx(), 10);
}

// Six levels share 20 px here while their labels need 60, so the labels have to leave their lines.
TEST(LevelLayout, LabelsOfLevelsCloseTogetherMakeRoomForEachOther) {
    const auto layout =
        fib_level_band_layout(spanning(Fib, {bar(60), 102}, {bar(40), 100}), sample_frame(), LOOK);
    ASSERT_EQ(layout.labels.size(), 6);
    for (qsizetype i = 1; i < layout.labels.size(); ++i) {
        const QRectF& below = layout.labels[i - 1].box;
        const QRectF& above = layout.labels[i].box;
        EXPECT_LE(above.bottom(), below.top()) << layout.labels[i].text.toStdString();
        EXPECT_EQ(above.left(), below.left());
    }
    // Around the middle of their lines, not pushed all to one side.
    double lines = 0;
    double labels = 0;
    for (qsizetype i = 0; i < layout.labels.size(); ++i) {
        lines += layout.lines[i].line.y1();
        labels += layout.labels[i].box.center().y();
    }
    // Equal sums mean equal averages: the labels spread evenly about their lines, whose heights
    // add up to 1745.28.
    EXPECT_NEAR(labels, lines, 1e-6);
}

TEST(LevelLayout, ANarrowBoxLeavesOutTheLabelsThatWouldCoverOthers) {
    // Levels 6 px apart, labels 10 px high.
    const auto narrow = [](int bars) {
        // The stop lies 0.6 above the entry, so the targets follow downwards at 306, 312 and 318.
        return rr_level_band_layout(spanning(RiskReward, {bar(10), 100}, {bar(10 + bars), 100.6}),
                                    sample_frame(), LOOK);
    };
    const auto texts = [](const LevelBandLayout& layout) {
        QStringList texts;
        for (const LevelBandLabel& label : layout.labels)
            texts << label.text + '@' + QString::number(label.box.center().y());
        return texts.join(' ');
    };
    const auto thin = narrow(2);
    EXPECT_EQ(thin.lines.size(), 5);
    // At two bars wide, E at 300 and 2 at 312 give way, because labels 10 px high don't fit 6 px
    // apart. The remaining ones are 12 px apart and stay on their lines.
    EXPECT_EQ(texts(thin), "SL@294 1@306 3@318");
    // Wide enough to tell the levels apart, every label shows, moved off its line if need be.
    EXPECT_EQ(narrow(3).labels.size(), 5);
}

TEST(LevelLayout, LevelsAreCutToThePlotAndLabelsPulledInside) {
    // Level 1 is price 130, just on the plot's top edge, while 1.1 is price 133 at y -30 and is
    // dropped. The label would start at 802 and reach up to -5, so it is pulled to 774, 2 px short
    // of the right edge, and down to 0.
    const auto layout = fib_level_band_layout(
        spanning(Fib, {bar(-20), 130}, {bar(95), 100}, R"({"fibLevels": [1, 1.1]})"),
        sample_frame(), LOOK);
    ASSERT_EQ(layout.lines.size(), 1);
    EXPECT_EQ(layout.lines[0].line, QLineF(0, 0, 800, 0));
    EXPECT_EQ(layout.labels[0].box, QRectF(774, 0, 24, 10));

    // Bars 85 to 95 begin at x 850, right of the plot, which leaves no lines at all.
    const DrawingShape out_of_sight = spanning(Fib, {bar(85), 110}, {bar(95), 100});
    EXPECT_EQ(levels_of(fib_level_band_layout(out_of_sight, sample_frame(), LOOK)), "");
}

TEST(LevelLayout, RiskRewardTargetsLieOppositeTheStop) {
    const auto lay_out = [](double stop, const char* style = "{}") {
        return rr_level_band_layout(spanning(RiskReward, {bar(10), 100}, {bar(10), stop}, style),
                                    sample_frame(), LOOK);
    };
    // The risk is 2, or 20 px, and target n lies n risks beyond the entry on the side away from
    // the stop. With the stop at 102, target 1.5 is price 97, at y 330.
    EXPECT_EQ(levels_of(lay_out(98)), "SL@320 E@300 1@280 2@260 3@240");
    EXPECT_EQ(levels_of(lay_out(102, R"({"rrTpLevels": [1.5, {"value": 2, "visible": false}]})")),
              "SL@280 E@300 1.5@330");
    // A stop at the entry leaves no risk to multiply, so there are no levels.
    EXPECT_EQ(levels_of(lay_out(100)), "");

    const auto layout =
        lay_out(98, R"({"slColor": "?", "sellColor": "#80112233", "fibTextSize": 12})");
    // With both anchors on one bar the band is three bars wide, not one as for Fibonacci levels.
    EXPECT_EQ(layout.lines[0].line.dx(), 30);
    // "?" is no colour, so the stop falls back on sellColor, whose alpha is dropped.
    EXPECT_EQ(layout.lines[0].color, QColor("#112233"));
    EXPECT_EQ(layout.labels[2].color, QColor("#22c55e"));
    EXPECT_EQ(layout.font_size, 12);
}

TEST(RulerLayout, MeasuresPointsPercentAndBars) {
    struct Case {
        TwoPoints ends;
        double min_move;
        const char* text;
    };
    // Points are the price change over the least move, 0.0025 / 0.00001 = 250, and percent is
    // relative to the first price. Bars carry no sign and are at least 1. The last case has no
    // least move and starts from price zero: a change of 2 counts as 200 points, the percentage
    // stays at zero, and 2.5 bars show as 2.
    const Case cases[] = {
        {{{0, 1.1}, {3600, 1.1025}}, 0.00001, "250 pt | +0.23% | 4 bars"},
        {{{3600, 1.1025}, {0, 1.1}}, 0.00001, "-250 pt | -0.23% | 4 bars"},
        {{{0, 100}, {0, 100.125}}, 0.01, "12.5 pt | +0.12% | 1 bars"},
        {{{0, 0}, {2250, 2}}, 0, "200 pt | +0.00% | 2 bars"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruler_label_text(c.ends, c.min_move, 900), c.text);

    const auto label =
        ruler_overlay_label_layout({{bar(40), 110}, {bar(60), 100}}, sample_frame(), true);
    // In bars and prices, not pixels: midway between bars 40 and 60.
    EXPECT_EQ(label.position, QPointF(50, 110));
    EXPECT_EQ(label.font_size, 11);
}

TEST(ZoneLayout, HasALeastSizeAndOnlyABoxExtends) {
    const auto rect = [](ShapeKind kind, Anchor first, Anchor second, const char* style) {
        return zone_display_plot_rect(spanning(kind, first, second, style), sample_frame());
    };
    // Equal anchors still give a zone one bar wide and 0.01 high.
    EXPECT_EQ(rect(Box, {bar(5), 100}, {bar(5), 100}, "{}"), QRectF(5, 100, 1, 0.01));
    // Extending keeps the left side at bar 10 and takes the right one to bar 80, the plot's edge.
    // The circle below ignores the same setting.
    EXPECT_EQ(rect(Box, {bar(20), 110}, {bar(10), 100}, R"({"extendSide": "Right"})"),
              QRectF(10, 100, 70, 10));
    EXPECT_EQ(rect(Circle, {bar(20), 110}, {bar(10), 100}, R"({"extendSide": "both"})"),
              QRectF(10, 100, 10, 10));
}

TEST(ZoneLayout, ALabelLiesWhereItsAlignmentAndPlacementSay) {
    // Bars 10 to 30 and prices 100 to 120: gaps of 0.6 bars and 1.2, a circle's inner radii of
    // 9.4 bars and 8.8, whose ellipse the diagonal through the centre meets 6.42 from it.
    const double diagonal = 1.0 / std::sqrt(1.0 / (9.4 * 9.4) + 1.0 / (8.8 * 8.8));
    // Outside a box, the label moves only above or below and keeps its horizontal anchor, with
    // "middle" going above. Outside a circle it may also stand beside it, and then the horizontal
    // anchor flips so that the text runs away from the circle.
    const struct {
        ShapeKind kind;
        const char* style;
        QPointF position;
        QPointF anchor;
    } cases[] = {
        {Box, R"({"textAlign": "left", "textVAlign": "top"})", {10.6, 118.8}, {0, 1}},
        {Box, R"({"textAlign": "right", "textVAlign": "bottom"})", {29.4, 101.2}, {1, 0}},
        {Box, R"({"textAlign": "right", "textVAlign": "top"})", {29.4, 118.8}, {1, 1}},
        {Box, R"({"textAlign": "left", "textVAlign": "bottom"})", {10.6, 101.2}, {0, 0}},
        {Box, "{}", {20, 110}, {0.5, 0.5}},
        {Box,
         R"({"textAlign": "right", "textVAlign": "bottom", "textPlacement": "outside"})",
         {29.4, 98.8},
         {1, 0}},
        {Box,
         R"({"textAlign": "left", "textVAlign": "middle", "textPlacement": "outside"})",
         {10.6, 121.2},
         {0, 1}},
        {Circle,
         R"({"textAlign": "left", "textVAlign": "top"})",
         {20 - diagonal, 110 + diagonal},
         {0, 1}},
        {Circle,
         R"({"textAlign": "right", "textVAlign": "bottom"})",
         {20 + diagonal, 110 - diagonal},
         {1, 0}},
        {Circle,
         R"({"textAlign": "right", "textVAlign": "top"})",
         {20 + diagonal, 110 + diagonal},
         {1, 1}},
        {Circle,
         R"({"textAlign": "left", "textVAlign": "bottom"})",
         {20 - diagonal, 110 - diagonal},
         {0, 0}},
        {Circle, R"({"textAlign": "left", "textVAlign": "middle"})", {10.6, 110}, {0, 0.5}},
        {Circle, R"({"textVAlign": "top"})", {20, 118.8}, {0.5, 1}},
        {Circle,
         R"({"textAlign": "right", "textVAlign": "bottom", "textPlacement": "outside"})",
         {30.6, 98.8},
         {0, 0}},
        {Circle, R"({"textAlign": "left", "textPlacement": "outside"})", {9.4, 110}, {1, 0.5}},
    };
    for (const auto& entry : cases) {
        // The anchors run from the lower right to the upper left, so the places must come from the
        // sorted sides and not from the order of the anchors.
        DrawingShape shape = spanning(entry.kind, {bar(30), 100}, {bar(10), 120});
        shape.style = style_of(entry.style);
        const LabelPlace place = entry.kind == Box ? box_label_place(shape, sample_frame())
                                                   : circle_label_place(shape, sample_frame());
        EXPECT_NEAR(place.position.x(), entry.position.x(), 1e-9) << entry.style;
        EXPECT_NEAR(place.position.y(), entry.position.y(), 1e-9) << entry.style;
        EXPECT_EQ(place.anchor, entry.anchor) << entry.style;
    }
}

TEST(ArrowLayout, TheHeadGrowsWithThePen) {
    // The points run from the tip over both back corners to the tip again, which closes the
    // outline. Pen 1 gives a head 14 long and 5 to each side, pen 4 one of 22 and 10.4.
    EXPECT_EQ(arrow_head_polygon_points({0, 50, 100, 50}, 1),
              QPolygonF({{100, 50}, {86, 55}, {86, 45}, {100, 50}}));
    EXPECT_EQ(arrow_head_polygon_points({50, 0, 50, 100}, 4),
              QPolygonF({{50, 100}, {39.6, 78}, {60.4, 78}, {50, 100}}));
    // A line without length has no direction, so only its one point comes back.
    EXPECT_EQ(arrow_head_polygon_points({5, 5, 5, 5}, 1).size(), 1);
}

} // namespace
} // namespace morvane::drawings
