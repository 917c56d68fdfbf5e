// Decides what a workspace consists of before any widget is built.
#pragma once

#include "data/market/plan_layout.h"
#include "data/storage/plan_repository.h"

#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace morvane {

// One chart of its own, or the grid of a stored display plan.
enum class WorkspaceMode { Single, Plan };

struct PanelWorkspaceSpec {
    int slot = 0;
    QString symbol;
    QString timeframe;
    bool sync_tools_enabled = true;

    int chart_id() const { return slot + 1; }
    bool operator==(const PanelWorkspaceSpec&) const = default;
};

struct WorkspaceActivationPlan {
    std::optional<std::int64_t> active_plan_id; // Absent for the single chart.
    LayoutGrid grid;
    std::vector<PanelWorkspaceSpec> panels; // By slot; slots fill the grid row by row.

    WorkspaceMode mode() const {
        return active_plan_id ? WorkspaceMode::Plan : WorkspaceMode::Single;
    }
};

// Upper case and never empty.
QStringList active_symbols_or_default(const QStringList& active_symbols);

// In both plans a chart without a symbol shows the first active one, and without a timeframe M1.
WorkspaceActivationPlan single_workspace_activation_plan(const PlanChart& chart,
                                                         const QStringList& active_symbols,
                                                         bool sync_tools_enabled);
// Sync Tools is on for a slot that the map lacks.
WorkspaceActivationPlan plan_workspace_activation_plan(
    const DisplayPlan& plan, const std::map<int, PlanChart>& saved_charts,
    const QStringList& active_symbols, const std::map<int, bool>& sync_tools_by_slot);

const DisplayPlan* find_plan(const std::vector<DisplayPlan>& plans, std::int64_t plan_id);

} // namespace morvane
