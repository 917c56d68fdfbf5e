// What the store remembers of the workspace: which one was open, and what each of its charts shows.
#pragma once

#include "app/workspace/workspace_policy.h"

namespace morvane {

class CandleStore;

// A failed read gives the default and a failed write is traced: neither keeps a chart from opening.
// Every write is queued to a thread of the store's, so that a switch or a chart's change of symbol
// never waits for another writer; a read right after answers what was queued.
class WorkspaceMemory {
public:
    explicit WorkspaceMemory(CandleStore& store) : _store(store) {}

    std::vector<DisplayPlan> plans() const;

    // The workspace that was open last. The first plan stands in for one that is gone, and a fresh
    // single chart for that.
    WorkspaceActivationPlan last_workspace(const QStringList& active_symbols) const;
    WorkspaceActivationPlan single_workspace(const PlanChart& chart,
                                             const QStringList& active_symbols) const;
    WorkspaceActivationPlan plan_workspace(const DisplayPlan& plan,
                                           const QStringList& active_symbols) const;
    // What the single chart showed last; blank before its first use.
    PlanChart single_chart() const;

    void remember_activation(const WorkspaceActivationPlan& workspace);
    // A chart of the given plan, or the single chart, shows another symbol or timeframe.
    void remember_chart(std::optional<std::int64_t> plan_id, const PanelWorkspaceSpec& chart);

    bool load_sync_tools_enabled(int slot) const;
    void remember_sync_tools(const PanelWorkspaceSpec& chart);

private:
    QString _read(const QString& key) const;
    void _write(const QString& key, const QString& value);
    void _write_single_chart(const PanelWorkspaceSpec& chart);
    void _write_chart_row(const PanelWorkspaceSpec& chart);

    CandleStore& _store;
};

} // namespace morvane
