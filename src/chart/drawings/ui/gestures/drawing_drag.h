// The drag of one drawing or of a handle of it, from its first move to one undo step.
#pragma once

#include "chart/canvas/input_handler.h"
#include "chart/drawings/pointer/interaction_policy.h"
#include "chart/drawings/ui/items/shape_preview.h"

#include <QObject>
#include <functional>
#include <optional>

namespace morvane::drawings {

class DrawingRenderer;
class DrawingsDocument;
class Magnet;

// The items take the mouse; this follows what they report. The document changes only at the
// release, so cancelling is showing the stored shape again. With Control held at the first move a
// copy is dragged, and with Shift an end of a trend line follows the magnet and steps of 45
// degrees. The window going to the background cancels every drag but that of such an end, which
// this then moves itself until the button comes up; a release elsewhere is found as the window
// comes back.
class DrawingDrag : public QObject, public InputHandler {
public:
    enum class Stage { Moving, Released };
    // Limits and relabels a dragged pending-order line: from its shape at the pointer's price to
    // the one to show, and at the release to the one to store.
    using PendingLineFilter = std::function<DrawingShape(DrawingShape line, Stage stage)>;

    DrawingDrag(ChartCanvas& canvas, DrawingsDocument& document, DrawingRenderer& renderer,
                const Magnet& magnet);

    void set_pending_line_filter(PendingLineFilter filter) { _pending_filter = std::move(filter); }
    // The drawing as it is being dragged, or null.
    const DrawingShape* moving_shape() const { return _session ? &_session->live : nullptr; }

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;
    void interrupt() override;
    void resume() override;

private:
    struct Session {
        DrawingShape at_press;
        DrawingShape live;
        bool by_drag = true;
        bool duplicates = false;
        // Until the window goes to the background, which takes the drag from the item.
        bool item_drags = true;
        std::optional<TrendShiftEditSession> shift_edit;
    };

    void _begin_drawing_move(const QString& id, bool by_drag);
    void _on_drawing_position_changed(const QString& id);
    void _on_drawing_changed(const QString& id);
    void _on_document_changed();

    bool _is_dragging(const QString& id) const { return _session && _session->live.id == id; }
    void _follow(const Geometry& dragged);
    Geometry _with_shift_edit(const Geometry& dragged);
    DrawingShape _filtered(DrawingShape shape, Stage stage) const;
    void _store(const Session& session);
    void _let_go();
    void _cancel();
    void _release_item(const QString& id);
    Session _end_drawing_move();

    ChartCanvas& _canvas;
    DrawingsDocument& _document;
    DrawingRenderer& _renderer;
    const Magnet& _magnet;
    PendingLineFilter _pending_filter;
    ShapePreview _source_of_duplicate;
    QPointF _press_pos;
    PointerEvent _pointer;
    std::optional<Session> _session;
};

} // namespace morvane::drawings
