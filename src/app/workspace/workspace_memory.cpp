/*
 * Translates between the store's rows and the specs that a workspace is opened from. Reads go
 * through value_or_traced, so a failed one looks like a value that was never stored and the
 * defaults take over. Writes are queued and report nothing back here. The mode, the last plan and
 * the single chart are plain state under text keys, while a plan's charts and the chart rows have
 * storage of their own.
 */
#include "app/workspace/workspace_memory.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/candle_store.h"

namespace morvane {
namespace {

constexpr char MODE_KEY[] = "mode";
constexpr char SINGLE_MODE[] = "single";
constexpr char PLAN_MODE[] = "plan";
constexpr char SINGLE_SYMBOL_KEY[] = "single_symbol";
constexpr char SINGLE_TIMEFRAME_KEY[] = "single_tf";
constexpr char LAST_PLAN_KEY[] = "last_plan_id";

// The key names the slot and no plan: slot 2 of one plan shares its switch with slot 2 of the
// next, and the single chart shares slot 0's.
QString sync_tools_key(int slot) {
    return format_text("sync_tools_enabled:{}", slot);
}

// On failure the result is an empty T: an empty text for a state key, an empty list for plans or
// charts.
template <class T>
T value_or_traced(const QString& what, Result<T> result) {
    return succeeded_or_traced(what, result) ? *std::move(result) : T{};
}

} // namespace

std::vector<DisplayPlan> WorkspaceMemory::plans() const {
    return value_or_traced("read the display plans", _store.plans().get_plans());
}

// Any mode other than "single", also none at all, leads to a plan. If the last id is 7 and only
// plans 3 and 5 are stored, in that order, plan 3 opens; an id that is no number ends the same
// way. Without plans, a single chart opens with nothing chosen.
WorkspaceActivationPlan WorkspaceMemory::last_workspace(const QStringList& active_symbols) const {
    if (_read(MODE_KEY) == SINGLE_MODE)
        return single_workspace(single_chart(), active_symbols);

    const std::vector<DisplayPlan> stored = plans();
    if (stored.empty())
        return single_workspace({}, active_symbols);
    const auto last_id = parse_integer(_read(LAST_PLAN_KEY));
    const DisplayPlan* last = last_id ? find_plan(stored, *last_id) : nullptr;
    return plan_workspace(last ? *last : stored.front(), active_symbols);
}

WorkspaceActivationPlan WorkspaceMemory::single_workspace(const PlanChart& chart,
                                                          const QStringList& active_symbols) const {
    return single_workspace_activation_plan(chart, active_symbols, load_sync_tools_enabled(0));
}

WorkspaceActivationPlan WorkspaceMemory::plan_workspace(const DisplayPlan& plan,
                                                        const QStringList& active_symbols) const {
    // Filled for each slot of the layout, whether or not a chart is saved for it.
    std::map<int, bool> sync_tools;
    for (int slot = 0; slot < layout_slots(plan.layout_code).slot_count(); ++slot)
        sync_tools[slot] = load_sync_tools_enabled(slot);
    // If this read fails, the plan still opens, as one with no saved charts.
    const auto charts =
        value_or_traced("read a plan's charts", _store.plans().get_plan_charts(plan.id));
    return plan_workspace_activation_plan(plan, charts, active_symbols, sync_tools);
}

// Either text is empty when its key was never written.
PlanChart WorkspaceMemory::single_chart() const {
    return {_read(SINGLE_SYMBOL_KEY), _read(SINGLE_TIMEFRAME_KEY)};
}

// A plan's slot without a saved chart would show whatever symbol is offered first at its next
// opening, and the offered symbols follow the favourites: each slot keeps what it shows now.
void WorkspaceMemory::remember_activation(const WorkspaceActivationPlan& workspace) {
    // An activation without a plan id is the single chart. It leaves the last plan's id stored,
    // which last_workspace does not look at in single mode.
    _write(MODE_KEY, workspace.active_plan_id ? PLAN_MODE : SINGLE_MODE);
    if (workspace.active_plan_id)
        _write(LAST_PLAN_KEY, QString::number(*workspace.active_plan_id));
    for (const PanelWorkspaceSpec& chart : workspace.panels)
        remember_chart(workspace.active_plan_id, chart);
}

// The pair goes either to the plan's slot or to the single chart's keys, so browsing in one does
// not alter the other. The chart row is written in both cases.
void WorkspaceMemory::remember_chart(std::optional<std::int64_t> plan_id,
                                     const PanelWorkspaceSpec& chart) {
    if (plan_id) {
        _store.plans().queue_plan_chart(*plan_id, chart.slot, chart.symbol, chart.timeframe);
    } else {
        _write_single_chart(chart);
    }
    _write_chart_row(chart);
}

// On unless told otherwise: a text that parse_switch cannot read counts as true. "disabled" is
// checked by itself and is off in any case of letters, with or without blanks around it.
bool WorkspaceMemory::load_sync_tools_enabled(int slot) const {
    const QString text = trimmed_lower(_read(sync_tools_key(slot)));
    return text != "disabled" && parse_switch(text).value_or(true);
}

// The flag is written twice, but only the slot's key is read back by load_sync_tools_enabled; the
// chart row carries a copy.
void WorkspaceMemory::remember_sync_tools(const PanelWorkspaceSpec& chart) {
    _write(sync_tools_key(chart.slot), chart.sync_tools_enabled ? "1" : "0");
    _write_chart_row(chart);
}

QString WorkspaceMemory::_read(const QString& key) const {
    return value_or_traced("read " + key, _store.state().get_state(key));
}

void WorkspaceMemory::_write(const QString& key, const QString& value) {
    _store.state().queue_state(key, value);
}

void WorkspaceMemory::_write_single_chart(const PanelWorkspaceSpec& chart) {
    _write(SINGLE_SYMBOL_KEY, chart.symbol);
    _write(SINGLE_TIMEFRAME_KEY, chart.timeframe);
}

// Queues the whole row each time, so a change of the pair also passes on the current switch, and a
// change of the switch the current pair.
void WorkspaceMemory::_write_chart_row(const PanelWorkspaceSpec& chart) {
    _store.drawings().queue_chart(chart.chart_id(), chart.symbol, chart.timeframe,
                                  chart.sync_tools_enabled);
}

} // namespace morvane
