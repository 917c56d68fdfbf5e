/*
 * Opens the two plan dialogs modally and acts on what they leave behind. For display plans, the
 * workspace's list is taken before and after, and the two decide whether the charts are replaced.
 * For replay plans, the selection takes the id the dialog reports, however it was closed.
 */
#include "app/preferences/ui/plans/plan_managers.h"

#include "app/preferences/plan_policy.h"
#include "app/preferences/ui/plans/plan_manager_dialog.h"
#include "app/preferences/ui/plans/reply_plan_manager_dialog.h"
#include "app/workspace/reply_plan_selection.h"
#include "app/workspace/ui/plan_selector.h"
#include "app/workspace/ui/workspace.h"
#include "data/storage/candle_store.h"

namespace morvane {
namespace {

// A store that cannot be read does not prove a plan gone.
std::optional<std::int64_t> unless_gone(const ReplyPlanStore& plans,
                                        std::optional<std::int64_t> plan_id) {
    if (!plan_id)
        return std::nullopt;
    const auto found = plans.find_reply_plan(*plan_id);
    // The answer has two levels: a failed lookup keeps the id, and only a successful one that
    // holds no plan drops it.
    return found && !found->has_value() ? std::nullopt : plan_id;
}

} // namespace

void open_plan_manager(PlanRepository& plans, Workspace& workspace, PlanSelector& selector,
                       UserPrompts& prompts, QWidget& window) {
    const std::vector<DisplayPlan> before = workspace.plans();
    PlanManagerDialog(plans, prompts, &window).exec();
    // Comes before the early return, since names and order may have changed even where the charts
    // stay.
    selector.reload_plan_combo();

    const std::vector<DisplayPlan> after = workspace.plans();
    if (!workspace_must_be_rebuilt(workspace.active_plan_id(), before, after))
        return;
    // front() must not be called on an empty list, so a single M1 chart without a symbol takes
    // over.
    if (after.empty())
        workspace.activate_single({.symbol = {}, .tf = "M1"});
    else
        workspace.activate_plan(after.front().id);
}

void open_reply_plan_manager(CandleStore& store, ReplyPlanSelection& selection, ThemeMode theme,
                             const Clock& clock, UserPrompts& prompts, QWidget& window) {
    const ReplyPlanStore plans(store.state());
    ReplyPlanManagerDialog dialog(theme, store, clock, prompts, &window);
    dialog.set_current_selected_id(unless_gone(plans, selection.active_reply_plan_id()));
    dialog.exec();
    // Also when it is the same plan, whose name may have changed.
    selection.set_active_reply_plan(dialog.selected_plan_id());
}

} // namespace morvane
