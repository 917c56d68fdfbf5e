// Opens a workspace as chart panels, and keeps the store in step with what the user picks in them.
#pragma once

#include "app/workspace/workspace_memory.h"

#include <QObject>
#include <functional>

class QWidget;

namespace morvane {

class ActiveSymbols;
class ChartLoading;
class ChartPanel;
class OpenPanels;
class WorkspaceArea;

// An activation replaces every panel. The new ones have no chart view yet, so that a grid is on
// screen at once; chart loading adds the views one at a time.
class Workspace : public QObject {
    Q_OBJECT

public:
    using PanelFactory = std::function<ChartPanel*(const QStringList& symbols, QWidget& parent)>;

    Workspace(CandleStore& store, const ActiveSymbols& symbols, OpenPanels& panels,
              WorkspaceArea& area, ChartLoading& loading, PanelFactory make_panel);

    // Absent while the single chart is open.
    std::optional<std::int64_t> active_plan_id() const { return _active_plan_id; }
    std::vector<DisplayPlan> plans() const { return _memory.plans(); }

    // Opens what was open when the program last ran.
    void restore_snapshot();
    // On what it showed last, unless told otherwise. A blank symbol is the first one offered.
    void activate_single();
    void activate_single(const PlanChart& chart);
    // A plan that is not stored leaves the workspace as it is.
    void activate_plan(std::int64_t plan_id);

Q_SIGNALS:
    // After every request to activate, also one that changed nothing.
    void activated();

private:
    void _activate(const WorkspaceActivationPlan& plan);
    void _replace_panels(const WorkspaceActivationPlan& plan);
    ChartPanel* _create_panel(const PanelWorkspaceSpec& spec, QWidget& parent);
    void _offer_symbols(ChartPanel& panel);
    void _on_panel_changed(int slot);

    WorkspaceMemory _memory;
    const ActiveSymbols& _symbols;
    OpenPanels& _panels;
    WorkspaceArea& _area;
    ChartLoading& _loading;
    PanelFactory _make_panel;
    std::optional<std::int64_t> _active_plan_id;
};

} // namespace morvane
