#include "chart/drawings/ui/gestures/drawing_drag.h"

#include "chart/drawings/edit/duplicate_policy.h"
#include "chart/drawings/edit/equivalence.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/pointer/snap_policy.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/drawing_renderer.h"
#include "chart/drawings/ui/magnet.h"

#include <QGuiApplication>

namespace morvane::drawings {

DrawingDrag::DrawingDrag(ChartCanvas& canvas, DrawingsDocument& document, DrawingRenderer& renderer,
                         const Magnet& magnet)
    : _canvas(canvas),
      _document(document),
      _renderer(renderer),
      _magnet(magnet),
      _source_of_duplicate(canvas) {
    connect(&renderer, &DrawingRenderer::edit_started, this, &DrawingDrag::_begin_drawing_move);
    connect(&renderer, &DrawingRenderer::edit_moved, this,
            &DrawingDrag::_on_drawing_position_changed);
    connect(&renderer, &DrawingRenderer::edit_finished, this, &DrawingDrag::_on_drawing_changed);
    connect(&renderer, &DrawingRenderer::rendered, this, &DrawingDrag::_on_document_changed);
}

bool DrawingDrag::press(const PointerEvent& event) {
    if (event.is_left()) {
        // The button was let go of while the window was in the background.
        if (_session && !_session->item_drags)
            _on_drawing_changed(_session->live.id);
        _press_pos = event.scene_pos;
    }
    _pointer = event;
    return false;
}

bool DrawingDrag::move(const PointerEvent& event) {
    _pointer = event;
    // The release went elsewhere, as to a menu.
    if (_session && !event.buttons.testFlag(Qt::LeftButton)) {
        _let_go();
    } else if (_session && !_session->item_drags) {
        _follow(_session->live.geometry);
    }
    return false;
}

bool DrawingDrag::release(const PointerEvent& event) {
    _pointer = event;
    if (_session && !_session->item_drags && event.is_left()) {
        _follow(_session->live.geometry);
        _on_drawing_changed(_session->live.id);
    }
    return false;
}

// The scene has already ended the item's drag and put the item back where it was at the press. An
// end being redrafted goes on from here, as a draft does; a copy is dropped with every other drag.
void DrawingDrag::interrupt() {
    // A line that was only pressed holds the mouse too.
    _renderer.reserve_press_for({});
    if (!_session)
        return;
    if (_session->shift_edit && !_session->duplicates) {
        _session->item_drags = false;
        _renderer.show_live(_session->live);
        return;
    }
    _cancel();
}

// Another application may have had the release, and the pointer need not come back over this chart.
void DrawingDrag::resume() {
    if (_session && !_session->item_drags &&
        !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
        _let_go();
}

void DrawingDrag::_begin_drawing_move(const QString& id, bool by_drag) {
    const DrawingShape* shape = _document.payload().find(id);
    // Since the press it may have been locked or deselected, or the release may have gone
    // elsewhere.
    const bool let_go = by_drag && !_pointer.buttons.testFlag(Qt::LeftButton);
    if (!shape || let_go || !drawing_item_state_plan(*shape, _document.focus()).can_move) {
        _release_item(id);
        _renderer.show_stored(id);
        return;
    }

    const bool duplicates = by_drag && _pointer.modifiers.testFlag(Qt::ControlModifier) &&
                            is_copyable_drawing_shape(*shape);
    if (duplicates)
        _source_of_duplicate.show(*shape);
    _session = {.at_press = *shape, .live = *shape, .by_drag = by_drag, .duplicates = duplicates};
    _canvas.interaction().set_active(Activity::DrawingDrag, true);
    _document.set_moving(id);
}

void DrawingDrag::_on_drawing_position_changed(const QString& id) {
    if (_is_dragging(id))
        _follow(_renderer.item(id)->live_geometry());
}

void DrawingDrag::_on_drawing_changed(const QString& id) {
    if (_is_dragging(id))
        _store(_end_drawing_move());
}

// Whatever takes the drawing out of the hand ends the drag: a new document, an undo, a lock, or
// another symbol, which leaves it no item.
void DrawingDrag::_on_document_changed() {
    if (!_session)
        return;
    const QString& id = _session->live.id;
    const DrawingShape* stored = _document.payload().find(id);
    if (!stored || stored->locked || !_document.focus().is_moving(id) || !_renderer.item(id))
        _cancel();
}

void DrawingDrag::_follow(const Geometry& dragged) {
    _canvas.interaction().mark_active();
    DrawingShape live = _session->at_press;
    live.geometry = _with_shift_edit(dragged);
    if (is_finite(live.geometry))
        _session->live = _filtered(std::move(live), Stage::Moving);
    _renderer.show_live(_session->live);
}

Geometry DrawingDrag::_with_shift_edit(const Geometry& dragged) {
    const auto* ends = std::get_if<TwoPoints>(&dragged);
    if (!ends)
        return dragged;

    const ChartFrame frame = frame_of(_canvas);
    const bool shift_held = _pointer.modifiers.testFlag(Qt::ShiftModifier);
    std::optional<TrendShiftEditSession>& edit = _session->shift_edit;
    if (!edit) {
        // On the bars, like the ends that it is compared with.
        DrawingShape at_press = two_point_live_shape_from_plot_points(
            _session->at_press, frame.plot_line(_session->at_press.ends()), frame);
        edit = trend_shift_begin_plan(at_press, frame.plot_line(*ends), _document.focus(),
                                      shift_held, frame);
    }
    if (!edit)
        return dragged;

    edit->draft.second = _magnet.snap_point(frame.pixels.to_plot(_pointer.scene_pos));
    if (shift_held)
        edit->draft.second = snap_segment_to_45(edit->draft, frame);
    return trend_shift_finish_plan(*edit, _session->at_press, frame.price_min_move)
        .updated_shape.geometry;
}

DrawingShape DrawingDrag::_filtered(DrawingShape shape, Stage stage) const {
    const bool applies = _pending_filter && shape_tag(shape) == ShapeTag::PendingOrderLine;
    return applies ? _pending_filter(std::move(shape), stage) : shape;
}

void DrawingDrag::_store(const Session& session) {
    const DrawingShape* stored = _document.payload().find(session.live.id);
    if (!stored)
        return;
    // Reading a drawing back may round its times or swap its corners, though it lies where it lay.
    const bool came_back = session.by_drag && _pointer.scene_pos == _press_pos;
    const bool moved =
        !came_back && !geometry_equivalent(session.at_press.geometry, session.live.geometry,
                                           _canvas.price_format().min_move);
    // Redrafting an end and putting it back leaves nothing to report.
    if (session.shift_edit && !moved)
        return;
    DrawingShape shape = *stored;
    if (moved)
        shape.geometry = session.live.geometry;

    // A trade line follows its order, which undo would not bring back.
    if (is_managed_trade_overlay_shape(shape))
        _document.put_managed_shapes({_filtered(std::move(shape), Stage::Released)});
    else if (!session.duplicates)
        _document.update_shape(_filtered(std::move(shape), Stage::Released), EditOp::Update);
    else if (moved)
        _document.append_shape(clone_shape_with_offsets(std::move(shape), home_of(_canvas)));
}

void DrawingDrag::_let_go() {
    const QString id = _session->live.id;
    _release_item(id);
    _on_drawing_changed(id);
}

void DrawingDrag::_cancel() {
    _release_item(_session->live.id);
    _end_drawing_move();
}

void DrawingDrag::_release_item(const QString& id) {
    _canvas.plot().plot_scene().cancel_drag();
    if (DrawingItem* item = _renderer.item(id)) {
        item->cancel_drag();
        item->set_takes_press(false);
    }
}

DrawingDrag::Session DrawingDrag::_end_drawing_move() {
    Session session = *std::exchange(_session, std::nullopt);
    _source_of_duplicate.clear();
    _renderer.show_stored(session.live.id);
    _canvas.interaction().set_active(Activity::DrawingDrag, false);
    _canvas.interaction().clear_if_idle_after(0ms);
    _document.set_moving({});
    return session;
}

} // namespace morvane::drawings
