// Trade lines as the host sends them, written in a line of JSON.
#pragma once

#include "chart/drawings/model/shape.h"
#include "support/json_literal.h"

namespace morvane::test {

inline drawings::DrawingShape trade_line(const QString& id, double price,
                                         const QString& style_literal) {
    drawings::DrawingShape shape;
    shape.id = id;
    shape.kind = drawings::ShapeKind::HLine;
    shape.owner_slot = 1;
    shape.geometry = drawings::AtPrice{price};
    shape.style = drawings::ShapeStyle(json_literal(style_literal));
    return shape;
}

// A position's line: its tag, role and side, and whatever else the style literal adds.
inline drawings::DrawingShape position_line(const QString& id, double price, const QString& role,
                                            const QString& more = {}) {
    QString style = "{'tag': 'trade_sltp', 'role': '" + role +
                    "', 'ticket': 7, 'uid': 'u7', 'symbol': 'EURUSD', 'side': 'buy', "
                    "'strokeColor': '#9ca3af', 'lineWidth': 1, 'dash': [2, 4]";
    if (!more.isEmpty())
        style += ", " + more;
    return trade_line(id, price, style + "}");
}

inline drawings::DrawingShape pending_line(const QString& id, double price, const QString& role,
                                           const QString& more = {}) {
    QString style = "{'tag': 'trade_pending_order', 'role': '" + role +
                    "', 'client_tag': 'c1', 'order_ticket': 9, 'symbol': 'EURUSD'";
    if (!more.isEmpty())
        style += ", " + more;
    return trade_line(id, price, style + "}");
}

} // namespace morvane::test
