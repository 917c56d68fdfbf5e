// The stop or target that a drag out of a position's entry line or a placed order's line writes:
// which one it is, which line it becomes, and under which id.
#pragma once

#include "chart/drawings/model/payload.h"

#include <optional>

namespace morvane {

// "buy" or "sell": the side named, else for an order its kind, else the one that the line's text
// speaks of, else a buy.
QString trade_bracket_drag_side_for_style(const drawings::DrawingShape& source);
// "sl" on the losing side of the entry, else "tp", also at the entry itself.
QString trade_bracket_role_for_price(const QString& side, double entry_price, double price);

// Whether a line can start the drag: an entry line, or the line of an order that is placed.
bool is_bracket_source(const drawings::DrawingShape& shape);

// Letters and digits of any script, the rest "-"; a long one is cut and told apart by a digest.
QString stable_slug(const QString& raw, const QString& fallback = {});
// The id that the host gives the same level, so that its next lines replace this one.
QString trade_position_shape_id_for_role(const drawings::DrawingShape& source, const QString& role);
bool trade_position_shape_matches_role(const drawings::DrawingShape& shape, const QString& role,
                                       const drawings::DrawingShape& source);

struct BracketUpsert {
    drawings::ShapeList shapes;
    bool changed = false;
    QString level_id;
};
// Moves the source's level of that role to the price, or adds it. `chart_symbol` and `panel_slot`
// stand in for what the source lacks.
BracketUpsert upsert_trade_bracket_level(const drawings::ShapeList& shapes,
                                         const drawings::DrawingShape& source, const QString& role,
                                         double price, const QString& chart_symbol, int panel_slot,
                                         double price_min_move);

} // namespace morvane
