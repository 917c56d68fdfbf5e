#include "trading/accounts/partial_close_holds.h"

#include "base/core/clock.h"
#include "trading/accounts/gateway_stream_rules.h"
#include "trading/model/row_normalization.h"
#include "trading/model/trade_traces.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr EpochMillis PROVISIONAL_REACH_MS = 600000;

Ticket live_ticket(const PositionRow& row) {
    if (row.ticket > 0)
        return row.ticket;
    const auto position = as_integer(field(row.fields, "position"));
    return position && *position > 0 ? *position : 0;
}

Json& object_fields(PositionRow& row) {
    if (!row.fields.is_object())
        row.fields = Json::object();
    return row.fields;
}

void set_identity(PositionRow& row, Ticket ticket) {
    row.ticket = ticket;
    Json& fields = object_fields(row);
    fields["ticket"] = ticket;
    fields["position"] = ticket;
    fields["id"] = QString::number(ticket);
}

} // namespace

EpochMillis PartialCloseHolds::now_ms() const {
    return _clock.now_ms();
}

void PartialCloseHolds::remember_broker_partial_close_hold(const QString& account_key,
                                                           Ticket ticket, double expected_volume,
                                                           Millis duration) {
    const double expected = std::isfinite(expected_volume) ? std::max(0.0, expected_volume) : 0;
    if (ticket <= 0 || expected <= 0)
        return;
    const QString key = account_key.trimmed();
    const Millis hold = std::max(LEAST_HOLD, duration);
    const BrokerPartialCloseHold record{.ticket = ticket,
                                        .account_key = key,
                                        .expected_volume = expected,
                                        .until_ms = _clock.now_ms() + hold.count()};
    _holds[{0, key, ticket}] = record;
    _holds[{0, QString(), ticket}] = record;
    _holds[{1, QString(), ticket}] = record;
    broker_partial_trace("windows.partial_hold.set", {{"account_key", key},
                                                      {"ticket", ticket},
                                                      {"expected_volume", expected},
                                                      {"until_ms", record.until_ms},
                                                      {"duration_ms", hold.count()}});
}

std::optional<BrokerPartialCloseHold>
PartialCloseHolds::broker_partial_close_hold_for(const QString& account_key, Ticket ticket,
                                                 EpochMillis at) {
    if (ticket <= 0)
        return std::nullopt;
    const EpochMillis now = at > 0 ? at : _clock.now_ms();
    for (const Key& key : {Key{0, account_key.trimmed(), ticket}, Key{0, QString(), ticket},
                           Key{1, QString(), ticket}}) {
        const auto found = _holds.find(key);
        if (found == _holds.end())
            continue;
        const BrokerPartialCloseHold record = found->second;
        if (record.until_ms > 0 && record.until_ms >= now)
            return record;
        _erase(record.account_key, record.ticket);
    }
    return std::nullopt;
}

void PartialCloseHolds::clear_broker_partial_close_hold(const QString& account_key, Ticket ticket) {
    _erase(account_key.trimmed(), ticket);
    broker_partial_trace("windows.partial_hold.clear",
                         {{"account_key", account_key.trimmed()}, {"ticket", ticket}});
}

void PartialCloseHolds::_erase(const QString& account_key, Ticket ticket) {
    _holds.erase({0, account_key, ticket});
    _holds.erase({0, QString(), ticket});
    _holds.erase({1, QString(), ticket});
}

Json row_at_partial_hold(Json row, const BrokerPartialCloseHold& hold) {
    if (!std::isfinite(hold.expected_volume) || hold.expected_volume <= 0 || !row.is_object())
        return row;
    row["volume"] = hold.expected_volume;
    row["qty"] = hold.expected_volume;
    row["partial_close_pending"] = true;
    return row;
}

PositionRow position_at_partial_hold(PositionRow row, const BrokerPartialCloseHold& hold) {
    if (!std::isfinite(hold.expected_volume) || hold.expected_volume <= 0)
        return row;
    row.volume = hold.expected_volume;
    Json& fields = object_fields(row);
    fields["volume"] = hold.expected_volume;
    fields["qty"] = hold.expected_volume;
    fields["partial_close_pending"] = true;
    return row;
}

