/*
 * Every change of style goes through apply, which plans it against the selected drawing, notes the
 * resulting template, stores the style and then updates the document. Picking a template or
 * resetting only prepares an update for it. The templates and last settings come from an optional
 * store and depend on the canvas's theme at the time of the call. Which template a drawing has is
 * kept here by drawing id, and follows the document's signals.
 */
#include "chart/drawings/ui/properties/drawing_styler.h"

#include "base/core/trace.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/templates/tool_theme_bridge.h"

namespace morvane::drawings {

DrawingStyler::DrawingStyler(const ChartCanvas& canvas, DrawingsDocument& document)
    : _canvas(canvas), _document(document) {
    connect(&document, &DrawingsDocument::installed, this, [this] { _selections.clear(); });
    connect(&document, &DrawingsDocument::edited, this,
            [this] { _selections.prune(_document.payload()); });
}

void DrawingStyler::set_store(std::shared_ptr<ToolThemeBridge> store) {
    _store = std::move(store);
}

ShapeStyle DrawingStyler::new_drawing_style(ShapeKind kind) const {
    return _store ? _store->new_drawing_style(kind, _canvas.theme())
                  : default_shape_style(kind, _canvas.theme());
}

QList<DrawingTemplate> DrawingStyler::templates(ShapeKind kind) const {
    if (!_store)
        return {};
    const auto listed = _store->listTemplates(kind, _canvas.theme());
    // The result is read only on success; a failure is traced and looks like a tool without
    // templates.
    return succeeded_or_traced("list drawing templates", listed) ? *listed
                                                                 : QList<DrawingTemplate>();
}

TemplateId DrawingStyler::template_of(const DrawingShape& shape) const {
    return _selections.selected_drawing_template_id(shape.id);
}

void DrawingStyler::apply(const ShapeUpdate& update, EditOp op) {
    const DrawingShape* shape = _document.selected_shape();
    if (!shape)
        return;
    const ShapeUpdatePlan plan = selected_shape_update_plan(*shape, update, template_of(*shape),
                                                            _canvas.price_format().min_move);
    // Runs whatever the plan's action is, so the plan's template id is kept even where the shape
    // needs no update.
    _selections.select(shape->id, plan.template_id);
    if (plan.action == UpdateAction::Changed) {
        if (_store)
            succeeded_or_traced(
                "store a drawing's style",
                _store->persist_style(plan.next_shape, _canvas.theme(), plan.template_id));
        _document.update_shape(plan.next_shape, op);
    }
    Q_EMIT request_handled();
}

void DrawingStyler::apply_template(TemplateId id) {
    if (const DrawingShape* shape = _document.selected_shape())
        apply(
            apply_drawing_template_plan(id, templates(shape->kind), new_drawing_style(shape->kind)),
            EditOp::Template);
}

void DrawingStyler::reset_default_template() {
    const DrawingShape* shape = _document.selected_shape();
    if (!shape)
        return;
    // The reset then builds on default_shape_style rather than new_drawing_style, since the latter
    // would ask the store again.
    if (_store)
        succeeded_or_traced("clear a tool's last settings",
                            _store->clearLastSettings(shape->kind, _canvas.theme()));
    apply(apply_drawing_template_plan(DEFAULT_TEMPLATE_ID, {},
                                      default_shape_style(shape->kind, _canvas.theme())),
          EditOp::TemplateReset);
}

void DrawingStyler::save_template(const QString& name) {
    const DrawingShape* shape = _document.selected_shape();
    // Trimming serves the blank check alone: a name of three spaces is turned away, while " Gold "
    // goes to the store with its spaces.
    if (!shape || !_store || name.trimmed().isEmpty())
        return;
    const auto saved = _store->saveTemplate(shape->kind, _canvas.theme(), name, shape->style);
    if (succeeded_or_traced("save a drawing template", saved))
        _selections.select(shape->id, *saved);
    Q_EMIT request_handled();
}

void DrawingStyler::delete_template(TemplateId id) {
    // The selections hear of it only after the store has succeeded, so a failed delete leaves the
    // drawing's template as it was.
    if (_store && succeeded_or_traced("delete a drawing template", _store->deleteTemplate(id)))
        _selections.template_deleted(_document.focus().selected_id, id);
    Q_EMIT request_handled();
}

} // namespace morvane::drawings
