// The undo and redo steps of one chart's drawings. Trade lines stand outside it: bringing back an
// old price of one would be taken for a drag, and modify a live order.
#pragma once

#include "chart/drawings/model/payload.h"

#include <deque>
#include <optional>

namespace morvane::drawings {

enum class EditOp {
    Create,
    Update,
    Delete,
    Clear,
    Lock,
    Style,
    Template,
    TemplateReset,
    Properties
};

struct DrawingsHistoryEntry {
    DrawingsPayload payload;
    QString selected_id;

    bool operator==(const DrawingsHistoryEntry&) const = default;
};

class DrawingsHistory {
public:
    static constexpr std::size_t DEPTH = 120;

    // Tells whether a step was recorded: not for an edit that changed nothing, nor for a repeat of
    // the newest one. A new step discards what could be redone.
    bool record(EditOp op, DrawingsHistoryEntry before, DrawingsHistoryEntry after);

    // The state to show, with the trade lines of `current`; nothing when there is no step.
    std::optional<DrawingsHistoryEntry> undo(const DrawingsPayload& current);
    std::optional<DrawingsHistoryEntry> redo(const DrawingsPayload& current);

    void clear();
    std::size_t undo_count() const { return _undo.size(); }

private:
    struct Action {
        EditOp op;
        DrawingsHistoryEntry before;
        DrawingsHistoryEntry after;

        bool operator==(const Action&) const = default;
    };

    // Newest last. Steps only move between the two, so together they never exceed the depth.
    std::deque<Action> _undo;
    std::deque<Action> _redo;
};

} // namespace morvane::drawings
