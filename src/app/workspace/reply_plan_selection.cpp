#include "app/workspace/reply_plan_selection.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

constexpr char SELECTION_KEY[] = "reply_plan_id";
constexpr char PLANS_KEY[] = "reply_plans";
constexpr qsizetype LABEL_LENGTH = 20;
const QString ELLIPSIS = "...";

} // namespace

QString format_reply_plan_label(const QString& name) {
    const QString text = name.trimmed();
    if (code_point_count(text) <= LABEL_LENGTH)
        return text;
    return first_code_points(text, LABEL_LENGTH - ELLIPSIS.size()) + ELLIPSIS;
}

ReplyPlanSelection::ReplyPlanSelection(StateRepository& state)
    : _state(state), _active_id(parse_integer(state.get_state(SELECTION_KEY).value_or(""))) {}

QString ReplyPlanSelection::active_name() const {
    const Json plans = parse_json_text(_state.get_kv(PLANS_KEY).value_or("")).value_or(Json());
    if (!_active_id || !plans.is_array())
        return {};
    for (const Json& plan : plans) {
        if (as_integer(field(plan, "id")) == _active_id)
            return first_text(plan, {"name"});
    }
    return {};
}

void ReplyPlanSelection::set_active_reply_plan(std::optional<std::int64_t> plan_id) {
    _active_id = plan_id;
    const QString text = plan_id ? QString::number(*plan_id) : "";
    succeeded_or_traced("save the replay plan selection", _state.set_state(SELECTION_KEY, text));
    Q_EMIT changed();
}

} // namespace morvane
