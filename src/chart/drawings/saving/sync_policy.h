// Which drawings a panel shows, and what its report of them means for their owners.
#pragma once

#include "chart/drawings/saving/symbol_drawings.h"

namespace morvane::drawings {

// An open panel. Its slot is its place among them.
struct PanelState {
    QString symbol; // Trimmed and in upper case.
    QString timeframe = "M1";
    bool sync_tools_enabled = true;
};
using PanelStates = std::vector<PanelState>;

std::vector<int> slots_showing(const PanelStates& panels, const QString& symbol);

// With Sync Tools on, all panels of its symbol that have it on, in slot order; otherwise the panel
// alone.
std::vector<int> owners_shown_on(const PanelStates& panels, int slot);

DrawingsPayload drawings_for_panel(const SymbolDrawings& drawings, const PanelStates& panels,
                                   int slot);

OwnedLists owner_shape_groups(const ShapeList& shapes);

// The new lists of the owners that a report concerns. Each reported shape goes back to its owner,
// if that slot is open. A drawing that the report lacks is deleted only when the chart held it:
// one that it was never given, or that is hidden from it, stays.
OwnedLists lists_after_report(const OwnedLists& lists, const ShapeList& reported,
                              const ShapeIds& held_by_chart, int panel_count);

} // namespace morvane::drawings
