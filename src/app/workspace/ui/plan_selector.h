// Fills the top bar's combo with the single chart and the display plans, and opens the one picked.
#pragma once

#include <QObject>

class QComboBox;

namespace morvane {

class Workspace;

class PlanSelector : public QObject {
public:
    PlanSelector(QComboBox& combo, Workspace& workspace);

    // For after the plans were edited. It selects the open workspace's entry and opens nothing.
    void reload_plan_combo();

private:
    void _select_open_workspace();
    void _on_plan_changed(int index);

    QComboBox& _combo;
    Workspace& _workspace;
    bool _filling = false;
};

} // namespace morvane
