// The decisions behind the managers of display plans and replay plans.
#pragma once

#include "data/settings/reply_plan.h"
#include "data/storage/plan_repository.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace morvane {

class SymbolRepository;

inline constexpr int MAX_PLAN_NAME_LENGTH = 10;

// The code itself for an unknown layout.
QString layout_name(const QString& layout_code);

// Whether the plan on screen was deleted or given another layout.
bool workspace_must_be_rebuilt(std::optional<std::int64_t> active_plan_id,
                               const std::vector<DisplayPlan>& before,
                               const std::vector<DisplayPlan>& after);

// Three for an unknown layout, and without one.
int reply_chart_count(const QString& layout_code);

// The index of the display plan that a replay plan was made for, else of one with the same layout,
// else of one with as many charts.
std::optional<int> matching_display_plan(const ReplyPlanSetup& setup,
                                         const std::vector<DisplayPlan>& plans);

// Each row proposes the next longer timeframe after the row above, up to the longest.
QString proposed_timeframe(const QString& first_row_timeframe, int row);

// The catalog's symbols; never empty.
QStringList reply_plan_symbols(SymbolRepository& symbols);

struct PlanRefusal {
    QString title;
    QString text;
};

std::optional<PlanRefusal> display_plan_name_refusal(const QString& name);
std::optional<PlanRefusal> reply_plan_refusal(const ReplyPlanSetup& setup);

} // namespace morvane
