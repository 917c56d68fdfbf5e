// The volume that a pending order's lines show once its stop has been dragged: sized again so that
// the loss at the new stop is the money-management risk. The broker keeps the order's own volume.
#pragma once

#include "trading/model/trade_rows.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/pending/pending_order_state.h"
#include "trading/orders/symbol_trade_math.h"

#include <optional>

namespace morvane {

struct PendingVolumeInputs {
    MoneyManagementPayload settings;
    // The account's equity, else its balance; asked for in percent mode only.
    std::optional<double> account_value;
    // The account's answers; none when it was not asked or failed.
    std::optional<SymbolTradeInfo> info;
    std::optional<SymbolCosts> costs;
    std::optional<SymbolMetadataTradeMath> local;
};

// The record sized for the stop at the entry (its own price when none), or unchanged when a figure
// is missing, the stop lies on the wrong side, or no volume fits.
PendingOrderState pending_order_volume_for_stop(PendingOrderState state, double sl,
                                                std::optional<double> entry,
                                                const PendingVolumeInputs& in);

} // namespace morvane
