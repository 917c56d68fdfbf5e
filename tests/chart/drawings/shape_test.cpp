/*
 * Checks that drawings survive the way from stored JSON into memory and back, and that payloads
 * are filtered, merged and compared by the right properties. Loose input is read into one normal
 * form, while a shape that cannot be drawn keeps its stored fields. For whole documents, a broken
 * text has to fail instead of passing for an empty payload.
 */
#include "chart/drawings/model/payload_json.h"
#include "chart/drawings/model/style_keys.h"
#include "sample_shapes.h"

#include <QRegularExpression>

namespace morvane::drawings {
namespace {

TEST(ShapeJson, ReadsEveryAcceptedFormOfGeometry) {
    // Times of a vline or a text are rounded, here with halves going to the even number: 10.5
    // becomes 10 and 11.5 becomes 12, whereas a pen point keeps 1.25. A ray is sorted by time and
    // has p1 as the price of both ends; if both times are 200, the second moves on by the
    // timeframe, to 200 + 3600 = 3800. A path left with one readable point gets it twice.
    const std::pair<const char*, Geometry> cases[] = {
        {R"({"type": " HLine ", "p": "1.5"})", AtPrice{1.5}},
        {R"({"type": "hline", "p": "x"})", AtPrice{0}},
        {R"({"type": "vline", "t": 10.5})", AtTime{10}},
        {R"({"type": "text", "t": 11.5, "p": 2})", Anchor{12, 2}},
        {R"({"type": "trend", "p1": {"t": 10, "p": 1.5}, "p2": {"t": 20, "p": 2.5}})",
         TwoPoints{{10, 1.5}, {20, 2.5}}},
        {R"({"type": "trend", "t1": 1, "p1": {"t": 10, "p": 1.5}, "t2": 2, "p2": 3})",
         TwoPoints{{1, 0}, {2, 3}}},
        {R"({"type": "ray", "t1": 200, "p1": 5, "t2": 100, "p2": 9})",
         TwoPoints{{100, 5}, {200, 5}}},
        {R"({"type": "ray", "t1": 200, "p1": 5, "t2": 200, "p2": 9})",
         TwoPoints{{200, 5}, {3800, 5}}},
        {R"({"type": "path", "points": [{"t": 1, "p": 2}, "x", [1], [3, "x"]]})",
         PointList{{{1, 2}, {1, 2}}}},
        {R"({"type": "pen", "points": [[1.25, 2, 9], {"t": 3}]})", PointList{{{1.25, 2}, {3, 0}}}},
    };
    for (const auto& [json, geometry] : cases) {
        const DrawingShape shape = shape_of(json, {.timeframe_seconds = 3600});
        EXPECT_EQ(shape.geometry, geometry) << json;
        EXPECT_TRUE(is_drawable(shape)) << json;
        // The second read is given no timeframe, so what the first one derived from it, such as
        // the ray's end at 3800, has to be in the written JSON.
        EXPECT_EQ(shape_from_json(*shape_to_json(shape), {}), shape) << json;
    }
}

TEST(ShapeJson, WhatCannotBeDrawnIsWrittenBackUnchanged) {
    for (const char* fields : {
             R"({"type": "Gann", "t1": 1.5, "fan": [1, 2]})",
             R"({"p": 4})",
             R"({"type": "trend"})",
             R"({"type": "vline", "t": "inf"})",
             R"({"type": "box", "t1": 1e300, "p1": 1, "t2": 2, "p2": 3})",
             R"({"type": "pen", "points": [[1, 2], [3, "nan"]]})",
             R"({"type": "pen", "points": "lost"})",
             R"({"type": "path", "points": []})",
         }) {
        // The common fields are all present, so nothing has to be filled in and any difference
        // comes from the fields under test.
        Json stored = Json::parse(R"({"id": "a", "src": 1, "locked": false, "style": {}})");
        stored.update(Json::parse(fields));
        const DrawingShape shape = *shape_from_json(stored, {});
        EXPECT_FALSE(is_drawable(shape)) << fields;
        EXPECT_EQ(with_sorted_keys(*shape_to_json(shape)), with_sorted_keys(stored));
    }
}

TEST(ShapeJson, FillsInAMissingIdOwnerAndText) {
    // A missing, blank or fractional text falls back on the panel slot, 4, but a fractional number
    // is cut, so 1.9 gives 1. Minus one is kept and does not mean a missing owner.
    const std::pair<const char*, int> owners[] = {
        {R"({})", 4},           {R"({"src": " "})", 4},
        {R"({"src": "2"})", 2}, {R"({"src": "1.5"})", 4},
        {R"({"src": 1.9})", 1}, {R"({"src": -1})", -1},
    };
    for (const auto& [json, slot] : owners)
        EXPECT_EQ(shape_of(json, {.panel_slot = 4}).owner_slot, slot) << json;

    const auto matches = [](const QString& id, const char* pattern) {
        return QRegularExpression(pattern).match(id).hasMatch();
    };
    EXPECT_TRUE(matches(shape_of(R"({"id": " ", "type": "Box"})").id, R"(^box-\d{1,18}$)"));
    EXPECT_TRUE(matches(shape_of("{}").id, R"(^shape-\d{1,18}$)"));
    const DrawingShape made = make_shape(ShapeKind::Text, Anchor{}, {}, {.panel_slot = 3});
    EXPECT_TRUE(matches(made.id, "^native-3-[0-9a-f]{32}$"));
    EXPECT_EQ(made.text, "Text");
}

TEST(ShapeStyle, ACopyIsIndependentAndKeyOrderDoesNotCount) {
    const ShapeStyle original = style_of(R"({"lineWidth": "2.7", "showBorder": null, "x": 1})");
    ShapeStyle copy = original;
    copy.set(keys::LINE_WIDTH, 5);
    EXPECT_EQ(original.get(keys::LINE_WIDTH), 2);
    // A stored null counts as missing, so the fallback is returned.
    EXPECT_TRUE(original.get(keys::SHOW_BORDER, true));
    EXPECT_EQ(copy, style_of(R"({"x": 1, "lineWidth": 5, "showBorder": null})"));
    EXPECT_NE(copy, original);
}

TEST(PayloadJson, UnknownKeysAndAwkwardTextsSurviveALoadAndASave) {
    // The comparison is exact, down to spaces, key order and 1.0 not turning into 1. The label
    // holds quotes, a comma and a colon, which a writer that spaced its separators by plain text
    // replacement would damage.
    const QString text =
        R"({"v": 3, "shapes": [{"id": "a", "type": "box", "src": 1, "locked": true, )"
        R"("style": {"z": 1.0, "text": "<b>\"x,\n\":😀</b>"}, "t1": 1, "p1": 2.0, "t2": 3, )"
        R"("p2": 4.5, "_boxBaseT1": 7, "_boxBaseT2": 8, "note": []}], "ts": 99, "by": "me"})";
    const auto payload = parse_drawings_payload(text, {});
    ASSERT_TRUE(succeeded(payload));
    EXPECT_EQ(dump_drawings_payload(*payload), text);
    EXPECT_EQ(dump_drawings_payload({}, PayloadForm::Chart),
              QString(R"({"v":2,"engine":"native","shapes":[]})"));
}

