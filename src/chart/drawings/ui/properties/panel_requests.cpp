/*
 * Connects the panel's signals to the styler and the document, which do the work. Template, lock
 * and delete requests go straight to a slot, while quick setters first turn the value into an
 * update plan for the drawing selected at that moment. Saving a template and editing properties
 * open a dialog first and act only once it is accepted. The selection is read anew for each
 * request, and the panel itself passes no drawing along.
 */
#include "chart/drawings/ui/properties/panel_requests.h"

#include "base/core/text.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/ui/properties/drawing_properties_dialog.h"
#include "chart/drawings/ui/properties/drawing_properties_panel.h"
#include "chart/drawings/ui/properties/drawing_styler.h"

#include <QInputDialog>

namespace morvane::drawings {
namespace {

using Panel = DrawingPropertiesPanel;

constexpr int NAME_DIALOG_WIDTH = 340;

} // namespace

PanelRequests::PanelRequests(ChartCanvas& canvas, DrawingsDocument& document, DrawingStyler& styler)
    : _canvas(canvas), _document(document), _styler(styler) {}

// Call it once per panel: every connect adds a connection, so a second call would carry out each
// request twice.
void PanelRequests::listen_to(const DrawingPropertiesPanel& panel) {
    DrawingStyler& styler = _styler;
    DrawingsDocument& document = _document;
    connect(&panel, &Panel::template_selected, &styler, &DrawingStyler::apply_template);
    connect(&panel, &Panel::template_save_requested, this, &PanelRequests::_ask_template_name);
    connect(&panel, &Panel::template_reset_requested, &styler,
            &DrawingStyler::reset_default_template);
    connect(&panel, &Panel::template_delete_requested, &styler, &DrawingStyler::delete_template);

    connect(&panel, &Panel::properties_requested, this, &PanelRequests::_open_properties_dialog);
    connect(&panel, &Panel::lock_requested, &document,
            &DrawingsDocument::toggle_selected_shape_lock);
    connect(&panel, &Panel::delete_requested, &document, &DrawingsDocument::delete_selected_shape);
    _connect_quick_setters(panel);
}

void PanelRequests::_connect_quick_setters(const DrawingPropertiesPanel& panel) {
    // Value is deduced from the signal's parameter, so one helper serves colours, widths, flags
    // and the rest. The plan is any callable that takes the shape and that value, and its result
    // goes to the styler. A request that arrives with nothing selected is dropped.
    const auto restyle_on = [&]<class Value>(void (Panel::*request)(Value), auto plan) {
        connect(&panel, request, this, [this, plan](Value value) {
            if (const DrawingShape* shape = _document.selected_shape())
                _styler.apply(plan(*shape, value));
        });
    };
    restyle_on(&Panel::color_requested, [](const DrawingShape& shape, const QString& color) {
        return quick_color_update_plan(shape.kind, color);
    });
    restyle_on(&Panel::secondary_color_requested,
               [](const DrawingShape& shape, const QString& color) {
                   return quick_secondary_color_update_plan(shape.kind, color);
               });
    restyle_on(&Panel::width_requested,
               [](const DrawingShape&, int width) { return quick_line_width_update_plan(width); });
    restyle_on(&Panel::dash_requested, [](const DrawingShape&, const QString& line_style_id) {
        return quick_dash_update_plan(dash_pattern_for_line_style_id(line_style_id));
    });
    restyle_on(&Panel::opacity_requested, [](const DrawingShape& shape, double opacity) {
        return quick_opacity_update_plan(shape.kind, opacity);
    });
    restyle_on(&Panel::border_visibility_requested, [](const DrawingShape& shape, bool visible) {
        return quick_border_visibility_update_plan(shape.kind, visible);
    });
    // This function already takes the shape and the value in that order, so it needs no lambda
    // around it.
    restyle_on(&Panel::extend_requested, quick_extend_side_update_plan);
}

void PanelRequests::_ask_template_name() {
    const DrawingShape* shape = _document.selected_shape();
    if (!shape)
        return;
    auto* dialog = new QInputDialog(&_canvas.plot());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("Save Template");
    dialog->setLabelText(format_text("Template name for {}:", kind_spec(shape->kind).title));
    dialog->setTextValue(
        suggest_drawing_template_name(shape->kind, _styler.templates(shape->kind)));
    dialog->resize(NAME_DIALOG_WIDTH, dialog->sizeHint().height());
    // Emitted only when the dialog is accepted, so cancelling saves nothing.
    connect(dialog, &QInputDialog::textValueSelected, &_styler, &DrawingStyler::save_template);
    dialog->open();
}

void PanelRequests::_open_properties_dialog() {
    const DrawingShape* shape = _document.selected_shape();
    if (!shape || !has_properties_dialog(*shape))
        return;
    auto* dialog = new DrawingPropertiesDialog(*shape, _canvas.theme(), &_canvas.plot());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The id is kept rather than the shape pointer, because open() returns at once and the drawing
    // may be changed or deleted before the user accepts. The dialog is the sender, so it still
    // exists while its result is read.
    connect(dialog, &QDialog::accepted, this, [this, dialog, id = shape->id] {
        // If the selection has moved on, the result is discarded; otherwise one drawing's
        // properties would land on another.
        if (_document.focus().is_selected(id))
            _styler.apply(dialog->result_payload(), EditOp::Properties);
    });
    dialog->open();
}

} // namespace morvane::drawings
