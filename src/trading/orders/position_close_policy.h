// Turns a requested partial-close volume into one that the account accepts: on the 0.01-lot grid,
// within the symbol's limits, leaving nothing or at least the minimum open.
#pragma once

#include "trading/model/trade_rows.h"

#include <QString>
#include <optional>

namespace morvane {

// Absent when no valid volume exists. Symbol limits that are not positive count as unknown.
std::optional<double> quantize_partial_close_volume(double current_volume, double requested_volume,
                                                    double symbol_volume_min,
                                                    double symbol_volume_max);

// The volume left open after a partial close that the account confirmed: the current volume less
// what the reply says it closed (`closed_volume`, else on the demo account its `volume`, which the
// demo rounds to its step), at least 0; the expected volume when the reply names nothing closed.
// A remote reply's `volume` may be the position's and proves nothing.
double volume_left_after_partial_close(double current_volume, double expected_volume,
                                       const OrderResult& reply, bool on_demo);

// Whether a failed close or cancel says that the position or order is gone already. Only a text
// that names it does: "symbol not found" leaves a live position alone.
bool error_says_position_gone(const QString& error);
bool error_says_order_gone(const QString& error);

} // namespace morvane
