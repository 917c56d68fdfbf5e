/*
 * Turns each kind of trade request into the JSON fields of its command, or into an error when a
 * value cannot be sent. The overloads check before they build, and the first failed check decides
 * the error, so a caller never gets half-filled fields. Small helpers settle how a missing value
 * is written: left out in some commands, an explicit null in another. Nothing is sent or
 * remembered here, so the calls may come in any order.
 */
#include "trading/commands/command_catalog.h"

#include "base/core/text.h"

#include <cmath>

namespace morvane {
namespace {

constexpr int DEVIATION_POINTS = 20;
const QString INVALID_PRICE = "invalid price";
const QString INVALID_STOPS = "invalid stops";

// Missing and 0 both pass, as does a positive finite number; -1.5, NaN and infinity are refused.
bool is_sendable(std::optional<double> price) {
    return !price || *price == 0 || is_positive_amount(*price);
}

// Tests presence, not value: a given 0 is written as 0, and only a missing value leaves the key
// out.
void set_if_given(Json& fields, const char* key, std::optional<double> value) {
    if (value)
        fields[key] = *value;
}

// Keeps the key in the command, with null for a missing value.
Json or_null(std::optional<double> value) {
    return value ? Json(*value) : Json();
}

// A blank symbol adds no key, so the ticket then stands alone.
Json ticket_fields(const char* key, Ticket ticket, const QString& symbol) {
    Json fields{{key, ticket}};
    fields.update(symbol_fields(symbol));
    return fields;
}

} // namespace

// The finite test is there for infinity, which is greater than 0; NaN would fail the comparison
// anyway.
bool is_positive_amount(double value) {
    return std::isfinite(value) && value > 0;
}

// " eurusd " gives {"symbol": "EURUSD"}. A blank name gives an empty object, not null, so that it
// can be merged and tested with empty().
Json symbol_fields(const QString& symbol) {
    const QString name = trimmed_upper(symbol);
    return name.isEmpty() ? Json::object() : Json{{"symbol", name}};
}

Result<Json> command_fields(const OrderRequest& order) {
    // The symbol goes in first and alone, because empty() tells of a missing symbol only until
    // another key is added.
    Json fields = symbol_fields(order.symbol);
    if (fields.empty())
        return fail(SYMBOL_REQUIRED);
    if (!is_positive_amount(order.volume))
        return fail("invalid lot size");
    if (!is_sendable(order.price))
        return fail(INVALID_PRICE);
    if (!is_sendable(order.sl) || !is_sendable(order.tp))
        return fail(INVALID_STOPS);

    fields["order_type"] = order_kind_name(order.kind);
    fields["volume"] = order.volume;
    fields["deviation"] = DEVIATION_POINTS;
    fields["magic"] = MAGIC;
    fields["comment"] = text_or(order.comment.trimmed(), DEFAULT_ORDER_COMMENT);
    // Other kinds lack the key altogether rather than carrying false.
    if (is_market_order(order.kind))
        fields["fastExecute"] = true;
    set_if_given(fields, "price", order.price);
    set_if_given(fields, "sl", order.sl);
    set_if_given(fields, "tp", order.tp);
    return fields;
}

Result<Json> command_fields(const MagicOrderRequest& order) {
    Json fields = symbol_fields(order.symbol);
    if (fields.empty())
        return fail(SYMBOL_REQUIRED);
    if (!is_positive_amount(order.risk_amount))
        return fail("risk amount is required");
    // Stricter than the stops of a plain order: 0 is refused here.
    if (!is_positive_amount(order.stop_loss))
        return fail("stop loss is required");

    fields["side"] = side_name(order.side);
    fields["risk_amount"] = order.risk_amount;
    // One stop under two keys; a change to either must be made to both.
    fields["sl"] = order.stop_loss;
    fields["stopLoss"] = order.stop_loss;
    fields["default_tp_enabled"] = order.default_tp_enabled;
    fields["default_tp_r"] = order.default_tp_r;
    fields["min_lot_loss_cap_pct"] = order.min_lot_loss_cap_pct;
    fields["lot_002_upgrade_cap_pct"] = order.lot_002_upgrade_cap_pct;
    fields["boost_pct"] = order.boost_pct;
    fields["source"] = text_or(trimmed_lower(order.source), "magic");
    fields["magic"] = MAGIC;
    fields["fastExecute"] = true;
    fields["comment"] = text_or(order.comment.trimmed(), "Morvane-magic");
    if (const QString tag = order.client_tag.trimmed(); !tag.isEmpty())
        fields["client_tag"] = tag;
    return fields;
}

Result<Json> command_fields(const PendingOrderChange& change) {
    if (change.ticket <= 0)
        return fail(ORDER_TICKET_REQUIRED);
    if (!is_sendable(change.price))
        return fail(INVALID_PRICE);
    if (!is_sendable(change.sl) || !is_sendable(change.tp))
        return fail(INVALID_STOPS);
    Json fields = ticket_fields("order", change.ticket, change.symbol);
    // All three keys are present whatever was given: a change of price to 1.1 alone yields price
    // 1.1, sl null and tp null.
    fields["price"] = or_null(change.price);
    fields["sl"] = or_null(change.sl);
    fields["tp"] = or_null(change.tp);
    return fields;
}

Result<Json> command_fields(const PendingOrderCancel& request) {
    if (request.ticket <= 0)
        return fail(ORDER_TICKET_REQUIRED);
    return ticket_fields("order", request.ticket, request.symbol);
}

Result<Json> command_fields(const PositionChange& change) {
    if (!is_sendable(change.sl) || !is_sendable(change.tp))
        return fail(INVALID_STOPS);
    Json fields = ticket_fields("position", change.ticket, change.symbol);
    // Unlike the pending order change, a stop that was not given has no key: with only sl 1.2 set,
    // the fields hold no tp.
    set_if_given(fields, "sl", change.sl);
    set_if_given(fields, "tp", change.tp);
    return fields;
}

Result<Json> command_fields(const PositionClose& request) {
    // A missing volume is valid and simply leaves "volume" out below; a given 0 is refused.
    if (request.volume && !is_positive_amount(*request.volume))
        return fail("close volume is invalid");
    Json fields = ticket_fields("position", request.ticket, request.symbol);
    fields["deviation"] = DEVIATION_POINTS;
    fields["magic"] = MAGIC;
    fields["comment"] = "morvane-zell-close";
    set_if_given(fields, "volume", request.volume);
    if (request.side) {
        for (const char* key : {"side", "position_side", "positionSide"})
            fields[key] = side_name(*request.side);
    }
    // The sign is dropped, so -0.3 is sent as 0.3. A missing volume becomes 0, fails the test and
    // skips the whole block.
    if (const double open = std::abs(request.position_volume.value_or(0));
        is_positive_amount(open)) {
        fields["position_volume"] = open;
        // Needs side, close volume and open volume together: closing 0.1 of 0.3 with a known side
        // sets it, the same request without a close volume does not.
        if (request.side && request.volume)
            fields["fastExecute"] = true;
    }
    return fields;
}

} // namespace morvane