TEST(PayloadJson, ABrokenDocumentIsNeverTakenForAnEmptyOne) {
    for (const char* text : {R"({"shapes": [)", "null", "[]", R"({"shapes": {"id": "a"}})"})
        EXPECT_FALSE(parse_drawings_payload(text, {})) << text;
    // Unreadable entries in a proper list are dropped, so 1 and null leave an empty payload.
    for (const char* text : {" ", EMPTY_DRAWINGS_JSON, R"({"v": 0, "shapes": [1, null]})"})
        EXPECT_EQ(parse_drawings_payload(text, {}), DrawingsPayload{}) << text;
    EXPECT_FALSE(dump_drawings_payload({{level("a", std::nan(""))}}));
}

TEST(Payload, ChartsShowOnlyTheActiveAccountsAutomaticBoxes) {
    // The padded tag and the padded account key below show that outer spaces do not count. The box
    // with an empty key must not match when no account is active.
    const DrawingsPayload all{{level("mine", 1), level("position", 2, R"({"tag": " TRADE_SLTP "})"),
                               stop_line("stop", 3), auto_box("demo"), auto_box("")}};
    EXPECT_EQ(ids_of(filter_runtime_drawings_payload_for_active_account(all, " demo").shapes),
              "mine auto-demo");
    EXPECT_EQ(ids_of(filter_runtime_drawings_payload_for_active_account(all, "").shapes), "mine");
    EXPECT_EQ(ids_of(strip_managed_trade_overlays_from_payload(all).shapes),
              "mine auto-demo auto-");
    EXPECT_EQ(ids_of(trade_positions_payload_from_drawings(all).shapes), "position");
}

TEST(Payload, MergingAndComparingGoByContent) {
    const DrawingsPayload first{{level("a", 1), level("b", 2)}};
    const DrawingsPayload second{{level("b", 2), level("a", 9)}};
    // The identical b is kept once, but both versions of a stay, since they differ in price under
    // the same id.
    EXPECT_EQ(merge_drawings_states(first, second, 5).shapes,
              (ShapeList{level("a", 1), level("b", 2), level("a", 9)}));
    EXPECT_FALSE(has_same_drawings(first, second));

    DrawingsPayload reordered = second;
    reordered.timestamp_ms = 7;
    // Replacing goes by id, so a gets price 1. The different order and the timestamp are then all
    // that is left, and neither counts as a difference.
    ASSERT_TRUE(reordered.replace(level("a", 1)));
    EXPECT_TRUE(has_same_drawings(first, reordered));
    EXPECT_EQ(second.find("a")->price(), 9);
}

} // namespace
} // namespace morvane::drawings
