/*
 * Turns a chart, or a stored plan with its saved charts, into the specs of the panels to show.
 * Both plan builders send each slot through the same helper, which normalizes symbol and
 * timeframe, so a single chart and a grid follow the same defaults. The functions keep no state:
 * each result follows from the arguments.
 */
#include "app/workspace/workspace_policy.h"

#include "data/market/symbol.h"
#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane {
namespace {

template <class Value>
Value value_of_slot(const std::map<int, Value>& by_slot, int slot, Value fallback) {
    const auto found = by_slot.find(slot);
    return found == by_slot.end() ? fallback : found->second;
}

PanelWorkspaceSpec panel_spec(int slot, const PlanChart& chart, const QStringList& active_symbols,
                              bool sync_tools_enabled) {
    // `first()` needs a list that is not empty, which the fallback inside
    // active_symbols_or_default provides.
    const QString first_offered = active_symbols_or_default(active_symbols).first();
    return {.slot = slot,
            .symbol = normalized_symbol(chart.symbol, first_offered),
            .timeframe = normalized_timeframe(chart.tf),
            .sync_tools_enabled = sync_tools_enabled};
}

} // namespace

QStringList active_symbols_or_default(const QStringList& active_symbols) {
    // Tested after normalizing, so a list that normalizes to nothing gets the defaults too.
    const QStringList symbols = normalized_symbol_list(active_symbols);
    return symbols.isEmpty() ? DEFAULT_SYMBOLS : symbols;
}

WorkspaceActivationPlan single_workspace_activation_plan(const PlanChart& chart,
                                                         const QStringList& active_symbols,
                                                         bool sync_tools_enabled) {
    return {.active_plan_id = std::nullopt,
            .grid = {},
            .panels = {panel_spec(0, chart, active_symbols, sync_tools_enabled)}};
}

WorkspaceActivationPlan plan_workspace_activation_plan(
    const DisplayPlan& plan, const std::map<int, PlanChart>& saved_charts,
    const QStringList& active_symbols, const std::map<int, bool>& sync_tools_by_slot) {
    const LayoutGrid grid = layout_slots(plan.layout_code);
    std::vector<PanelWorkspaceSpec> panels;
    // The grid decides the slots, not the saved charts. With 4 slots and charts saved for 0 and 5,
    // panels 0 to 3 are made: 1 to 3 start from a blank chart, and 5 is ignored.
    for (int slot = 0; slot < grid.slot_count(); ++slot) {
        panels.push_back(panel_spec(slot, value_of_slot(saved_charts, slot, {}), active_symbols,
                                    value_of_slot(sync_tools_by_slot, slot, true)));
    }
    return {.active_plan_id = plan.id, .grid = grid, .panels = std::move(panels)};
}

// The pointer leads into `plans`, so it holds only while that vector lives unchanged; null when no
// plan has the id.
const DisplayPlan* find_plan(const std::vector<DisplayPlan>& plans, std::int64_t plan_id) {
    const auto found = std::ranges::find(plans, plan_id, &DisplayPlan::id);
    return found == plans.end() ? nullptr : &*found;
}

} // namespace morvane
