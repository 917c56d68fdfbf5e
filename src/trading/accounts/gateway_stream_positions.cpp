// The positions slice of the stream: which positions the trader sees after each list, row and
// close that the gateway sends.
#include "base/core/trace.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_stream_run.h"
#include "trading/accounts/position_display_policy.h"
#include "trading/accounts/trade_texts.h"
#include "trading/model/row_normalization.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace morvane {
namespace {

// Slack for comparing volumes held as doubles: 0.1 + 0.2 comes out slightly above 0.3 and must not
// count as more than 0.3.
constexpr double VOLUME_TOLERANCE = 1e-08;

// A JSON number 0 counts as not set, so a zero timestamp neither wins over another field nor
// blocks one from being filled.
bool is_set(const Json& value) {
    if (!stream_value_carries(value))
        return false;
    const auto number = as_number(value);
    return !(value.is_number() && number && *number == 0);
}

// Zero and negative figures are treated like missing ones, so a caller has a single case to test.
std::optional<double> positive(std::optional<double> value) {
    return value && *value > 0 ? value : std::nullopt;
}

// Keeps the end of the list: of 25 tickets the first 5 are skipped. Lists from keys_of are in
// ticket order, so there the highest tickets remain.
Json tickets_json(const std::vector<Ticket>& tickets, std::size_t last = 20) {
    Json list = Json::array();
    const std::size_t skip = tickets.size() > last ? tickets.size() - last : 0;
    for (std::size_t i = skip; i < tickets.size(); ++i)
        list.push_back(tickets[i]);
    return list;
}

std::vector<Ticket> keys_of(const std::map<Ticket, StreamPosition>& rows) {
    std::vector<Ticket> tickets;
    tickets.reserve(rows.size());
    for (const auto& entry : rows)
        tickets.push_back(entry.first);
    return tickets;
}

// Both maps are in ticket order, so one walk in step is enough, and a ticket on one side only
// makes them differ. A row field that the signature leaves out does not count as a change.
bool same_positions(const std::map<Ticket, StreamPosition>& a,
                    const std::map<Ticket, StreamPosition>& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.signature == y.second.signature;
    });
}

} // namespace

// First of two steps for a row. It asks only for a ticket, because an update may bring just a few
// fields; whether the row is complete is tested by _broker_gateway_validate_position_row, for an
// update only after merging with the held row.
std::optional<Json> StreamRun::_broker_gateway_normalize_position_partial(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    Json row = normalize_proxy_trade_row_fields(value);
    if (_account_id > 0) {
        if (const QString symbol = as_text(field(row, "symbol")).trimmed().toUpper();
            !symbol.isEmpty())
            stream_set(row, "symbol", _system_symbol(symbol));
    }
    const Ticket ticket = broker_gateway_row_ticket(row);
    if (ticket <= 0)
        return std::nullopt;
    // The ticket goes under all three names, as a number twice and as text in id, so later readers
    // find the same one whichever they use.
    stream_set(row, "ticket", ticket);
    stream_set(row, "position", ticket);
    stream_set(row, "id", std::to_string(ticket));
    return row;
}

