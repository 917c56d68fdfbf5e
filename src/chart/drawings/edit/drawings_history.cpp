/*
 * Keeps an undo and a redo stack of edits, each with the state before and after it and without
 * trade lines. Undo and redo move an edit to the other stack and return its state with the current
 * trade lines added; applying that state is left to the caller.
 */
#include "chart/drawings/edit/drawings_history.h"

#include "chart/drawings/state/state_policy.h"

namespace morvane::drawings {
namespace {

DrawingsHistoryEntry without_trade_lines(DrawingsHistoryEntry entry) {
    entry.payload = strip_managed_trade_overlays_from_payload(std::move(entry.payload));
    // A selected trade line has just been taken out, so its id would point to nothing.
    if (!entry.payload.find(entry.selected_id))
        entry.selected_id.clear();
    return entry;
}

DrawingsHistoryEntry with_trade_lines(DrawingsHistoryEntry entry, const DrawingsPayload& current) {
    append_managed_trade_overlays(entry.payload, current);
    return entry;
}

} // namespace

bool DrawingsHistory::record(EditOp op, DrawingsHistoryEntry before, DrawingsHistoryEntry after) {
    Action action{op, without_trade_lines(std::move(before)),
                  without_trade_lines(std::move(after))};
    // Compared after the stripping, so an edit of trade lines alone leaves no step and keeps the
    // redo stack.
    if (action.before == action.after || (!_undo.empty() && _undo.back() == action))
        return false;

    _undo.push_back(std::move(action));
    if (_undo.size() > DEPTH)
        _undo.pop_front();
    _redo.clear();
    return true;
}

std::optional<DrawingsHistoryEntry> DrawingsHistory::undo(const DrawingsPayload& current) {
    if (_undo.empty())
        return std::nullopt;
    _redo.push_back(std::move(_undo.back()));
    _undo.pop_back();
    // The entry is passed by value, so adding trade lines does not alter the stored step.
    return with_trade_lines(_redo.back().before, current);
}

std::optional<DrawingsHistoryEntry> DrawingsHistory::redo(const DrawingsPayload& current) {
    if (_redo.empty())
        return std::nullopt;
    _undo.push_back(std::move(_redo.back()));
    _redo.pop_back();
    return with_trade_lines(_undo.back().after, current);
}

void DrawingsHistory::clear() {
    _undo.clear();
    _redo.clear();
}

} // namespace morvane::drawings
