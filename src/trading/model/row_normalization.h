// Relays and the gateway spell a field in several ways. These copy each spelling onto one plain
// name and keep every key that the row came with.
#pragma once

#include "base/core/json.h"
#include "trading/model/trade_codes.h"

#include <optional>

namespace morvane {

// The trade manager counts volumes in these parts of a lot.
inline constexpr double MANAGER_UNITS_PER_LOT = 10'000;
inline constexpr double MANAGER_EXT_UNITS_PER_LOT = 100'000'000;
inline constexpr int LOT_DECIMALS = 8;

// Both unwrap a {"value": ...} record, and give 0 for what is no number.
std::int64_t proxy_row_int(const Json& value);
double proxy_row_float(const Json& value);

// Stricter than `as_integer`: the text "3.7" is no whole number.
std::optional<std::int64_t> as_whole_number(const Json& value);
// Null or an empty text.
bool is_blank(const Json& value);
// From "buy", "long" or 0, and from "sell", "short" or 1.
std::optional<Side> as_side(const Json& value);

double proxy_row_volume_lots(const Json& row);

// For positions and pending orders alike.
Json normalize_proxy_trade_row_fields(const Json& row);
Json normalize_proxy_account_info_fields(const Json& info);
// Also lifts the fields out of the records that the result is nested in.
Json normalize_proxy_order_result_fields(const Json& result);

} // namespace morvane