// Second step: accepts a row only with a ticket, symbol, direction, positive volume and positive
// entry price, then writes the agreed values under each of their names. `previous` is the held
// row, if there is one, and is used only for cleaning the stop and target levels.
std::optional<Json> StreamRun::_broker_gateway_validate_position_row(Json row,
                                                                     const Json* previous) {
    const Ticket ticket = broker_gateway_row_ticket(row);
    if (ticket <= 0)
        return std::nullopt;
    const QString symbol = as_text(field(row, "symbol")).trimmed().toUpper();
    if (symbol.isEmpty())
        return std::nullopt;
    std::optional<int> type;
    // A type of 0 or 1 settles the direction. The words are read only without it, and type_name
    // only when side is blank: a side that is filled but unknown refuses the row unless type
    // decided.
    if (const auto code = as_whole_number(field(row, "type")); code == 0 || code == 1) {
        type = int(*code);
    } else {
        QString word = as_text(field(row, "side")).trimmed().toLower();
        if (word.isEmpty())
            word = as_text(field(row, "type_name")).trimmed().toLower();
        if (word == "buy" || word == "long")
            type = 0;
        else if (word == "sell" || word == "short")
            type = 1;
    }
    if (!type)
        return std::nullopt;
    const auto volume = positive(first_number(row, {"volume", "qty"}));
    const auto entry = positive(first_number(row, {"price_open", "price", "avgPrice"}));
    if (!volume || !entry)
        return std::nullopt;
    // A missing or non-positive current price does not refuse the row; the entry price stands in,
    // so an entry at 1.25 without a quote shows 1.25.
    const auto current = positive(first_number(row, {"price_current", "last"}));
    stream_set(row, "ticket", ticket);
    stream_set(row, "position", ticket);
    stream_set(row, "id", std::to_string(ticket));
    stream_set(row, "symbol", symbol);
    stream_set(row, "type", *type);
    stream_set(row, "side", *type == 0 ? "buy" : "sell");
    stream_set(row, "volume", *volume);
    stream_set(row, "qty", *volume);
    stream_set(row, "price_open", *entry);
    stream_set(row, "price", *entry);
    stream_set(row, "price_current", current.value_or(*entry));
    // A lasting object lets the conditional pass a reference; with a temporary in its place the
    // previous row would be copied.
    static const Json none = Json::object();
    return broker_display_sanitize_position_levels(std::move(row), previous ? *previous : none);
}

// Builds a held position from an accepted row. Nothing of an earlier position is carried over, so
// a quote still waiting on that one must be written into its row by _materialize before the row is
// used again.
StreamPosition StreamRun::_stored(Json row) const {
    StreamPosition position;
    position.signature = broker_gateway_position_signature(row);
    position.signature.symbol = _reducer._intern_symbol(position.signature.symbol);
    position.side = position.signature.type == 1 ? Side::Sell : Side::Buy;
    position.sl = position_stop_loss(row);
    position.tp = position_take_profit(row);
    position.profit = as_number(field(row, "profit"));
    position.inputs = row_profit_inputs(row, position.signature.symbol);
    position.marks = {.price_current = broker_gateway_sig_float(field(row, "price_current"), 10),
                      .last = broker_gateway_sig_float(field(row, "last"), 10),
                      .profit = broker_gateway_sig_float(field(row, "profit"), 2),
                      .pl = broker_gateway_sig_float(field(row, "pl"), 2),
                      .profit_calculated =
                          broker_gateway_sig_float(field(row, "profit_calculated"), 2),
                      .profit_source = as_text(field(row, "profit_source"))};
    // The row is moved last, since everything above reads from it.
    position.row = std::move(row);
    return position;
}

// A quote's price, time and profit wait beside the row until someone needs the row itself; this
// writes them in. Clearing quote_pending makes a second call do nothing. Callers run it before
// they merge or rebuild a held row, or the row would still have the price from before the quote.
void StreamRun::_materialize(StreamPosition& position, Shown shown) {
    if (!position.quote_pending)
        return;
    const auto mark = [&position](Json& row) {
        stream_set(row, "price_current", position.quote_price);
        stream_set(row, "last", position.quote_price);
        if (position.quote_ms > 0)
            stream_set(row, "quote_update_ms", position.quote_ms);
        // Without a profit from the quote, the earlier profit stays together with the source it
        // came from.
        if (position.quote_profit) {
            for (const char* key : {"profit", "pl", "profit_calculated"})
                stream_set(row, key, *position.quote_profit);
            stream_set(row, "profit_source", "common_quote");
        }
    };
    mark(position.row);
    position.quote_pending = false;
    // The row for display is either thrown away or brought to the same quote, so it does not lag
    // behind the row just marked.
    if (shown == Shown::Dropped || !position.shown) {
        position.shown.reset();
        return;
    }
    // What reading the marked row again would give: its price and profit are read as numbers,
    // and a profit too large for one, as at a point value beyond reason, reads as none.
    const auto read = [](double value) { return std::isfinite(value) ? value : 0.0; };
    PositionRow& row = *position.shown;
    mark(row.fields);
    row.price_current = read(position.quote_price);
    if (position.quote_profit)
        row.profit = read(*position.quote_profit);
}

