// Restyles the selected drawing of a chart, and keeps its template or the tool's last settings in
// step with it.
#pragma once

#include "chart/drawings/edit/drawings_history.h"
#include "chart/drawings/templates/template_policy.h"

#include <QObject>
#include <memory>

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

class DrawingsDocument;
class ToolThemeBridge;

// A store that is absent or fails costs the templates, never the restyle.
class DrawingStyler : public QObject {
    Q_OBJECT

public:
    DrawingStyler(const ChartCanvas& canvas, DrawingsDocument& document);

    void set_store(std::shared_ptr<ToolThemeBridge> store);

    // The two themes each have their own.
    ShapeStyle new_drawing_style(ShapeKind kind) const;
    QList<DrawingTemplate> templates(ShapeKind kind) const;

    TemplateId template_of(const DrawingShape& shape) const;

    // Each acts on the drawing that is selected at the call, if there is one. A change of it is one
    // undo step.
    void apply(const ShapeUpdate& update, EditOp op = EditOp::Style);
    void apply_template(TemplateId id);
    // Forgets the tool's last settings, and gives the drawing the built-in style.
    void reset_default_template();
    // A name that exists is overwritten; a blank one saves nothing.
    void save_template(const QString& name);
    void delete_template(TemplateId id);

Q_SIGNALS:
    // After each request, also one that changed nothing: the control that made it already shows
    // what was asked for, and must be put right.
    void request_handled();

private:
    const ChartCanvas& _canvas;
    DrawingsDocument& _document;
    std::shared_ptr<ToolThemeBridge> _store;
    TemplateSelections _selections;
};

} // namespace morvane::drawings
