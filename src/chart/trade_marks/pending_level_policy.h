// The rules of a pending order's stop and target while they are dragged: where they may go, and
// what they would win or lose there.
#pragma once

#include "chart/drawings/model/payload.h"

#include <optional>

namespace morvane {

// The order line of the same order, or null.
const drawings::DrawingShape* pending_entry_shape(const drawings::ShapeList& shapes,
                                                  const drawings::DrawingShape& level);
// "buy", "sell" or empty: the side that either line names, else the kind of order.
QString pending_trade_side(const drawings::ShapeStyle& level,
                           const drawings::ShapeStyle* order = nullptr);

// A level stays at least one step on its own side of the order price. Nothing for a price that is
// not finite; other lines keep their price.
std::optional<double> pending_constrain_level_price(const drawings::DrawingShape& level,
                                                    const drawings::DrawingShape* order,
                                                    double price, double chart_min_move);

struct PendingLevelBadge {
    QString text; // "P/L -12.50"
    QString fill;
    QString stroke;
    QString text_color;
};
std::optional<PendingLevelBadge> pending_level_live_badge(const drawings::DrawingShape& level,
                                                          const drawings::DrawingShape* order,
                                                          double price);
// "SL  P/L -12.50", or "SL" alone; other lines keep their text.
QString pending_level_live_label(const drawings::DrawingShape& level,
                                 const drawings::DrawingShape* order, double price);
// The level as it is stored after a drag: its new text, and no badge until the host sends one.
drawings::DrawingShape with_pending_level_live_style(drawings::DrawingShape level,
                                                     const drawings::DrawingShape* order,
                                                     double price);

} // namespace morvane