Json StreamRun::_rebase(Json row, const StreamTime& time) {
    if (!broker_gateway_position_event_is_provisional(row))
        return row;
    // The time context is fetched for the first provisional row and used again for the later ones,
    // so the rows of one list are shifted by the same context.
    if (!_time_context)
        _time_context = _reducer._parts.broker_time.broker_gateway_cached_time_context(_key);
    return broker_gateway_rebase_provisional_position_time(std::move(row), *_time_context,
                                                           time.local_ms, _now);
}

// A position keeps the open time it was first held with. A later row often carries a different
// time in the same field, and taking it over would make the position look newly opened.
Json StreamRun::_preserve_existing_position_open_time(Json row, const Json& previous) {
    const auto raw = [](const Json& of) -> const Json& {
        const Json& msc = field(of, "time_msc");
        return is_set(msc) ? msc : field(of, "time");
    };
    const Json& previous_raw = raw(previous);
    const EpochSeconds previous_seconds = coerce_trade_timestamp_seconds(as_number(previous_raw));
    if (previous_seconds <= 0)
        return row;
    // A copy, not a reference: the row is written to below before this value is read again.
    const Json new_raw = raw(row);
    const EpochSeconds new_seconds = coerce_trade_timestamp_seconds(as_number(new_raw));
    // A gap of up to one second is ignored. Beyond it the new time is taken as an update time:
    // held 1700000000 and new 1700000060 leave time at 1700000000 and give time_update 1700000060
    // and time_update_msc 1700000060000. Update times already in the row are not replaced.
    if (new_seconds > 0 && std::abs(new_seconds - previous_seconds) > 1) {
        if (!is_set(field(row, "time_update")))
            row["time_update"] = new_seconds;
        if (const auto number = as_number(new_raw);
            number && *number > 0 && !is_set(field(row, "time_update_msc"))) {
            const auto whole = static_cast<std::int64_t>(*number);
            row["time_update_msc"] = whole > 9999999999 ? whole : whole * 1000;
        }
    }
    row["time"] =
        is_set(field(previous, "time")) ? field(previous, "time") : Json(previous_seconds);
    if (is_set(field(previous, "time_msc")))
        row["time_msc"] = field(previous, "time_msc");
    return row;
}

// While a hold lasts, a list or a close event does not remove the position, and a list does not
// raise its volume above the expected one.
std::optional<BrokerPartialCloseHold> StreamRun::_partial_hold(Ticket ticket,
                                                               const StreamTime& time) {
    return _reducer._parts.holds.broker_partial_close_hold_for(_key, ticket, time.local_ms);
}

void StreamRun::_hold_recent_upsert(Ticket ticket, const StreamTime& time, Millis duration) {
    if (ticket <= 0)
        return;
    // Counts from the event's local time, or from the run's own time when the event has none. An
    // event at 5000 with 2000 ms holds until 7000; a negative duration counts as 0.
    const EpochMillis base = time.local_ms > 0 ? time.local_ms : _now;
    _state.position_upsert_hold_until_ms[ticket] =
        base + std::max<std::int64_t>(0, duration.count());
}

void StreamRun::_clear_recent_upsert_hold(Ticket ticket) {
    _state.position_upsert_hold_until_ms.erase(ticket);
}

// Not a pure question: a hold that has run out is erased here. One that lasts until 7000 is active
// at 6999 and gone at 7000.
bool StreamRun::_recent_upsert_hold_active(Ticket ticket, const StreamTime& time) {
    if (ticket <= 0)
        return false;
    const auto found = _state.position_upsert_hold_until_ms.find(ticket);
    if (found == _state.position_upsert_hold_until_ms.end())
        return false;
    const EpochMillis now = time.local_ms > 0 ? time.local_ms : _now;
    if (found->second > 0 && now > 0 && found->second > now)
        return true;
    _state.position_upsert_hold_until_ms.erase(found);
    return false;
}

