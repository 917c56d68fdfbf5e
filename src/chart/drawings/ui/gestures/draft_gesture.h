// Turns the presses, moves and releases of a drawing tool into a new drawing, with its preview.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/canvas/input_handler.h"
#include "chart/drawings/ui/gestures/draft_preview.h"

#include <QObject>
#include <functional>
#include <optional>

namespace morvane::drawings {

class DrawingsDocument;
class Magnet;

// A line, a ray and a text are made by one press, a path by a press for each vertex and a right
// press, and the rest by a drag. Neither a change of tool nor the window going to the background
// ends a draft: a drag's draft is made at its next release in the chart, wherever that comes.
class DraftGesture : public QObject, public InputHandler {
    Q_OBJECT

public:
    // The style that a new drawing starts with. Until one is set, it is the tool's built-in style.
    using StyleSource = std::function<ShapeStyle(ShapeKind, ThemeMode)>;

    DraftGesture(ChartCanvas& canvas, DrawingsDocument& document, const Magnet& magnet);

    void set_style_source(StyleSource source) { _style_source = std::move(source); }
    ShapeStyle new_drawing_style(ShapeKind kind) const;
    bool active() const { return _draft.has_value(); }

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;

Q_SIGNALS:
    void active_changed();

private:
    bool _is_drafting_path() const { return _draft && _draft->kind == ShapeKind::Path; }
    bool _press_for_path(const PointerEvent& event);
    void _append_path_draft_point(StrokePoint vertex);
    void _begin_draft(ShapeKind kind, const PointerEvent& event);
    Geometry _geometry_at_press(ShapeKind kind, QPointF plot_point) const;
    void _update_draft(const PointerEvent& event);
    void _commit_draft();
    void _add(const DrawingShape& shape);
    void _set_draft(std::optional<DrawingShape> draft);

    ChartCanvas& _canvas;
    DrawingsDocument& _document;
    const Magnet& _magnet;
    StyleSource _style_source;
    // The last point of a path's draft is not a vertex yet: it follows the pointer.
    std::optional<DrawingShape> _draft;
    DraftPreview _preview;
};

} // namespace morvane::drawings
