/*
 * Checks the editing of chart drawings as plain data, without painting anything: stepping back and
 * forth through edits, comparing shapes, copying them and planning style changes. The history
 * tests feed before and after states in as entries and read the restored state back, so the order
 * of the calls within a test matters. The update tests turn a quick setter's result into a plan
 * through one shared helper, then look at the plan's action, next shape and template id.
 */
#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/edit/drawings_history.h"
#include "chart/drawings/edit/duplicate_policy.h"
#include "chart/drawings/edit/equivalence.h"
#include "chart/drawings/edit/update_policy.h"
#include "sample_chart.h"

namespace morvane::drawings {
namespace {

using enum ShapeKind;

// An entry with one level "a", which is also the selected id, so comparing two entries covers the
// selection as well as the price.
DrawingsHistoryEntry at_price(double price) {
    return {{{level("a", price)}}, "a"};
}

TEST(History, UndoAndRedoRestoreDrawingsAndSelection) {
    DrawingsHistory history;
    EXPECT_FALSE(history.undo({}));
    ASSERT_TRUE(history.record(EditOp::Create, {}, at_price(1)));
    ASSERT_TRUE(history.record(EditOp::Update, at_price(1), at_price(2)));
    // A repeat of the step just recorded is refused. Were it stored, the second undo below would
    // give price 1 again instead of the empty entry.
    EXPECT_FALSE(history.record(EditOp::Update, at_price(1), at_price(2)));

    EXPECT_EQ(history.undo({}), at_price(1));
    EXPECT_EQ(history.undo({}), DrawingsHistoryEntry{});
    // A step whose two sides are equal is refused, and it must leave the undone steps alone: the
    // redo on the next line still finds price 1.
    EXPECT_FALSE(history.record(EditOp::Style, at_price(5), at_price(5)));
    EXPECT_EQ(history.redo({}), at_price(1));

    // A real change made after an undo drops what could be redone, here the step from 1 to 2.
    ASSERT_TRUE(history.record(EditOp::Update, at_price(1), at_price(3)));
    EXPECT_FALSE(history.redo({}));
}

TEST(History, TheOldestStepsFallOff) {
    DrawingsHistory history;
    // The steps run from 0→1 up to 120→121. An undo returns the earlier side, so ending at price 1
    // means that 0→1 was dropped and 120 steps were kept.
    for (int step = 0; step < 121; ++step)
        history.record(EditOp::Update, at_price(step), at_price(step + 1));
    std::optional<DrawingsHistoryEntry> oldest;
    while (auto entry = history.undo({}))
        oldest = entry;
    EXPECT_EQ(oldest, at_price(1));
}

TEST(History, NeverMovesATradeLine) {
    DrawingsHistory history;
    // Only the stop line's price and the selection differ here, which is not enough for a step.
    EXPECT_FALSE(
        history.record(EditOp::Update, {{{stop_line("sl", 1)}}}, {{{stop_line("sl", 2)}}, "sl"}));

    history.record(EditOp::Create, {{{stop_line("sl", 2), stop_line("filled", 3)}}},
                   {{{stop_line("sl", 2), stop_line("filled", 3), level("a", 5)}}});
    // Since the recorded step, "sl" has moved from 2 to 9 and "filled" has gone. Undo and redo
    // take trade lines from this current payload, so "sl" stays at 9 and "filled" does not come
    // back; only the level "a" leaves and returns.
    const DrawingsPayload now{{level("a", 5), stop_line("sl", 9)}};
    EXPECT_EQ(history.undo(now)->payload.shapes, ShapeList{stop_line("sl", 9)});
    EXPECT_EQ(history.redo(now)->payload, now);
}

// Trading sends a chart's order lines anew after a Clear All took them off: that must not cost the
// step that undoes it. A document with other drawings still ends the steps.
TEST(History, TradeLinesSentAnewKeepTheSteps) {
    DrawingsDocument document;
    document.install({{level("a", 5), stop_line("sl", 2)}});
    document.clear_all_drawings();
    ASSERT_TRUE(document.payload().shapes.isEmpty());

    document.install({{stop_line("sl", 2)}}, TradeLines::Replace);
    document.install({{stop_line("sl", 3)}}, TradeLines::Replace);
    ASSERT_TRUE(document.undo());
    // The level comes from the undone step, but the stop line from the latest install: 3, not the
    // 2 it had when the drawings were cleared.
    EXPECT_EQ(document.payload().shapes, (ShapeList{level("a", 5), stop_line("sl", 3)}));

    document.install({{level("b", 1), stop_line("sl", 3)}});
    EXPECT_FALSE(document.undo());
}

TEST(Equivalence, PricesHaveAToleranceAndStylesHardlyAny) {
    // With a price step of 0.00001, a gap of 0.0000009 passes and one of 0.0000012 does not, so
    // the limit lies at about a tenth of a step. A step of 0 still leaves some tolerance: 0.0004
    // passes.
    EXPECT_TRUE(values_equivalent(level("a", 1.1), level("a", 1.1000009), 0.00001));
    EXPECT_FALSE(values_equivalent(level("a", 1.1), level("a", 1.1000012), 0.00001));
    EXPECT_TRUE(values_equivalent(level("a", 1.1), level("a", 1.1004), 0));
    EXPECT_FALSE(values_equivalent(level("a", 1), locked(level("a", 1)), 1));

    const std::tuple<const char*, const char*, bool> styles[] = {
        {R"({"opacity": 0.5})", R"({"opacity": 0.54})", false},
        {R"({"fibLevels": [{"value": 0.5}]})", R"({"fibLevels": [{"value": 0.51}]})", false},
        {R"({"dash": [4, 4]})", R"({"dash": [4, 4, 1, 4]})", false},
        {R"({"fontSize": 12})", R"({"fontSize": "12"})", false},
        {R"({})", R"({"text": ""})", false},
        {R"({"dash": null, "showBorder": true})", R"({"showBorder": 1.0})", true},
    };
    for (const auto& [left, right, same] : styles) {
        // The price step of 1 is far coarser than the 0.04 between the two opacities, so this also
        // shows that the price tolerance does not reach styles. A null counts as a missing key,
        // and true equals 1.0, but the number 12 differs from the text "12".
        EXPECT_EQ(values_equivalent(level("a", 1, left), level("a", 1, right), 1), same) << right;
        EXPECT_EQ(values_equivalent(level("a", 1, right), level("a", 1, left), 1), same) << right;
    }
}

TEST(Copies, APastedCopyStaysInSightOnAFiveDigitPair) {
    ChartFrame frame = sample_frame();
    EXPECT_EQ(drawing_copy_offsets(frame), (GeometryShift{60, 0.6}));
    frame.pixels.y = {1.1, 1.105};
    frame.price_min_move = 0.00001;
    // Eight price steps, or 1.6% of the 0.005 between the two y values. The 0.6 of the sample
    // frame would be 120 times that range and put the copy far out of view.
    EXPECT_DOUBLE_EQ(drawing_copy_offsets(frame).price, 0.00008);
}

TEST(Copies, DifferOnlyInIdOwnerAndPlace) {
    // Times move by 60 and prices by 2, in each point the kind has: the pen's first point goes
    // from (0.5, 1) to (60.5, 3).
    const std::pair<const char*, Geometry> cases[] = {
        {R"({"type": "hline", "p": 1, "locked": true, "note": 1})", AtPrice{3}},
        {R"({"type": "vline", "t": 1})", AtTime{61}},
        {R"({"type": "text", "t": 1, "p": 1, "text": "hi"})", Anchor{61, 3}},
        {R"({"type": "box", "t1": 1, "p1": 1, "t2": 2, "p2": 2})", TwoPoints{{61, 3}, {62, 4}}},
        {R"({"type": "pen", "points": [[0.5, 1], [2, 2]]})", PointList{{{60.5, 3}, {62, 4}}}},
    };
    for (const auto& [json, geometry] : cases) {
        DrawingShape expected = shape_of(json);
        EXPECT_TRUE(is_copyable_drawing_shape(expected));
        const DrawingShape copy = clone_shape_with_offsets(expected, {.panel_slot = 2}, {60, 2});
        EXPECT_TRUE(copy.id.startsWith("native-2-"));
        // The id is new and only its prefix, which carries the panel slot, is known beforehand.
        // Taking it over lets the equality below cover all the rest, such as the lock of the first
        // case.
        expected.id = copy.id;
        expected.owner_slot = 2;
        expected.geometry = geometry;
        EXPECT_EQ(copy, expected);
    }
    for (const DrawingShape& shape :
         {stop_line("a", 1), auto_box("demo"), shape_of(R"({"type": "hline", "p": "nan"})")})
        EXPECT_FALSE(is_copyable_drawing_shape(shape));
}

// The 5 is the template id in force: it comes back in the plan unless the update selects another.
ShapeUpdatePlan planned(const DrawingShape& shape, const ShapeUpdate& update) {
    return selected_shape_update_plan(shape, update, 5, 1.0);
}

TEST(Updates, QuickSettersWriteTheKeyOfTheKind) {
    const char* before = R"({"dash": [1, 3], "own": 1})";
    // Values are tidied before they are written: " red " is trimmed, a width of 0 becomes 1, and a
    // trend line's opacity of 0 is raised to 0.05, while a box's fill may go down to 0.
    const std::tuple<ShapeKind, ShapeUpdate, const char*> cases[] = {
        {Marker, quick_color_update_plan(Marker, " red "), R"({"markerColor": "red"})"},
        {Box, quick_secondary_color_update_plan(Box, ""), R"({"fillColor": "#ffffff"})"},
        {Box, quick_opacity_update_plan(Box, 0), R"({"fillOpacity": 0})"},
        {Trend, quick_opacity_update_plan(Trend, 0), R"({"opacity": 0.05})"},
        {Trend, quick_line_width_update_plan(0), R"({"lineWidth": 1})"},
        {Trend, quick_dash_update_plan({}), R"({"dash": null})"},
        {Circle, quick_border_visibility_update_plan(Circle, false), R"({"showBorder": false})"},
    };
    for (const auto& [kind, update, change] : cases) {
        const ShapeUpdatePlan plan = planned(spanning(kind, {}, {}, before), update);
        EXPECT_EQ(plan.action, UpdateAction::Changed) << change;
        // The change is merged over the old style, so "own" survives in each case. A null removes
        // its key: clearing the dash leaves only "own".
        EXPECT_EQ(plan.next_shape.style, style_of(before).merged(style_of(change)).without_nulls());
        EXPECT_EQ(plan.template_id, 5);
    }
}

TEST(Updates, WhatChangesNothingIsSkipped) {
    const DrawingShape circle = spanning(Circle, {}, {}, R"({"lineWidth": 2, "dash": null})");
    // The first two set what the circle already has: width 2, and no dash, since its null counts
    // as none.
    const std::pair<DrawingShape, ShapeUpdate> cases[] = {
        {circle, quick_line_width_update_plan(2)},
        {circle, quick_dash_update_plan({})},
        {circle, quick_extend_side_update_plan(circle, ExtendSide::Left)},
        {level("a", 1), quick_secondary_color_update_plan(HLine, "red")},
        {spanning(RiskReward, {}, {}), quick_color_update_plan(RiskReward, "red")},
        {auto_box("demo"), quick_opacity_update_plan(RiskReward, 0.5)},
    };
    for (const auto& [shape, update] : cases)
        EXPECT_EQ(planned(shape, update).action, UpdateAction::Skip) << shape.id.toStdString();

    // Picking a template alone changes no style, yet it is not skipped. The id 0 is a choice of
    // its own and must not fall back to the 5 passed by the helper.
    const ShapeUpdatePlan picked = planned(circle, {.selected_template_id = 0});
    EXPECT_EQ(picked.action, UpdateAction::RefreshOnly);
    EXPECT_EQ(picked.template_id, 0);
}

TEST(Updates, ABoxThatStopsBeingExtendedTakesBackItsTimes) {
    DrawingShape box = spanning(Box, {10, 1}, {20, 2});
    // Each plan is made from the box as the last call left it, so what the first extension
    // remembers has to travel with the shape.
    const auto extend = [&](ExtendSide side) {
        box = planned(box, quick_extend_side_update_plan(box, side)).next_shape;
    };
    extend(ExtendSide::Left);
    // Stands for an extended box that was changed meanwhile, in times and prices both. Going from
    // left to right must not take 0 and 90 for its own times: at the end 10 and 20 are back, the
    // new prices 3 and 4 stay, and the style holds nothing but the side.
    box.geometry = TwoPoints{{0, 3}, {90, 4}};
    extend(ExtendSide::Right);
    extend(ExtendSide::None);
    EXPECT_EQ(box, spanning(Box, {10, 3}, {20, 4}, R"({"extendSide": "none"})"));
}

} // namespace
} // namespace morvane::drawings
