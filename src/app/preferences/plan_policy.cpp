/*
 * Stateless lookups and checks on plans, layouts and symbols. Layout questions go through
 * `find_layout`, and an unknown code gets a fallback instead of an error. The two refusal
 * functions return the first objection as a title and text, or nothing when the input may be kept.
 */
#include "app/preferences/plan_policy.h"

#include "base/core/text.h"
#include "data/market/plan_layout.h"
#include "data/market/timeframe.h"
#include "data/storage/symbol_repository.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int DEFAULT_REPLY_CHART_COUNT = 3;

// The first match wins; an empty list gives no index.
template <class Predicate>
std::optional<int> index_where(const std::vector<DisplayPlan>& plans, Predicate matches) {
    const auto found = std::ranges::find_if(plans, matches);
    if (found == plans.end())
        return std::nullopt;
    return static_cast<int>(found - plans.begin());
}

// The first of the four fields that is more than blanks, trimmed and in upper case. An entry with
// none gives an empty string, which `reply_plan_symbols` removes.
QString first_name_of(const SymbolCatalogEntry& entry) {
    for (const QString& name :
         {entry.name, entry.display_name, entry.canonical_symbol, entry.provider_symbol}) {
        if (!name.trimmed().isEmpty())
            return trimmed_upper(name);
    }
    return {};
}

} // namespace

QString layout_name(const QString& layout_code) {
    const PlanLayout* layout = find_layout(layout_code);
    return layout ? QString(layout->display_name) : layout_code;
}

bool workspace_must_be_rebuilt(std::optional<std::int64_t> active_plan_id,
                               const std::vector<DisplayPlan>& before,
                               const std::vector<DisplayPlan>& after) {
    if (!active_plan_id)
        return false;
    const auto now = std::ranges::find(after, *active_plan_id, &DisplayPlan::id);
    const auto then = std::ranges::find(before, *active_plan_id, &DisplayPlan::id);
    // A plan missing from `before` counts as unchanged as long as `after` has it. The codes are
    // compared exactly, so a difference in case alone forces a rebuild.
    return now == after.end() || (then != before.end() && then->layout_code != now->layout_code);
}

int reply_chart_count(const QString& layout_code) {
    const PlanLayout* layout = find_layout(layout_code);
    return layout ? layout->grid.slot_count() : DEFAULT_REPLY_CHART_COUNT;
}

std::optional<int> matching_display_plan(const ReplyPlanSetup& setup,
                                         const std::vector<DisplayPlan>& plans) {
    const auto same_plan = [&](const DisplayPlan& plan) { return plan.id == setup.zell_plan_id; };
    // Only the display plan's code is normalised here, so the setup's code has to be trimmed and
    // in upper case already.
    const auto same_layout = [&](const DisplayPlan& plan) {
        return trimmed_upper(plan.layout_code) == setup.zell_layout_code;
    };
    const auto same_count = [&](const DisplayPlan& plan) {
        return reply_chart_count(plan.layout_code) ==
               setup.chart_count.value_or(DEFAULT_REPLY_CHART_COUNT);
    };
    // Three passes over the whole list, not one pass with three tests: a plan with the right id in
    // last place still beats one at the front that merely shares the layout.
    if (const auto index = index_where(plans, same_plan))
        return index;
    if (const auto index = index_where(plans, same_layout))
        return index;
    return index_where(plans, same_count);
}

QString proposed_timeframe(const QString& first_row_timeframe, int row) {
    // `indexOf` gives -1 for an unknown timeframe; raising that to 0 starts from the shortest.
    // With the first row at index 2, row 1 gets index 3, and an index past the end gets the last
    // entry.
    const qsizetype first =
        std::max<qsizetype>(SUPPORTED_TIMEFRAMES.indexOf(first_row_timeframe), 0);
    return SUPPORTED_TIMEFRAMES.value(first + row, SUPPORTED_TIMEFRAMES.last());
}

QStringList reply_plan_symbols(SymbolRepository& symbols) {
    QStringList names;
    if (const auto catalog = symbols.get_symbol_catalog()) {
        for (const SymbolCatalogEntry& entry : *catalog)
            names.append(first_name_of(entry));
    }
    // Keeps the first of equal names, so the catalog's order survives.
    names.removeAll(QString());
    names.removeDuplicates();
    // Reached when the catalog could not be read as well as when it held no usable name.
    if (names.isEmpty())
        names = symbols.get_symbols().value_or(QStringList());
    return names.isEmpty() ? QStringList{"XAUUSD", "EURUSD", "BTCUSD"} : names;
}

std::optional<PlanRefusal> display_plan_name_refusal(const QString& name) {
    if (name.isEmpty() || code_point_count(name) > MAX_PLAN_NAME_LENGTH)
        return PlanRefusal{"Invalid", "Name is required and must be <= 10 characters."};
    return std::nullopt;
}

// The name is checked before the charts, so a setup with both faults is refused for its name.
// Without charts there is no symbol to object to.
std::optional<PlanRefusal> reply_plan_refusal(const ReplyPlanSetup& setup) {
    if (setup.name.isEmpty())
        return PlanRefusal{"Name", "Plan name is required."};
    if (code_point_count(setup.name) > MAX_REPLY_PLAN_NAME_LENGTH)
        return PlanRefusal{"Name", "Plan name must be at most 100 characters."};
    if (std::ranges::any_of(setup.charts, &QString::isEmpty, &PlanChart::symbol))
        return PlanRefusal{"Symbol", "Symbol must be set for all charts."};
    return std::nullopt;
}

} // namespace morvane
