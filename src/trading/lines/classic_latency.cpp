/*
 * Keeps two tables by ticket: latency contexts, which turn a trace's tickets into elapsed times,
 * and provisional records, which wait for a live position that fits them. Each batch of positions
 * is compared with the records, and those that fit or have expired are dropped with their lines
 * and traced. The mutex guards the contexts alone; the provisional records have no lock and must
 * stay on one thread.
 */
#include "trading/lines/classic_latency.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "trading/model/row_readers.h"
#include "trading/model/trade_traces.h"

#include <QUuid>
#include <cmath>
#include <set>

namespace morvane {
namespace {

// Changing this namespace, or the prefix hashed with it, would give the same seed another ticket.
const QUuid DNS_NAMESPACE("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");

// Reads the UUID as one big-endian number and reduces it after each byte, so the running value
// stays below divisor * 256 and the divisors used here fit in 64 bits. Leading bytes 1 and 2 make
// 258 before reduction.
std::int64_t uuid_modulo(const QUuid& uuid, std::int64_t divisor) {
    std::int64_t rest = 0;
    for (const char byte : uuid.toRfc4122())
        rest = (rest * 256 + static_cast<unsigned char>(byte)) % divisor;
    return rest;
}

QString side_of(const PositionRow& position) {
    const std::optional<Side> side = known_side(position);
    return side ? side_name(*side) : QString();
}

// Tells whether a live position cannot be the one the record waits for. A symbol, side or volume
// missing on either side rules nothing out, but the ticket must be positive and not known before.
// The binary search needs the ascending order that add_provisional_visual gives the list.
bool passes_over(const ProvisionalVisual& record, const PositionRow& position) {
    const Ticket ticket = position.ticket;
    if (ticket <= 0 || std::ranges::binary_search(record.known_live_tickets, ticket))
        return true;
    const QString symbol = trimmed_upper(position.symbol);
    if (!record.symbol.isEmpty() && !symbol.isEmpty() && record.symbol != symbol)
        return true;
    const QString side = side_of(position);
    if (!record.side.isEmpty() && !side.isEmpty() && record.side != side)
        return true;
    const double volume =
        position.volume > 0 ? position.volume : first_number(position.fields, {"qty"}).value_or(0);
    return record.volume > 0 && volume > 0 && std::abs(record.volume - volume) > 1e-8;
}

} // namespace

Ticket classic_provisional_ticket(const QString& seed) {
    const QString name =
        text_or(seed.trimmed(), QUuid::createUuid().toString(QUuid::Id128).toLower());
    const QUuid uuid = QUuid::createUuidV5(DNS_NAMESPACE, "morvane-classic-provisional:" + name);
    // The remainder runs from 0 to 79,999,999, so the tickets lie between 900,000,000 and
    // 979,999,999.
    return PROVISIONAL_TICKET_BASE + uuid_modulo(uuid, PROVISIONAL_TICKET_SPAN);
}

QString session_tail(const TradeSessionId& session) {
    // The token is split off before the cut, so that the last 16 characters cannot come from it.
    return split_proxy_session_auth(session).session.right(16);
}

void ClassicLatency::add_context(Ticket ticket, LatencyContext context) {
    const std::scoped_lock lock(_lock);
    _contexts[ticket] = std::move(context);
}

std::optional<LatencyContext> ClassicLatency::context(Ticket ticket) const {
    const std::scoped_lock lock(_lock);
    const auto found = _contexts.find(ticket);
    return found == _contexts.end() ? std::nullopt : std::optional(found->second);
}

void ClassicLatency::add_provisional_visual(Ticket ticket, ProvisionalVisual record) {
    std::ranges::sort(record.known_live_tickets);
    record.symbol = trimmed_upper(record.symbol);
    _provisional[ticket] = std::move(record);
}

void ClassicLatency::clear_matching_provisional_visuals(
    const std::optional<MonitorAccountKey>& given, std::span<const PositionRow> positions) {
    if (_provisional.empty())
        return;
    std::optional<MonitorAccountKey> account;
    if (given && !given->trimmed().isEmpty())
        account = given->trimmed();
    const EpochMillis now = _clock.now_ms();
    std::vector<Ticket> removed;
    for (const auto& [ticket, record] : _provisional) {
        // Age is tested before the account, so a call for one account also drops the expired
        // records of others. A record created at 1,000 goes once the clock passes 21,000; one
        // without a creation time does not expire.
        if (record.created_ms > 0 && now - record.created_ms > PROVISIONAL_LIFETIME.count()) {
            removed.push_back(ticket);
            continue;
        }
        if (record.account_key && account && *record.account_key != *account)
            continue;
        // A position is not used up by a match: if it fits two records, both go.
        if (std::ranges::any_of(positions, [&](const PositionRow& position) {
                return !passes_over(record, position);
            }))
            removed.push_back(ticket);
    }
    // Erasing inside the loop above would invalidate its iterator, hence the second pass. The
    // trace call below takes _lock, which is not recursive, so this method must not be run with it
    // held.
    for (const Ticket ticket : removed) {
        _provisional.erase(ticket);
        if (_removal)
            _removal->remove_position_lines(ticket, account);
        trace("provisional_removed",
              {{"ticket", ticket}, {"account_key", account ? Json(*account) : Json(nullptr)}});
    }
}

bool ClassicLatency::is_enabled() const {
    return diagnostic_traces_enabled(
        {"MORVANE_CLASSIC_LATENCY_TRACE", "MORVANE_CLASSIC_LATENCY_AUTOTEST"});
}

Json ClassicLatency::_with_elapsed(const Json& fields) const {
    Json record = fields.is_object() ? fields : Json::object();
    const Millis now = _clock.monotonic();
    std::vector<Ticket> tickets;
    const auto add = [&](const Json& value) {
        const auto ticket = as_integer(value);
        if (ticket && *ticket > 0 && std::ranges::find(tickets, *ticket) == tickets.end())
            tickets.push_back(*ticket);
    };
    for (const char* key : {"ticket", "position", "order"})
        add(field(record, key));
    if (const Json& listed = field(record, "position_tickets"); listed.is_array())
        std::ranges::for_each(listed, add);

    Json elapsed = Json::object();
    QString trace_id;
    {
        const std::scoped_lock lock(_lock);
        for (const Ticket ticket : tickets) {
            const auto found = _contexts.find(ticket);
            if (found == _contexts.end())
                continue;
            // A start of zero means none was recorded, so no time is given. Started at 5,000 and
            // traced at 5,120, ticket 7 gets "7": 120.
            if (found->second.started > 0ms)
                elapsed[std::to_string(ticket)] = (now - found->second.started).count();
            // The first context with a trace id wins, in the order the tickets were gathered; an
            // id already in the fields goes before it.
            trace_id = text_or(trace_id, found->second.trace_id.trimmed());
        }
    }
    if (!elapsed.empty())
        record["elapsed_by_ticket_ms"] = std::move(elapsed);
    if (first_text(record, {"trace_id"}).isEmpty() && !trace_id.isEmpty())
        record["trace_id"] = trace_id;
    return record;
}

void ClassicLatency::trace(const QString& event, const Json& fields) const {
    // Leaving here first spares a disabled trace the copy of the fields and the lock.
    if (!is_enabled())
        return;
    magic_trace_log("classic_latency_" + event, _with_elapsed(fields));
}

} // namespace morvane
