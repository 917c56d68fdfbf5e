// Opens a workspace as chart panels, and keeps the store in step with what the user picks in them.
#pragma once

#include "app/workspace/workspace_memory.h"

#include "app/workspace/ui/workspace_area.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

namespace morvane {

class ActiveSymbols;
class ChartLoading;
class ChartPanel;
class OpenPanels;
class WorkspaceArea;

// An activation replaces every panel. While the window is on screen, the grid is laid out at once
// and its panels are built one a turn, so that the window answers meanwhile; the panels open
// together at the turn after the last is built. They have no chart view yet: chart loading adds the
// views one at a time. An activation asked for meanwhile drops the panels half built.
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
    // Drops the panels half built, and closes the open ones.
    void close();

Q_SIGNALS:
    // After every request to activate, also one that changed nothing, once the request is taken:
    // the panels open later, when the last is built.
    void activated();

private:
    void _activate(const WorkspaceActivationPlan& plan);
    void _replace_panels(const WorkspaceActivationPlan& plan);
    void _build_next_panel();
    void _open_built_panels();
    void _fail(const QString& message);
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

    // The activation under way: its specs, and the panels built so far, slot by slot.
    std::vector<PanelWorkspaceSpec> _specs;
    std::vector<ChartPanel*> _built;
    QTimer _next_panel;
    std::optional<WorkspaceArea::LoadingOverlay> _overlay;
};

} // namespace morvane
