// Keeps the replay plans, as one list in the key/value store.
#pragma once

#include "base/core/result.h"
#include "data/settings/reply_plan.h"

namespace morvane {

class StateRepository;

// A damaged list reads as empty, but a store that cannot be read is an error: writing over what
// was never read would lose every plan.
class ReplyPlanStore {
public:
    explicit ReplyPlanStore(StateRepository& state) : _state(state) {}

    // The last saved comes first.
    Result<std::vector<ReplyPlan>> plans() const;
    Result<std::optional<ReplyPlan>> find_reply_plan(std::int64_t id) const;

    // Without an id the plan is new, and gets the largest stored id plus one. Answers with the id.
    Result<std::int64_t> save(std::optional<std::int64_t> id, const ReplyPlanSetup& setup,
                              EpochSeconds now);
    Result<> remove(std::int64_t id);

private:
    Result<std::vector<Json>> _read() const;
    Result<> _write(const std::vector<Json>& records);

    StateRepository& _state;
};

} // namespace morvane
