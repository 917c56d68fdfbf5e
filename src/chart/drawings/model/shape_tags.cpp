/*
 * Sorts shapes by the tag in their style; the predicates build on `shape_tag`, so they agree on
 * how a tag is read.
 */
#include "chart/drawings/model/shape_tags.h"

#include "chart/drawings/model/style_keys.h"

namespace morvane::drawings {

ShapeTag shape_tag(const DrawingShape& shape) {
    // `choice` trims and lowers the text, so " Trade_SLTP " still matches; the constants must
    // therefore stay in lower case.
    const QString tag = shape.style.choice(keys::TAG);
    if (tag == QLatin1StringView(TAG_POSITION_LINE))
        return ShapeTag::PositionLine;
    if (tag == QLatin1StringView(TAG_PENDING_ORDER_LINE))
        return ShapeTag::PendingOrderLine;
    if (tag == QLatin1StringView(TAG_AUTO_RR))
        return ShapeTag::AutoRiskReward;
    return ShapeTag::None;
}

bool is_managed_trade_overlay_shape(const DrawingShape& shape) {
    const ShapeTag tag = shape_tag(shape);
    return tag == ShapeTag::PositionLine || tag == ShapeTag::PendingOrderLine;
}

bool is_auto_rr_drawing_shape(const DrawingShape& shape) {
    return shape.kind == ShapeKind::RiskReward && shape_tag(shape) == ShapeTag::AutoRiskReward;
}

bool should_preserve_pending_order_drag_shape(const DrawingShape& shape) {
    if (shape_tag(shape) != ShapeTag::PendingOrderLine)
        return false;
    const QString role = shape.style.choice(keys::ROLE);
    // Only an explicit "draft" is excluded: a line without a state reads as blank and is
    // preserved.
    return (role == "sl" || role == "tp") && shape.style.choice(keys::STATE) != "draft";
}

} // namespace morvane::drawings
