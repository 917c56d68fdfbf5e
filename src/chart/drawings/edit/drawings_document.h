// The drawings of one chart, which of them is in hand, and every edit of them with its undo step.
#pragma once

#include "chart/drawings/edit/drawings_history.h"
#include "chart/drawings/model/payload.h"
#include "chart/drawings/state/drawing_focus.h"
#include "chart/drawings/state/state_policy.h"

#include <QObject>

namespace morvane::drawings {

enum class Select { No, Yes };

class DrawingsDocument : public QObject {
    Q_OBJECT

public:
    // A drag shows in here only once it has ended.
    const DrawingsPayload& payload() const { return _payload; }
    const DrawingsHistory& history() const { return _history; }
    const DrawingFocus& focus() const { return _focus; }
    // The pointer holds until the next change.
    const DrawingShape* selected_shape() const { return _payload.find(_focus.selected_id); }

    // Takes a document from outside, which is not reported back. Unless it is the one already held,
    // this ends the selection and the drag of an ordinary drawing, and the undo steps unless only
    // trade lines are different.
    void install(const DrawingsPayload& incoming,
                 TradeLines trade_lines = TradeLines::KeepUnlessBrought);

    // A trade line is never selected, and an automatic risk/reward box clears the selection.
    void select(const QString& id);
    void clear_selection();
    // An empty id ends the move.
    void set_moving(const QString& id);

    // Each of these is one undo step, and is reported. The shape must be normalised.
    void append_shape(const DrawingShape& shape, Select select = Select::Yes);
    // Replaces the drawing that has the shape's id, if there is one.
    void update_shape(const DrawingShape& shape, EditOp op);
    void toggle_selected_shape_lock();
    void delete_selected_shape();
    void clear_all_drawings();

    // For shapes that trading manages: reported, but no undo step. Each shape put takes the place
    // of the one with its id, or comes last.
    void remove_shapes(const ShapeIds& ids);
    void put_managed_shapes(const ShapeList& shapes);

    // Both tell whether there was a step.
    bool undo();
    bool redo();
    void clear_history() { _history.clear(); }

Q_SIGNALS:
    // Raised in this order. A different document came from outside:
    void installed();
    // The shapes or the focus are different:
    void changed();
    // The change was made on this chart, so the host has to hear of it:
    void edited();

private:
    DrawingsHistoryEntry _entry() const { return {_payload, _focus.selected_id}; }
    void _commit(EditOp op, DrawingsPayload payload, DrawingFocus focus);
    void _apply(DrawingsPayload payload, DrawingFocus focus);
    bool _restore(std::optional<DrawingsHistoryEntry> entry);
    void _set_focus(const DrawingFocus& focus);

    DrawingsPayload _payload;
    DrawingFocus _focus;
    DrawingsHistory _history;
};

} // namespace morvane::drawings