HeldPositions broker_live_positions_with_partial_holds(PartialCloseHolds& holds,
                                                       const VisualOpenHold& visual_open_hold,
                                                       const QString& account_key,
                                                       const std::vector<PositionRow>& previous,
                                                       const std::vector<PositionRow>& incoming) {
    HeldPositions held;
    std::map<Ticket, const PositionRow*> previous_by_ticket;
    for (const PositionRow& row : previous) {
        if (const Ticket ticket = live_ticket(row); ticket > 0) {
            previous_by_ticket[ticket] = &row;
            held.previous_tickets.insert(ticket);
        }
    }
    held.positions = incoming;
    for (const PositionRow& row : incoming) {
        if (const Ticket ticket = live_ticket(row); ticket > 0)
            held.new_tickets.insert(ticket);
    }
    const auto closed_now = [&] {
        std::set<Ticket> closed;
        std::ranges::set_difference(held.previous_tickets, held.new_tickets,
                                    std::inserter(closed, closed.end()));
        return closed;
    };
    held.raw_closed_tickets = closed_now();

    // An empty list just after an open is the gateway lagging: the opened rows stay.
    const bool visual_hold_of_empty =
        visual_open_hold && incoming.empty() && !previous.empty() &&
        std::ranges::any_of(held.previous_tickets,
                            [&](Ticket ticket) { return visual_open_hold(account_key, ticket); });
    if (visual_hold_of_empty) {
        for (const Ticket ticket : held.raw_closed_tickets) {
            if (!visual_open_hold(account_key, ticket))
                continue;
            PositionRow row = *previous_by_ticket.at(ticket);
            set_identity(row, ticket);
            row.fields["visual_open_hold_pending"] = true;
            held.positions.push_back(std::move(row));
            held.new_tickets.insert(ticket);
            held.held_closed_tickets.insert(ticket);
        }
        held.raw_closed_tickets = closed_now();
    }

    for (const Ticket ticket : held.raw_closed_tickets) {
        const auto hold = holds.broker_partial_close_hold_for(account_key, ticket);
        if (!hold || hold->expected_volume <= 0)
            continue;
        PositionRow row = *previous_by_ticket.at(ticket);
        set_identity(row, ticket);
        held.positions.push_back(position_at_partial_hold(std::move(row), *hold));
        held.new_tickets.insert(ticket);
        held.held_closed_tickets.insert(ticket);
    }
    std::ranges::set_difference(
        held.raw_closed_tickets, held.held_closed_tickets,
        std::inserter(held.effective_closed_tickets, held.effective_closed_tickets.end()));
    return held;
}

std::optional<HeldPositions>
PartialHoldSteps::positions_with_partial_holds(const MonitorAccountKey& key,
                                               const std::vector<PositionRow>& previous,
                                               const std::vector<PositionRow>& incoming) {
    return broker_live_positions_with_partial_holds(_holds, _visual_open_hold, key, previous,
                                                    incoming);
}

bool broker_gateway_position_event_is_provisional(const Json& row) {
    const QString source = as_text(field(row, "confirmation_source")).trimmed().toLower();
    if (source == "dealer_send" || source == "deal_perform")
        return true;
    for (const char* key : {"post_trade_lookup_skipped", "position_lookup_skipped"}) {
        if (const Json& flag = field(row, key); flag.is_boolean() && flag.get<bool>())
            return true;
    }
    const QString kind = extract_open_trade_kind_from_comment(as_text(field(row, "comment")));
    return kind == "magic" || kind == "parallel";
}

EpochMillis broker_gateway_epoch_milliseconds(const Json& value) {
    const auto number = as_number(value);
    if (!number || *number <= 0 || *number >= 9.2e18)
        return 0;
    const auto whole = static_cast<std::int64_t>(std::trunc(*number));
    if (whole <= 0)
        return 0;
    return whole > 9999999999 ? whole : whole * 1000;
}

Json broker_gateway_rebase_provisional_position_time(Json row, const Json& context,
                                                     EpochMillis event_ms, EpochMillis now_ms) {
    if (!row.is_object() || !broker_gateway_position_event_is_provisional(row))
        return row;
    const auto offset = as_whole_number(field(context, "broker_utc_offset_sec"));
    if (!offset || *offset == 0)
        return row;
    EpochMillis row_ms = broker_gateway_epoch_milliseconds(field(row, "time_msc"));
    if (row_ms == 0)
        row_ms = broker_gateway_epoch_milliseconds(field(row, "time"));
    EpochMillis utc_now = broker_gateway_epoch_milliseconds(Json(event_ms));
    if (utc_now == 0) {
        utc_now = broker_gateway_epoch_milliseconds(field(context, "utc_time_msc"));
        if (utc_now == 0)
            utc_now = broker_gateway_epoch_milliseconds(field(context, "generated_at_utc_msc"));
        if (utc_now == 0)
            utc_now = now_ms;
    }
    // An offset whose milliseconds, or the broker's clock that it gives, 64 bits cannot hold
    // places nothing.
    EpochMillis shift = 0;
    EpochMillis broker_now = 0;
    if (__builtin_mul_overflow(*offset, 1000, &shift) ||
        (utc_now > 0 && __builtin_add_overflow(utc_now, shift, &broker_now)))
        return row;
    if (row_ms == 0) {
        if (broker_now > 0) {
            row["time_msc"] = broker_now;
            row["time"] = broker_now / 1000;
        }
        return row;
    }
    if (utc_now > 0 && std::abs(row_ms - utc_now) > PROVISIONAL_REACH_MS)
        return row;
    EpochMillis converted = 0;
    if (__builtin_add_overflow(row_ms, shift, &converted))
        return row;
    if (broker_now > 0 && std::abs(converted - broker_now) >= std::abs(row_ms - broker_now))
        return row;
    row["time_msc"] = converted;
    row["time"] = converted / 1000;
    return row;
}

} // namespace morvane
