/*
 * Holds a chart's drawings together with the selected and the moving id. User edits build a
 * changed copy of the payload and pass it to `_commit`, which records the undo step, and then to
 * `_apply`, which replaces the state and raises `changed` and `edited`. Edits of managed shapes
 * and restored steps go straight to `_apply` and record nothing. A document from outside raises
 * `installed` and `changed`, but not `edited`.
 */
#include "chart/drawings/edit/drawings_document.h"

#include "chart/drawings/model/shape_tags.h"

namespace morvane::drawings {

void DrawingsDocument::install(const DrawingsPayload& incoming, TradeLines trade_lines) {
    IncomingDrawingsStatePlan plan =
        plan_incoming_drawings_state(incoming, _payload, _focus.moving_id, trade_lines);
    if (has_same_drawings(plan.payload, _payload))
        return;

    // Trading sends its lines anew whenever they change, and after a Clear All took them off too;
    // the undo steps leave trade lines out, so such a document keeps them.
    const bool only_trade_lines_differ =
        has_same_drawings(strip_managed_trade_overlays_from_payload(plan.payload),
                          strip_managed_trade_overlays_from_payload(_payload));
    // The comparisons above need both the held payload and the plan's, so the move comes after
    // them.
    _payload = std::move(plan.payload);
    _focus.selected_id.clear();
    if (!plan.preserve_pending_drag)
        _focus.moving_id.clear();
    if (!only_trade_lines_differ)
        _history.clear();
    Q_EMIT installed();
    Q_EMIT changed();
}

void DrawingsDocument::select(const QString& id) {
    const DrawingShape* shape = _payload.find(id);
    // An unknown id or a trade line leaves the focus as it is. Otherwise the new focus carries no
    // moving id, so selecting also ends a move.
    if (!shape || is_managed_trade_overlay_shape(*shape))
        return;
    _set_focus({.selected_id = is_auto_rr_drawing_shape(*shape) ? QString() : id});
}

void DrawingsDocument::clear_selection() {
    _set_focus({});
}

void DrawingsDocument::set_moving(const QString& id) {
    _set_focus({_focus.selected_id, id});
}

void DrawingsDocument::append_shape(const DrawingShape& shape, Select select) {
    DrawingsPayload next = _payload;
    next.shapes.append(shape);
    _commit(EditOp::Create, std::move(next),
            select == Select::Yes ? DrawingFocus{.selected_id = shape.id} : _focus);
}

void DrawingsDocument::update_shape(const DrawingShape& shape, EditOp op) {
    DrawingsPayload next = _payload;
    if (next.replace(shape))
        _commit(op, std::move(next), _focus);
}

void DrawingsDocument::toggle_selected_shape_lock() {
    if (const DrawingShape* selected = selected_shape()) {
        // Changes a copy, so that `_payload` still holds the old lock state when the step is
        // recorded.
        DrawingShape shape = *selected;
        shape.locked = !shape.locked;
        update_shape(shape, EditOp::Lock);
    }
}

void DrawingsDocument::delete_selected_shape() {
    if (const DrawingShape* shape = selected_shape())
        _commit(EditOp::Delete, delete_shape_ids_from_payload(_payload, {shape->id}).payload, {});
}

void DrawingsDocument::clear_all_drawings() {
    _commit(EditOp::Clear, clear_unlocked_drawings(_payload).payload, {});
}

void DrawingsDocument::remove_shapes(const ShapeIds& ids) {
    DrawingsPayloadMutation mutation = delete_shape_ids_from_payload(_payload, ids);
    if (mutation.removed.isEmpty())
        return;

    DrawingFocus focus = _focus;
    // An id is cleared only if its shape is among those removed, so taking off one line does not
    // interrupt the drag of another drawing.
    for (QString* id : {&focus.selected_id, &focus.moving_id}) {
        if (ids.contains(*id))
            id->clear();
    }
    _apply(std::move(mutation.payload), focus);
}

void DrawingsDocument::put_managed_shapes(const ShapeList& shapes) {
    DrawingsPayload next = _payload;
    for (const DrawingShape& shape : shapes) {
        // The search runs on the growing copy, so of two shapes in the list with the same id the
        // later one replaces the earlier.
        if (!next.replace(shape))
            next.shapes.append(shape);
    }
    if (next != _payload)
        _apply(std::move(next), _focus);
}

bool DrawingsDocument::undo() {
    return _restore(_history.undo(_payload));
}

bool DrawingsDocument::redo() {
    return _restore(_history.redo(_payload));
}

void DrawingsDocument::_commit(EditOp op, DrawingsPayload payload, DrawingFocus focus) {
    // The step must be recorded before `_apply` overwrites the state that `_entry` reads. The
    // result is not used: an edit that changes nothing leaves no step but is still reported.
    _history.record(op, _entry(), {payload, focus.selected_id});
    _apply(std::move(payload), std::move(focus));
}

void DrawingsDocument::_apply(DrawingsPayload payload, DrawingFocus focus) {
    _payload = std::move(payload);
    // Payload and focus are both in place before the first signal, so a listener does not meet new
    // shapes with the old selection.
    _focus = std::move(focus);
    Q_EMIT changed();
    Q_EMIT edited();
}

// Trade lines and automatic boxes follow the trades, not the undo steps: they stay as they are.
bool DrawingsDocument::_restore(std::optional<DrawingsHistoryEntry> entry) {
    if (!entry)
        return false;
    const auto managed = [](const DrawingShape& shape) {
        return is_managed_trade_overlay_shape(shape) || is_auto_rr_drawing_shape(shape);
    };
    DrawingsPayload payload = std::move(entry->payload);
    // The step's managed shapes give way to the present ones, which come last. A step with drawing
    // A and an old box M, restored over A, B and a newer M, gives A and the newer M.
    payload.shapes.removeIf(managed);
    for (const DrawingShape& shape : _payload.shapes) {
        if (managed(shape))
            payload.shapes.append(shape);
    }
    _apply(std::move(payload), {.selected_id = entry->selected_id});
    return true;
}

void DrawingsDocument::_set_focus(const DrawingFocus& focus) {
    if (focus == _focus)
        return;
    _focus = focus;
    // A different focus is no edit of the drawings, so `edited` is not raised.
    Q_EMIT changed();
}

} // namespace morvane::drawings
