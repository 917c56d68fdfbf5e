/*
 * Shows a draft with two shape previews, one for the drawing itself and one for a dot on the first
 * vertex of a path. DraftGesture calls show as the draft changes and clear when it ends.
 */
#include "chart/drawings/ui/gestures/draft_preview.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/line_styles.h"

namespace morvane::drawings {
namespace {

// It is shown as selected, which makes it one pixel wider.
constexpr int OUTLINE_WIDTH_PX = 1;
constexpr int VERTEX_DOT_PX = 6;

} // namespace

void DraftPreview::show(const DrawingShape& draft) {
    if (draft.kind == ShapeKind::Path)
        _mark_first_vertex(draft);

    if (form_of(draft.geometry) == GeometryForm::PointList)
        _drawing.show(draft);
    else if (draft.kind == ShapeKind::Fib || draft.kind == ShapeKind::RiskReward)
        _drawing.show(draft, ShapePreview::Look::Selected);
    else
        _drawing.show(_dashed_outline(draft), ShapePreview::Look::Selected);
}

void DraftPreview::clear() {
    _drawing.clear();
    _first_vertex.clear();
}

// Until the pointer moves on there is no line, and the press would seem to have done nothing.
void DraftPreview::_mark_first_vertex(const DrawingShape& path) {
    const QList<StrokePoint> points = path.points();
    // Right after the first press the points are A, A and the dot is shown; once the pointer has
    // made them A, B it goes. The list must not be empty, and a path's draft starts with two
    // points.
    if (points != QList<StrokePoint>(2, points.constFirst())) {
        _first_vertex.clear();
        return;
    }
    // Both points are equal, so this stroke has no length and its width makes the dot.
    _first_vertex.show(
        {.kind = ShapeKind::Pen,
         .style = ShapeStyle()
                      .set(keys::PEN_COLOR, drawing_colors(_canvas.theme()).selection)
                      .set(keys::LINE_WIDTH, VERTEX_DOT_PX),
         .geometry = path.geometry});
}

DrawingShape DraftPreview::_dashed_outline(DrawingShape draft) const {
    // Replaces the whole style, but on a copy, so the draft keeps the style that it will be stored
    // with.
    draft.style = ShapeStyle()
                      .set(keys::STROKE_COLOR, drawing_colors(_canvas.theme()).selection)
                      .set(keys::LINE_WIDTH, OUTLINE_WIDTH_PX)
                      .set(keys::FILL_OPACITY, 0.0);
    set_dash(draft.style, QPen(Qt::DashLine).dashPattern());
    return draft;
}

} // namespace morvane::drawings
