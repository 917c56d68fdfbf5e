// The money-management share of what follows each applied live trades poll.
#pragma once

#include "trading/accounts/live_apply_steps.h"
#include "trading/orders/money/money_management.h"

namespace morvane {

class MoneyManagementSteps final : public LiveApplySteps {
public:
    explicit MoneyManagementSteps(MoneyManagement& automation) : _automation(automation) {}

    void process_money_management_positions(const std::vector<PositionRow>& rows) override {
        _automation.process_positions(rows);
    }
    void clear_money_management_states() override { _automation.clear_live_records(); }

private:
    MoneyManagement& _automation;
};

} // namespace morvane
