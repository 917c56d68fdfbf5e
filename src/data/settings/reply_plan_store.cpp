#include "data/settings/reply_plan_store.h"

#include "base/core/json.h"
#include "data/storage/state_repository.h"

#include <algorithm>
#include <limits>

namespace morvane {
namespace {

constexpr char STORE_KEY[] = "reply_plans";

std::optional<std::int64_t> id_of(const Json& record) {
    return as_integer(field(record, "id"));
}

Result<std::int64_t> next_id(const std::vector<Json>& records) {
    std::int64_t largest = 0;
    for (const Json& record : records)
        largest = std::max(largest, id_of(record).value_or(0));
    if (largest == std::numeric_limits<std::int64_t>::max())
        return fail("no replay plan id is left");
    return largest + 1;
}

} // namespace

Result<std::vector<ReplyPlan>> ReplyPlanStore::plans() const {
    const auto records = _read();
    if (!records)
        return fail(records.error());
    std::vector<ReplyPlan> plans;
    for (const Json& record : *records) {
        if (const auto id = id_of(record)) {
            plans.push_back({.id = *id,
                             .updated_at = as_integer(field(record, "updated_at")).value_or(0),
                             .setup = ReplyPlanSetup::from_json(record)});
        }
    }
    std::ranges::stable_sort(plans, std::greater(), &ReplyPlan::updated_at);
    return plans;
}

Result<std::optional<ReplyPlan>> ReplyPlanStore::find_reply_plan(std::int64_t id) const {
    const auto stored = plans();
    if (!stored)
        return fail(stored.error());
    const auto found = std::ranges::find(*stored, id, &ReplyPlan::id);
    return found == stored->end() ? std::nullopt : std::optional(*found);
}

Result<std::int64_t> ReplyPlanStore::save(std::optional<std::int64_t> id,
                                          const ReplyPlanSetup& setup, EpochSeconds now) {
    auto records = _read();
    if (!records)
        return fail(records.error());
    const Result<std::int64_t> plan_id = id ? *id : next_id(*records);
    if (!plan_id)
        return plan_id;

    auto record = std::ranges::find(*records, std::optional(*plan_id), id_of);
    if (record == records->end())
        record = records->insert(record, Json{{"id", *plan_id}, {"created_at", now}});
    (*record)["updated_at"] = now;
    record->update(setup.to_json());

    if (const Result<> written = _write(*records); !written)
        return fail(written.error());
    return plan_id;
}

Result<> ReplyPlanStore::remove(std::int64_t id) {
    auto records = _read();
    if (!records)
        return fail(records.error());
    std::erase_if(*records, [id](const Json& record) { return id_of(record) == id; });
    return _write(*records);
}

Result<std::vector<Json>> ReplyPlanStore::_read() const {
    const Result<QString> text = _state.get_kv(STORE_KEY);
    if (!text)
        return fail(text.error());
    std::vector<Json> records;
    if (const Json list = parse_json_text(*text).value_or(Json()); list.is_array()) {
        for (const Json& record : list) {
            if (record.is_object())
                records.push_back(record);
        }
    }
    return records;
}

Result<> ReplyPlanStore::_write(const std::vector<Json>& records) {
    return _state.set_kv(STORE_KEY, json_text(Json(records)));
}

} // namespace morvane
