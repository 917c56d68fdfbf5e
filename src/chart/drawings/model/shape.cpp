/*
 * Completes shapes and answers basic questions about them. Shapes made on a chart and shapes read
 * from storage both pass through `normalize_shape`, so the same rules hold for both.
 */
#include "chart/drawings/model/shape.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "chart/drawings/kinds/kind_spec.h"

#include <QUuid>

namespace morvane::drawings {

QString shape_type_name(const DrawingShape& shape) {
    if (shape.kind != ShapeKind::Unknown)
        return kind_name(shape.kind);
    // The reader leaves an unknown type among the other fields, which is where this finds it.
    return text_or(trimmed_lower(as_text(shape.other_fields.at("type"))), "shape");
}

bool is_drawable(const DrawingShape& shape) {
    const GeometryForm form = form_of(shape.geometry);
    // The form must also be the one its kind calls for. A horizontal line whose price was refused
    // has `NoGeometry` and fails here.
    if (form == GeometryForm::None || form != kind_spec(shape.kind).form)
        return false;
    return form != GeometryForm::PointList || shape.points().size() >= 2;
}

QString generate_shape_id(int panel_slot) {
    return format_text("native-{}-{}", panel_slot, QUuid::createUuid().toString(QUuid::Id128));
}

// Running it again on its own result changes nothing.
DrawingShape normalize_shape(DrawingShape shape, ShapeHome home) {
    if (shape.id.isEmpty())
        shape.id = generate_shape_id(home.panel_slot);
    if (shape.kind == ShapeKind::Text && shape.text.isEmpty())
        shape.text = DEFAULT_DRAWING_TEXT;
    if (auto* ends = std::get_if<TwoPoints>(&shape.geometry); ends && shape.kind == ShapeKind::Ray)
        *ends = enforce_ray_geometry(*ends, home.timeframe_seconds);
    // Doubling the only point lets the stroke meet the minimum of two in `is_drawable`. An empty
    // stroke stays empty.
    if (auto* list = std::get_if<PointList>(&shape.geometry); list && list->points.size() == 1)
        list->points.append(list->points.constFirst());
    return shape;
}

DrawingShape make_shape(ShapeKind kind, Geometry geometry, ShapeStyle style, ShapeHome home) {
    return normalize_shape({.kind = kind,
                            .owner_slot = home.panel_slot,
                            .style = std::move(style),
                            .geometry = std::move(geometry)},
                           home);
}

} // namespace morvane::drawings
