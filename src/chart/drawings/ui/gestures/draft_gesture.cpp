/*
 * Holds at most one unfinished shape between pointer events. A press either stores a finished
 * shape at once or starts the draft, moves reshape it, and a left release, or a right press for a
 * path, commits it to the document. Starting and ending a draft both go through _set_draft, which
 * keeps the preview, the canvas's activity and the signal in step. The handlers return whether
 * they took the event.
 */
#include "chart/drawings/ui/gestures/draft_gesture.h"

#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/edit/equivalence.h"
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/kinds/tool_kinds.h"
#include "chart/drawings/pointer/freehand.h"
#include "chart/drawings/pointer/snap_policy.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/magnet.h"

namespace morvane::drawings {
namespace {

bool is_freehand(ShapeKind kind) {
    return kind == ShapeKind::Pen || kind == ShapeKind::Marker;
}

bool is_made_by_one_press(ShapeKind kind) {
    return kind == ShapeKind::HLine || kind == ShapeKind::VLine || kind == ShapeKind::Ray ||
           kind == ShapeKind::Text;
}

// Throws for a draft of any other form, so callers first make sure that it is a stroke or a path.
QList<StrokePoint>& points_of(DrawingShape& draft) {
    return std::get<PointList>(draft.geometry).points;
}

} // namespace

DraftGesture::DraftGesture(ChartCanvas& canvas, DrawingsDocument& document, const Magnet& magnet)
    : _canvas(canvas), _document(document), _magnet(magnet), _preview(canvas) {
    // Its points belong to the chart that it was begun on.
    connect(&canvas, &ChartCanvas::context_set, this, [this](bool changed) {
        if (changed && _draft)
            _set_draft(std::nullopt);
    });
}

ShapeStyle DraftGesture::new_drawing_style(ShapeKind kind) const {
    return _style_source ? _style_source(kind, _canvas.theme())
                         : default_shape_style(kind, _canvas.theme());
}

bool DraftGesture::press(const PointerEvent& event) {
    const std::optional<ShapeKind> kind = kind_drawn_by(_canvas.tool_mode());
    // The second test lets a path that is under way go on taking presses after the tool has
    // changed.
    if (kind == ShapeKind::Path || _is_drafting_path())
        return _press_for_path(event);
    // Of the tools that get this far, only pen and marker may begin over the price scale.
    if (!kind || !event.is_left() ||
        (!is_freehand(*kind) && _canvas.is_in_price_scale_area(event.scene_pos)))
        return false;
    // The press counts as taken even if the bars are not ready and no draft is begun.
    _begin_draft(*kind, event);
    return true;
}

bool DraftGesture::move(const PointerEvent& event) {
    if (!_draft)
        return false;
    _update_draft(event);
    _preview.show(*_draft);
    return true;
}

bool DraftGesture::release(const PointerEvent& event) {
    if (!_draft)
        return false;
    // A path lives through the releases between its vertices, and the release of another button
    // ends no draft, though it is still taken.
    if (event.is_left() && !_is_drafting_path()) {
        // The release position counts too, so a drag without a move in between still gets its end.
        _update_draft(event);
        _commit_draft();
    }
    return true;
}

bool DraftGesture::_press_for_path(const PointerEvent& event) {
    if (event.is_left()) {
        if (_is_drafting_path())
            _append_path_draft_point(
                frame_of(_canvas).stroke_point_at(_canvas.mapping().to_plot(event.scene_pos)));
        else
            _begin_draft(ShapeKind::Path, event);
        return true;
    }
    if (event.button != Qt::RightButton)
        return false;

    _canvas.interaction().arm_context_menu_guard();
    if (_is_drafting_path()) {
        // Drops the loose point that follows the pointer. After presses at A and B the points are
        // A, B and the pointer's, which leaves A, B to be judged drawable or not.
        points_of(*_draft).removeLast();
        if (is_drawable(*_draft))
            _commit_draft();
        else
            _set_draft(std::nullopt);
    }
    _canvas.set_tool_mode(ToolMode::Pointer);
    return true;
}

// The second press of a double click repeats the vertex before it, and adds none.
void DraftGesture::_append_path_draft_point(StrokePoint vertex) {
    QList<StrokePoint>& points = points_of(*_draft);
    points.last() = vertex;
    // From a start of A, A a press at B gives A, B and then appends the next loose point: A, B, B.
    // Pressing B again finds it already before the last, within the smallest price move, and the
    // list stays at three.
    if (!geometry_equivalent(PointList{{points[points.size() - 2]}}, PointList{{vertex}},
                             _canvas.price_format().min_move))
        points.append(vertex);
    _preview.show(*_draft);
}

void DraftGesture::_begin_draft(ShapeKind kind, const PointerEvent& event) {
    // Without its own bars the chart cannot tell which time or price is meant.
    if (!_canvas.time_index_ready())
        return;
    const DrawingShape shape =
        make_shape(kind, _geometry_at_press(kind, _canvas.mapping().to_plot(event.scene_pos)),
                   new_drawing_style(kind), home_of(_canvas));
    // These are stored without ever becoming a draft, so they have no preview and active_changed
    // is not sent.
    if (is_made_by_one_press(kind)) {
        _add(shape);
        return;
    }
    _canvas.interaction().mark_active();
    _set_draft(shape);
}

Geometry DraftGesture::_geometry_at_press(ShapeKind kind, QPointF plot_point) const {
    const Anchor snapped = _magnet.snap_point(plot_point);
    switch (kind_spec(kind).form) {
    case GeometryForm::AtPrice:
        return AtPrice{snapped.price};
    case GeometryForm::AtTime:
        return AtTime{snapped.time};
    case GeometryForm::Anchor:
        return snapped;
    case GeometryForm::TwoPoints:
        return TwoPoints{snapped, snapped};
    case GeometryForm::PointList:
        // Strokes and paths take the pointer's own position, not the magnet's. The point is
        // doubled so that a path has its first vertex and a loose end from the start.
        return PointList{QList<StrokePoint>(2, frame_of(_canvas).stroke_point_at(plot_point))};
    case GeometryForm::None:
        break;
    }
    return NoGeometry{};
}

void DraftGesture::_update_draft(const PointerEvent& event) {
    const ChartFrame frame = frame_of(_canvas);
    const QPointF plot_point = frame.pixels.to_plot(event.scene_pos);
    if (auto* ends = std::get_if<TwoPoints>(&_draft->geometry)) {
        ends->second = _magnet.snap_point(plot_point);
        // This works on the end that the magnet has already placed, so with Shift held the angle
        // has the last word.
        if (_draft->kind == ShapeKind::Trend && event.modifiers.testFlag(Qt::ShiftModifier))
            ends->second = snap_segment_to_45(*ends, frame);
    } else if (_is_drafting_path()) {
        points_of(*_draft).last() = frame.stroke_point_at(plot_point);
    } else {
        extend_freehand_points(points_of(*_draft), frame.stroke_point_at(plot_point), frame);
    }
}

void DraftGesture::_commit_draft() {
    DrawingShape shape = *_draft;
    // Only strokes are thinned out; the vertices of a path stay as they were pressed.
    if (is_freehand(shape.kind))
        points_of(shape) = simplify_freehand_points(shape.points(), frame_of(_canvas));
    // The shape was copied above because this empties the draft. Ending it before storing means
    // that whoever reacts to the document's change finds no draft active.
    _set_draft(std::nullopt);
    _add(normalize_shape(std::move(shape), home_of(_canvas)));
}

// Strokes come in runs, so their tools stay in hand.
void DraftGesture::_add(const DrawingShape& shape) {
    if (!is_freehand(shape.kind))
        _canvas.set_tool_mode(ToolMode::Pointer);
    _document.append_shape(shape);
}

void DraftGesture::_set_draft(std::optional<DrawingShape> draft) {
    // Must come before set_active, since active() reads this field.
    _draft = std::move(draft);
    _canvas.interaction().set_active(Activity::Draft, active());
    if (_draft) {
        _preview.show(*_draft);
    } else {
        _preview.clear();
        _canvas.interaction().clear_if_idle_after(0ms);
    }
    Q_EMIT active_changed();
}

} // namespace morvane::drawings
