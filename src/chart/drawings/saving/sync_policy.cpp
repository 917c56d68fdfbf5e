/*
 * Decides which owners' lists a panel shows, and sorts what its chart reports back into those
 * lists. A panel's view is the lists of its owners, joined in slot order. On the way back, the
 * current lists tell who holds a drawing, and the ids that the chart held tell a deletion from a
 * drawing it never had.
 */
#include "chart/drawings/saving/sync_policy.h"

#include <algorithm>

namespace morvane::drawings {

std::vector<int> slots_showing(const PanelStates& panels, const QString& symbol) {
    std::vector<int> showing;
    for (int slot = 0; slot < std::ssize(panels); ++slot) {
        if (panels[slot].symbol == symbol)
            showing.push_back(slot);
    }
    return showing;
}

std::vector<int> owners_shown_on(const PanelStates& panels, int slot) {
    if (!panels[slot].sync_tools_enabled)
        return {slot};
    std::vector<int> owners = slots_showing(panels, panels[slot].symbol);
    std::erase_if(owners, [&](int other) { return !panels[other].sync_tools_enabled; });
    return owners;
}

DrawingsPayload drawings_for_panel(const SymbolDrawings& drawings, const PanelStates& panels,
                                   int slot) {
    DrawingsPayload merged;
    for (const int owner : owners_shown_on(panels, slot))
        merged.shapes += drawings.list(owner);
    return merged;
}

OwnedLists owner_shape_groups(const ShapeList& shapes) {
    OwnedLists groups;
    for (const DrawingShape& shape : shapes)
        groups[std::max(0, shape.owner_slot)].append(shape);
    return groups;
}

// Say slot 0 holds a, b and c, and the chart held a and b. A report of b and a new d owned by slot
// 0 gives c, b, d: a is deleted, and c stays because the chart did not have it.
OwnedLists lists_after_report(const OwnedLists& lists, const ShapeList& reported,
                              const ShapeIds& held_by_chart, int panel_count) {
    const ShapeIds reported_ids = payload_shape_ids({.shapes = reported});
    QHash<QString, int> holders;
    OwnedLists next;
    for (const auto& [slot, shapes] : lists) {
        if (slot >= panel_count)
            continue;
        // Creates the entry even if nothing stays in it, so a list that loses its last drawing
        // comes out empty and not absent.
        ShapeList& untouched = next[slot];
        for (const DrawingShape& shape : shapes) {
            holders.insert(shape.id, slot);
            if (!reported_ids.contains(shape.id) && !held_by_chart.contains(shape.id))
                untouched.append(shape);
        }
    }

    for (const DrawingShape& shape : reported) {
        // The current holder counts before the slot that the shape names, which serves for new
        // drawings.
        const int owner = holders.value(shape.id, std::max(0, shape.owner_slot));
        if (owner < panel_count)
            next[owner].append(shape);
    }
    return next;
}

} // namespace morvane::drawings
