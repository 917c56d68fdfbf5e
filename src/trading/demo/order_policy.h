// Checks the trader's requests against the market and the book. Each function gives the record to
// store, without its ticket and times, or the refusal.
#pragma once

#include "base/core/result.h"
#include "trading/demo/records.h"
#include "trading/demo/symbol_spec.h"
#include "trading/model/trade_requests.h"

#include <optional>

namespace morvane::demo {

Error market_not_active(const QString& symbol);

Result<Position> plan_market_order(const OrderRequest& request, const DemoSymbolSpec& spec,
                                   double market_price);
Result<PendingOrderRow> plan_pending_order(const OrderRequest& request, const DemoSymbolSpec& spec,
                                           double market_price);

// Whether `order` only repeats one placed moments ago, as after a double click.
bool repeats_order(const PendingOrderRow& order, const PendingOrderRow& earlier,
                   const DemoSymbolSpec& spec);

Result<LevelEvent> plan_position_change(const Position& position, const PositionChange& change,
                                        const DemoSymbolSpec& spec,
                                        std::optional<double> market_price);
Result<PendingOrderRow> plan_pending_change(PendingOrderRow order, const PendingOrderChange& change,
                                            const DemoSymbolSpec& spec,
                                            std::optional<double> market_price);

// The volume to close: all of it when none is asked for, and never more than is open.
Result<double> plan_close_volume(const Position& position, std::optional<double> volume,
                                 const DemoSymbolSpec& spec);

} // namespace morvane::demo
