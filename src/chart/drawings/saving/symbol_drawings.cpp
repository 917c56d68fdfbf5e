/*
 * Keeps the drawings of a symbol in one list per slot and moves them as panels come and go. Stored
 * drawings enter by joining, a panel's edits by storing, and distributing hands drawings back or
 * over. Moves between lists share one helper, which rewrites the owner slot and marks both sides
 * unsaved. The record of first owners outlives moves and deletions, and so also tells which ids
 * have been met.
 */
#include "chart/drawings/saving/symbol_drawings.h"

#include "chart/drawings/model/shape_tags.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

// A later shape takes the place of an earlier one with its id.
ShapeList owned_list(int slot, const ShapeList& shapes) {
    DrawingsPayload owned;
    ShapeIds seen;
    for (DrawingShape shape : shapes) {
        if (shape.id.isEmpty() || is_managed_trade_overlay_shape(shape))
            continue;
        shape.owner_slot = slot;
        if (seen.contains(shape.id))
            owned.replace(shape);
        else
            owned.shapes.append(shape);
        seen.insert(shape.id);
    }
    return owned.shapes;
}

} // namespace

ShapeList SymbolDrawings::list(int slot) const {
    const auto found = _lists.find(slot);
    return found == _lists.end() ? ShapeList() : found->second;
}

bool SymbolDrawings::holds(const QString& id) const {
    return std::ranges::any_of(_lists, [&](const auto& entry) {
        return std::ranges::find(entry.second, id, &DrawingShape::id) != entry.second.end();
    });
}

int SymbolDrawings::first_owner(const DrawingShape& shape) const {
    return _first_owners.value(shape.id, shape.owner_slot);
}

void SymbolDrawings::join(const ShapeList& stored, const QHash<QString, int>& adopters) {
    OwnedLists joined;
    for (DrawingShape shape : stored) {
        // A drawing deleted in this run is still known, so a late read of the database does not
        // bring it back.
        if (knows(shape.id))
            continue;
        // Noted before the adopter overwrites the slot, which is the last moment that the shape
        // still names its first owner.
        _first_owners.insert(shape.id, shape.owner_slot);
        shape.owner_slot = adopters.value(shape.id, shape.owner_slot);
        joined[shape.owner_slot].append(shape);
    }
    for (const auto& [slot, shapes] : joined)
        _lists[slot] = shapes + list(slot);
}

ShapeList SymbolDrawings::store(int slot, const ShapeList& shapes) {
    const ShapeList next = owned_list(slot, shapes);
    // An unchanged list leaves the revision alone, so it causes no save.
    if (next == list(slot))
        return {};

    const ShapeIds ids = payload_shape_ids({.shapes = next});
    // Takes these ids out of the other lists first, or a drawing would stand in two. The copies
    // that arrive here are dropped by the exchange below, and are not counted as deleted because
    // their ids are in the new list.
    _move_to(slot, [&](const DrawingShape& shape) { return ids.contains(shape.id); });
    ShapeList deleted = std::exchange(_lists[slot], next);
    deleted.removeIf([&](const DrawingShape& shape) { return ids.contains(shape.id); });

    for (const QString& id : ids) {
        if (!knows(id))
            _first_owners.insert(id, slot);
    }
    // A drawing that is back, by an undo for instance, must no longer be deleted by the next save.
    _unsaved_deletions -= ids;
    _unsaved_deletions += payload_shape_ids({.shapes = deleted});
    _slots_in_use.insert(slot);
    _mark_unsaved(slot);
    return deleted;
}

void SymbolDrawings::distribute(const std::vector<int>& showing) {
    for (const int slot : showing)
        _move_to(slot, [&](const DrawingShape& shape) { return first_owner(shape) == slot; });

    const auto is_unclaimed = [&](const DrawingShape& shape) {
        return std::ranges::find(showing, shape.owner_slot) == showing.end();
    };
    for (const int slot : showing) {
        // If slots 0 and 1 both show the symbol with empty lists, slot 0 adopts and is then in use
        // with drawings, so slot 1 gets nothing. A slot that was emptied in this run does not
        // adopt either.
        if (list(slot).isEmpty() && !_slots_in_use.contains(slot) && !_has_drawings_in_use())
            _move_to(slot, is_unclaimed);
        if (!list(slot).isEmpty())
            _slots_in_use.insert(slot);
    }
}

void SymbolDrawings::mark_saved() {
    _unsaved_slots.clear();
    _unsaved_deletions.clear();
}

template <class Predicate>
void SymbolDrawings::_move_to(int slot, Predicate is_moved) {
    ShapeList moved;
    for (auto& [holder, shapes] : _lists) {
        // A list that gives nothing away is passed over, so that it is not marked unsaved.
        if (holder == slot || std::ranges::none_of(std::as_const(shapes), is_moved))
            continue;
        std::ranges::copy_if(shapes, std::back_inserter(moved), is_moved);
        shapes.removeIf(is_moved);
        _mark_unsaved(holder);
    }
    if (moved.isEmpty())
        return;
    _lists[slot] += owned_list(slot, moved);
    _mark_unsaved(slot);
}

void SymbolDrawings::_mark_unsaved(int slot) {
    _unsaved_slots.insert(slot);
    ++_revision;
}

bool SymbolDrawings::_has_drawings_in_use() const {
    return std::ranges::any_of(_slots_in_use, [this](int slot) { return !list(slot).isEmpty(); });
}

} // namespace morvane::drawings