StreamRun::ListedPositions
StreamRun::_broker_gateway_normalize_position_snapshot(const RowsInput& input) {
    ListedPositions list;
    for (const Json* raw : input.rows) {
        auto row = _broker_gateway_normalize_position_partial(*raw);
        if (row)
            row = _broker_gateway_validate_position_row(std::move(*row), nullptr);
        if (!row) {
            ++list.dropped;
            continue;
        }
        const Ticket ticket = broker_gateway_row_ticket(*row);
        // Of two rows with the same ticket the later one wins.
        list.rows[ticket] = std::move(*row);
    }
    // An empty list is valid and says that there are no positions. A list whose rows were all
    // refused says nothing, and taking it as empty could remove positions that are still open.
    list.valid = input.rows.empty() || !list.rows.empty();
    return list;
}

// Works out the new set in `next` from the held positions and the listed rows, and swaps it in at
// the end. Held positions that the list lacks are settled first, then the listed rows are stored;
// one that neither step puts into `next` is closed. The two kinds of hold decide when a missing
// ticket or an old volume is not believed.
void StreamRun::apply_positions_snapshot(const RowsInput& input, const StreamTime& time,
                                         bool authoritative, const Json& source) {
    ListedPositions list_rows = _broker_gateway_normalize_position_snapshot(input);
    std::map<Ticket, Json>& listed = list_rows.rows;
    const int dropped = list_rows.dropped;
    const int raw_count = int(input.rows.size());
    const Json& source_type = field(source, "type");
    const Json& reason = field(source, "reason");
    // Leaves before any held position, hold or update time is touched.
    if (!list_rows.valid) {
        _trace("windows.reducer.positions_snapshot.invalid",
               {{"raw_count", raw_count},
                {"dropped", dropped},
                {"source_type", source_type},
                {"reason", reason},
                {"authoritative", authoritative}},
               time);
        return;
    }
    for (auto& [ticket, row] : listed)
        row = _rebase(std::move(row), time);
    // Upserts and closes move the same time on, so a list from before a close cannot bring the
    // closed position back.
    if (_state.last_snapshot_positions_update_ms.newer_than(time)) {
        _trace("windows.reducer.positions_snapshot.stale",
               {{"last_ms", _state.last_snapshot_positions_update_ms.of(time.clock)},
                {"source_type", source_type},
                {"reason", reason}},
               time);
        return;
    }

    QString current_symbol = _state.quote_symbol;
    if (current_symbol.isEmpty())
        current_symbol = _snapshot.state.symbol;
    const PositionsListClass list = classify_positions_list(source, authoritative, current_symbol);

    std::map<Ticket, StreamPosition>& held = _state.positions_by_ticket;
    // Tickets that an opening list brings for the first time are held before the next step looks
    // for active holds, so they count as fresh there.
    if (list.opening) {
        for (const auto& [ticket, row] : listed) {
            if (!held.contains(ticket))
                _hold_recent_upsert(ticket, time, GatewayStreamReducer::UPSERT_HOLD);
        }
    }
    std::set<Ticket> fresh;
    for (const auto& [ticket, row] : listed) {
        if (_recent_upsert_hold_active(ticket, time))
            fresh.insert(ticket);
    }
    // An opening list can name the new position and miss older ones. With a fresh ticket in it, it
    // removes no held position unless it is also an explicit close.
    const bool full_protection = list.opening && !fresh.empty();

    std::map<Ticket, StreamPosition> next;
    // A position kept as it was moves over, leaving its signature for the comparison below.
    const auto keep = [&next](Ticket ticket, StreamPosition& position) {
        const StreamPosition& kept = next.emplace(ticket, std::move(position)).first->second;
        position.signature = kept.signature;
    };
    std::vector<Ticket> kept_by_hold;
    // An empty list that does not match on identity is no proof that the positions are closed, so
    // they all stay.
    const bool keep_all = listed.empty() && !held.empty() && !list.identity_match;
    for (auto& [ticket, position] : held) {
        // Being listed confirms a ticket and ends its hold, except for a fresh one in a protecting
        // list. The row itself is stored in the second loop.
        if (listed.contains(ticket)) {
            if (!(fresh.contains(ticket) && full_protection))
                _clear_recent_upsert_hold(ticket);
            continue;
        }
        if (const auto hold = _partial_hold(ticket, time)) {
            // The waiting quote is written first, as the rebuilt position starts from the row
            // alone. Only the row is moved out, so the old signature is still there for the
            // comparison.
            _materialize(position);
            next.emplace(ticket, _stored(row_at_partial_hold(std::move(position.row), *hold)));
            kept_by_hold.push_back(ticket);
            continue;
        }
        if (keep_all) {
            keep(ticket, position);
            continue;
        }
        // This hold counts only against a list that matches on identity and is no explicit close.
        // What passes none of these tests is left out of `next`.
        if (list.identity_match && !list.explicit_close &&
            (full_protection || _recent_upsert_hold_active(ticket, time))) {
            keep(ticket, position);
            kept_by_hold.push_back(ticket);
        }
    }
    for (auto& [ticket, row] : listed) {
        Json shown = std::move(row);
        if (const auto previous = held.find(ticket); previous != held.end()) {
            _materialize(previous->second);
            // A listed row replaces the held one whole, unlike an upsert, which is laid over it;
            // the open time is what comes across.
            shown = _preserve_existing_position_open_time(std::move(shown), previous->second.row);
        }
        if (const auto hold = _partial_hold(ticket, time)) {
            const auto volume = first_number(shown, {"volume", "qty"});
            // After closing half of 1.0 the expected volume is 0.5. A list that still says 1.0 is
            // behind, and its row is brought to the hold; one that says 0.5 or less has caught up,
            // and the hold ends.
            if (hold->expected_volume > 0 &&
                (!volume || *volume > hold->expected_volume + VOLUME_TOLERANCE))
                shown = row_at_partial_hold(std::move(shown), *hold);
            else
                _reducer._parts.holds.clear_broker_partial_close_hold(_key, ticket);
        }
        next.insert_or_assign(ticket, _stored(std::move(shown)));
    }

    const bool was_loaded = _state.positions_loaded;
    // The first list counts as a change even when it is empty, since until then the positions were
    // not loaded. The comparison and the old tickets must be taken before `held` is overwritten.
    const bool changed = !was_loaded || !same_positions(held, next);
    const std::vector<Ticket> previous_tickets = keys_of(held);
    held = std::move(next);
    _state.positions_loaded = true;
    _state.last_snapshot_positions_update_ms.set(time);
    if (changed)
        _flags.positions_changed = true;
    if (_tracing && (changed || authoritative || !kept_by_hold.empty() || held.empty() ||
                     list.identity_match)) {
        std::ranges::sort(kept_by_hold);
        const auto [first, last] = std::ranges::unique(kept_by_hold);
        kept_by_hold.erase(first, last);
        _trace("windows.reducer.positions_snapshot.apply",
               {{"source_type", source_type},
                {"reason", reason},
                {"authoritative", authoritative},
                {"account_full", list.account_wide},
                {"close_snapshot", list.close},
                {"destructive_identity_match", list.identity_match},
                {"previous_count", previous_tickets.size()},
                {"new_count", held.size()},
                {"raw_count", raw_count},
                {"dropped", dropped},
                {"held_tickets", tickets_json(kept_by_hold, kept_by_hold.size())},
                {"previous_tickets", tickets_json(previous_tickets)},
                {"new_tickets", tickets_json(keys_of(held))},
                {"changed", changed}},
               time);
    }
}

