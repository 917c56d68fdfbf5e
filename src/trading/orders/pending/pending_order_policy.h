// How a pending order's record is tied to what the account lists: the tag in an order's comment,
// when two levels count as the same, the live order that belongs to a record, and the position the
// order became when it filled.
#pragma once

#include "trading/model/trade_rows.h"
#include "trading/orders/pending/pending_order_state.h"

#include <optional>
#include <vector>

namespace morvane {

// The tag after "morvane-zell:" in a comment, in any case; empty when there is none.
QString pending_client_tag_from_comment(const QString& comment);

// A finite price above 0, else none.
std::optional<double> pending_order_norm_level(std::optional<double> value);
// Beyond 1e-8 of the larger magnitude (and at least of 1); what is no number has always changed.
bool pending_order_price_changed_enough(double old_price, double new_price);
bool pending_order_drag_values_match(std::optional<double> a, std::optional<double> b);

// The kind for a Magic order of a side and type; none for a market type.
std::optional<OrderKind> normalize_pending_order_kind(Side side, RiskOrderType type);

// The listed order that belongs to the record, or none. A row that carries another known ticket
// belongs to it only through the record's tag, so a gone order's record never takes over a live
// one.
std::optional<PendingOrderRow>
find_pending_order_for_state(const PendingOrderState& state,
                             const std::vector<PendingOrderRow>& rows);

// The position that the record's order became when it filled, or none.
std::optional<PositionRow>
find_position_for_pending_state(const PendingOrderState& state,
                                const std::vector<PositionRow>& positions);

} // namespace morvane
