/*
 * Reads single decisions out of a style, with the kind consulted where a setting applies only to
 * some tools. Numbers are clamped and unreadable colours or names fall back, so callers get a
 * usable value from a damaged style. Line opacity and fill opacity are separate paths that share
 * one key, and shape_render_opacity keeps them from being applied together.
 */
#include "chart/drawings/style/style_policy.h"

#include "base/core/text.h"
#include "base/theming/color.h"
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"

#include <algorithm>

namespace morvane::drawings {

double style_opacity(const ShapeStyle& style) {
    return std::clamp(style.get(keys::OPACITY, 1.0), MIN_LINE_OPACITY, 1.0);
}

double style_fill_opacity(const ShapeStyle& style) {
    // The general opacity stands in for a missing fill opacity, and 0.18 for both. Unlike a line,
    // a fill may go down to 0.
    const double fallback = style.get(keys::OPACITY, DEFAULT_FILL_OPACITY);
    return std::clamp(style.get(keys::FILL_OPACITY, fallback), 0.0, 1.0);
}

double shape_render_opacity(const DrawingShape& shape) {
    // The fill may already use the general opacity. Applying it here as well would turn 0.5 into
    // 0.25.
    return kind_spec(shape.kind).quick.fill ? 1.0 : style_opacity(shape.style);
}

QString shape_label_text(const DrawingShape& shape) {
    QStringList parts{shape.style.get(keys::TEXT).trimmed(),
                      shape.style.get(keys::PROFIT_BADGE_TEXT).trimmed()};
    // A null QString equals an empty one in Qt, so blank parts go and the spaces appear only
    // between two real ones.
    parts.removeAll(QString());
    return parts.join("  ");
}

QPointF text_anchor_for_style(const ShapeStyle& style) {
    const QString across = style.choice(keys::TEXT_ALIGN, "left");
    const QString down = style.choice(keys::TEXT_VALIGN, "top");
    // "right" with "bottom" gives (1, 0): the box's top right corner sits on the position, so the
    // text lies below it and to the left.
    QPointF anchor(0.5, 0.5);
    if (across != "center")
        anchor.setX(across == "left" ? 0.0 : 1.0);
    if (down != "middle")
        anchor.setY(down == "top" ? 1.0 : 0.0);
    return anchor;
}

QColor style_color(const ShapeStyle& style, std::initializer_list<StyleKey<QString>> color_keys,
                   const QString& fallback) {
    for (const StyleKey<QString> key : color_keys) {
        if (const auto color = parse_color(style.get(key)))
            return *color;
    }
    return parse_color(fallback, Qt::white);
}

QString extend_side_name(ExtendSide side) {
    switch (side) {
    case ExtendSide::Left:
        return "left";
    case ExtendSide::Right:
        return "right";
    case ExtendSide::Both:
        return "both";
    case ExtendSide::None:
        break;
    }
    return "none";
}

ExtendSide extend_side_from_name(const QString& name) {
    const QString wanted = trimmed_lower(name);
    // None is left out because it is also the answer for an unknown or blank name.
    for (const ExtendSide side : {ExtendSide::Left, ExtendSide::Right, ExtendSide::Both}) {
        if (extend_side_name(side) == wanted)
            return side;
    }
    return ExtendSide::None;
}

ExtendSide shape_extend_side(const DrawingShape& shape) {
    // Asked first, so that a side stored in the style of a kind without extension has no effect.
    if (!kind_spec(shape.kind).quick.extend_side)
        return ExtendSide::None;
    return extend_side_from_name(shape.style.get(keys::EXTEND_SIDE));
}

} // namespace morvane::drawings
