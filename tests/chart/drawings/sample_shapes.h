// Shapes for tests, written as they are stored.
#pragma once

#include "base/core/json.h"
#include "chart/drawings/model/payload.h"
#include "chart/drawings/model/shape_json.h"
#include "support/testing.h"

namespace morvane::drawings {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type; a failed comparison then shows the JSON.
inline void PrintTo(const ShapeStyle& style, std::ostream* out) {
    *out << style.json().dump();
}

// A shape that shape_to_json refuses prints as null.
inline void PrintTo(const DrawingShape& shape, std::ostream* out) {
    *out << shape_to_json(shape).value_or(Json()).dump();
}

inline ShapeStyle style_of(const char* json) {
    return ShapeStyle(Json::parse(json));
}

inline DrawingShape shape_of(const char* json, ShapeHome home = {}) {
    return shape_from_json(Json::parse(json), home).value();
}

inline DrawingShape level(const QString& id, double price, const char* style = "{}") {
    return {
        .id = id, .kind = ShapeKind::HLine, .style = style_of(style), .geometry = AtPrice{price}};
}

// The id is the name of the kind, so two shapes of one kind share an id unless the caller changes
// it.
inline DrawingShape spanning(ShapeKind kind, Anchor first, Anchor second,
                             const char* style = "{}") {
    return {.id = kind_name(kind),
            .kind = kind,
            .style = style_of(style),
            .geometry = TwoPoints{first, second}};
}

// The drag tests rely on tag, role and state together: with another role or a draft state the line
// no longer stays under the pointer.
inline DrawingShape stop_line(const QString& id, double price) {
    return level(id, price, R"({"tag": "trade_pending_order", "role": "sl", "state": "placed"})");
}

inline DrawingShape auto_box(const QString& account_key) {
    DrawingShape shape = spanning(ShapeKind::RiskReward, {0, 100}, {60, 98});
    shape.id = "auto-" + account_key;
    shape.style = ShapeStyle(Json{{"tag", "auto_rr_snapshot"}, {"account_key", account_key}});
    return shape;
}

inline DrawingShape locked(DrawingShape shape) {
    shape.locked = true;
    return shape;
}

// The ids keep the order of the list, so one text comparison checks both membership and order.
inline QString ids_of(const ShapeList& shapes) {
    QStringList ids;
    for (const DrawingShape& shape : shapes)
        ids << shape.id;
    return ids.join(' ');
}

} // namespace morvane::drawings
