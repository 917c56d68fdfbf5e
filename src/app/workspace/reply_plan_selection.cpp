/*
 * Keeps the selected plan's id in memory and mirrors it to the store under one key, from which the
 * next construction reads it back. The name is looked up at each call, so it follows a rename
 * without a new selection.
 */
#include "app/workspace/reply_plan_selection.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/settings/reply_plan_store.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

constexpr char SELECTION_KEY[] = "reply_plan_id";
constexpr qsizetype LABEL_LENGTH = 20;
const QString ELLIPSIS = "...";

} // namespace

QString format_reply_plan_label(const QString& name) {
    const QString text = name.trimmed();
    if (code_point_count(text) <= LABEL_LENGTH)
        return text;
    // Counting code points keeps a surrogate pair whole; 17 of them and the three dots make up the
    // 20.
    return first_code_points(text, LABEL_LENGTH - ELLIPSIS.size()) + ELLIPSIS;
}

ReplyPlanSelection::ReplyPlanSelection(StateRepository& state)
    : _state(state), _active_id(parse_integer(state.get_state(SELECTION_KEY).value_or(""))) {}

QString ReplyPlanSelection::active_name() const {
    if (!_active_id)
        return {};
    const auto plan = ReplyPlanStore(_state).find_reply_plan(*_active_id).value_or(std::nullopt);
    return plan ? plan->setup.name.trimmed() : QString();
}

void ReplyPlanSelection::set_active_reply_plan(std::optional<std::int64_t> plan_id) {
    _active_id = plan_id;
    const QString text = plan_id ? QString::number(*plan_id) : "";
    // A failed save is only traced: the new id stays in force and is announced all the same.
    succeeded_or_traced("save the replay plan selection", _state.set_state(SELECTION_KEY, text));
    Q_EMIT changed();
}

} // namespace morvane