// Lays one update over the held row and tests the result, not the update. Ticket and volume alone
// are enough for a held position, whose symbol, side and entry fill the gaps; the same update for
// an unknown ticket is refused.
void StreamRun::upsert_position(const Json& value, const StreamTime& time) {
    auto row = _broker_gateway_normalize_position_partial(value);
    if (!row)
        return;
    *row = _rebase(std::move(*row), time);
    const Ticket ticket = broker_gateway_row_ticket(*row);
    auto& held = _state.positions_by_ticket;
    const auto previous = held.find(ticket);
    Json merged;
    if (previous != held.end()) {
        _materialize(previous->second);
        merged = previous->second.row;
        stream_overlay(merged, std::move(*row));
    } else {
        merged = std::move(*row);
    }
    // Points into the held map, so everything needed from the old row must be read before the new
    // position is moved over it.
    const Json* previous_row = previous != held.end() ? &previous->second.row : nullptr;
    auto accepted = _broker_gateway_validate_position_row(std::move(merged), previous_row);
    if (!accepted)
        return;
    if (previous_row)
        accepted = _preserve_existing_position_open_time(std::move(*accepted), *previous_row);
    const std::optional<double> previous_volume =
        previous_row ? as_number(field(*previous_row, "volume")) : std::nullopt;
    const bool is_new = previous == held.end();
    StreamPosition stored = _stored(std::move(*accepted));
    // Compared before the move below, which replaces the old signature.
    const bool changed = is_new || stored.signature != previous->second.signature;
    const std::optional<double> new_volume = as_number(field(stored.row, "volume"));
    if (is_new)
        held.emplace_hint(previous, ticket, std::move(stored));
    else
        previous->second = std::move(stored);
    // Protects a new position from a list that was put together before it existed and so does not
    // name it.
    if (is_new)
        _hold_recent_upsert(ticket, time, GatewayStreamReducer::UPSERT_HOLD);
    _state.positions_loaded = true;

    const auto hold = _partial_hold(ticket, time);
    // The hold ends once the update shows the expected volume or less, or no usable figure: with
    // 0.5 expected, 0.5 ends it and 0.8 leaves it in place.
    if (hold && (hold->expected_volume <= 0 || !new_volume ||
                 *new_volume <= hold->expected_volume + VOLUME_TOLERANCE))
        _reducer._parts.holds.clear_broker_partial_close_hold(_key, ticket);
    _state.last_snapshot_positions_update_ms.advance(time);
    if (changed)
        _flags.positions_changed = true;
    if (_tracing && (changed || hold)) {
        _trace("windows.reducer.position_upsert",
               {{"ticket", ticket},
                {"symbol", held.at(ticket).signature.symbol},
                {"previous_volume", previous_volume ? Json(*previous_volume) : Json()},
                {"new_volume", new_volume ? Json(*new_volume) : Json()},
                {"hold_active", hold.has_value()},
                {"hold_expected", hold ? Json(hold->expected_volume) : Json()},
                {"changed", changed}},
               time);
    }
}

