// All drawings of one symbol, as one list for each panel slot, and what of them is still unsaved.
//
// A drawing stands in exactly one list. That is the list of its first owner, the slot that made it,
// unless another slot has adopted it while the first owner was not showing the symbol.
#pragma once

#include "chart/drawings/model/payload.h"

#include <QHash>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace morvane::drawings {

using OwnedLists = std::map<int, ShapeList>; // By slot.

class SymbolDrawings {
public:
    const OwnedLists& lists() const { return _lists; }
    ShapeList list(int slot) const;
    bool holds(const QString& id) const;
    int first_owner(const DrawingShape& shape) const;

    // Whether the drawing is in a list, or was deleted from one in this run.
    bool knows(const QString& id) const { return _first_owners.contains(id); }
    // Takes in stored drawings that it does not know, each naming its first owner. They lie below
    // whatever has been drawn meanwhile.
    void join(const ShapeList& stored, const QHash<QString, int>& adopters);

    // Makes these the slot's list, without trade lines. Returns the drawings that this deletes.
    ShapeList store(int slot, const ShapeList& shapes);

    // Settles who holds what, given the slots that show the symbol in ascending order. Adopted
    // drawings return to a first owner among them. Then, while no list in use has any drawing, a
    // slot without a list adopts those of the slots that do not show the symbol.
    void distribute(const std::vector<int>& showing);
    // The slot has a list from now on, even an empty one.
    void mark_in_use(int slot) { _slots_in_use.insert(slot); }

    // Deletions are named, never inferred from what a list lacks: a list that is incomplete, after
    // a failed read for instance, cannot cost a drawing.
    const ShapeIds& unsaved_deletions() const { return _unsaved_deletions; }
    const std::set<int>& unsaved_slots() const { return _unsaved_slots; }
    // Rises with every change that has to be saved.
    std::uint64_t revision() const { return _revision; }
    void mark_saved();

private:
    template <class Predicate>
    void _move_to(int slot, Predicate is_moved);
    void _mark_unsaved(int slot);
    bool _has_drawings_in_use() const;

    OwnedLists _lists;
    QHash<QString, int> _first_owners;
    std::set<int> _slots_in_use; // Those whose list has been shown or changed in this run.
    std::set<int> _unsaved_slots;
    ShapeIds _unsaved_deletions;
    std::uint64_t _revision = 0;
};

} // namespace morvane::drawings
