/*
 * Keeps the combo and the open workspace in step both ways. A pick runs _on_plan_changed, which
 * activates a workspace; Workspace::activated comes back to _select_open_workspace, which moves
 * the selection. Both fillers raise _filling, so that their own changes to the combo are not taken
 * for picks.
 */
#include "app/workspace/ui/plan_selector.h"

#include "app/workspace/ui/workspace.h"
#include "base/core/scoped_flag.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace morvane {
namespace {

constexpr int SINGLE_CHART_INDEX = 0;

} // namespace

PlanSelector::PlanSelector(QComboBox& combo, Workspace& workspace)
    : _combo(combo), _workspace(workspace) {
    reload_plan_combo();
    connect(&combo, &QComboBox::currentIndexChanged, this, &PlanSelector::_on_plan_changed);
    connect(&workspace, &Workspace::activated, this, &PlanSelector::_select_open_workspace);
}

void PlanSelector::reload_plan_combo() {
    const ScopedFlag filling(_filling);
    _combo.clear();
    _combo.addItem("Single-Chart");
    for (const DisplayPlan& plan : _workspace.plans())
        _combo.addItem(plan.name, qlonglong{plan.id});
    _select_open_workspace();
}

void PlanSelector::_select_open_workspace() {
    const ScopedFlag filling(_filling);
    const auto plan_id = _workspace.active_plan_id();
    // The result is -1 without an active plan or when its id is not listed; max(-1, 0) then
    // selects entry 0, the single chart.
    const int plan_index = plan_id ? _combo.findData(qlonglong{*plan_id}) : -1;
    _combo.setCurrentIndex(std::max(plan_index, SINGLE_CHART_INDEX));
    // A name that is too long for the field should show its beginning.
    if (QLineEdit* field = _combo.lineEdit())
        field->setCursorPosition(0);
}

void PlanSelector::_on_plan_changed(int index) {
    if (_filling)
        return;
    if (index == SINGLE_CHART_INDEX)
        _workspace.activate_single();
    else
        _workspace.activate_plan(_combo.itemData(index).toLongLong());
}

} // namespace morvane