// Takes a close event for one ticket and tells the caller what became of it: nothing held,
// removed, or kept by a partial close with or without a visible change. An unknown ticket does not
// mark the positions as loaded.
StreamRun::Removal StreamRun::remove_position(Ticket ticket, const StreamTime& time) {
    if (ticket <= 0)
        return Removal::Nothing;
    // A close of the ticket itself outweighs the protection of a recent upsert, so that goes
    // first, even when the position is not held.
    _clear_recent_upsert_hold(ticket);
    auto& held = _state.positions_by_ticket;
    const auto found = held.find(ticket);
    if (found == held.end())
        return Removal::Nothing;
    // Copied, because the row is moved or erased before the trace reads it.
    const Json previous_volume = field(found->second.row, "volume");
    // During a partial close the event is not taken as the end of the position: it stays at the
    // volume that the hold expects.
    if (const auto hold = _partial_hold(ticket, time)) {
        _materialize(found->second);
        StreamPosition kept = _stored(row_at_partial_hold(std::move(found->second.row), *hold));
        // Moving the row out left the old signature in place, so it can still be compared before
        // the position is replaced.
        const bool changed = kept.signature != found->second.signature;
        found->second = std::move(kept);
        _state.positions_loaded = true;
        _state.last_snapshot_positions_update_ms.advance(time);
        if (changed)
            _flags.positions_changed = true;
        if (_tracing)
            _trace("windows.reducer.position_closed.ignored_by_hold",
                   {{"ticket", ticket},
                    {"previous_volume", previous_volume},
                    {"expected_volume", hold->expected_volume},
                    {"changed", changed}},
                   time);
        return changed ? Removal::KeptChanged : Removal::Kept;
    }
    held.erase(found);
    _state.positions_loaded = true;
    _state.last_snapshot_positions_update_ms.advance(time);
    _flags.positions_changed = true;
    if (_tracing)
        _trace("windows.reducer.position_closed.removed",
               {{"ticket", ticket}, {"previous_volume", previous_volume}, {"hold_active", false}},
               time);
    return Removal::Removed;
}

} // namespace morvane
