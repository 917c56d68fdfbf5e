/*
 * Folds events of a broker gateway stream into a state kept per account and session, and answers
 * with the resulting positions, orders, account and quote plus flags for what changed. One
 * StreamRun handles one batch: the events go in first, in their order, then the stored snapshot,
 * and result() reads the state out last. Order lists, account records and quotes older than their
 * slice's last time are turned down, and signatures decide whether a slice counts as changed. A
 * changed quote goes on to the profits of positions, to closes at crossed levels and to the
 * account's floating profit. The state outlives the run; the flags and the caches of symbols and
 * trade metadata do not.
 */
#include "trading/accounts/gateway_stream_reducer.h"

#include "base/core/trace.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_stream_run.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"
#include "trading/model/trade_traces.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

using namespace Qt::Literals::StringLiterals;

// What the reducer writes into the rows and the account that it works out from a quote.
const QString COMMON_QUOTE = u"common_quote"_s;
// The same text as a ready Json value for the account record; the QString above goes into the
// marks of positions.
const Json COMMON_QUOTE_TEXT = "common_quote";

// Symbols of the reducer share their text, which tells most of them equal without reading it;
// most others differ in their first letter.
bool same_symbol(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    // The sizes are equal by now, so an empty `a` means that both are empty. This has to come
    // before front(), which needs a string with at least one character.
    if (a.constData() == b.constData() || a.isEmpty())
        return true;
    return a.front() == b.front() && a == b;
}

// Decides only which events are traced on arrival; apply_event picks the handler by its own
// comparisons.
bool is_position_event(const QString& type) {
    return type == "snapshot"_L1 || type == "snapshot.full"_L1 || type == "positions.snapshot"_L1 ||
           type == "position.upsert"_L1 || type == "position.partial_closed"_L1 ||
           type == "position.closed"_L1;
}

bool is_record(const Json& value) {
    return value.is_object();
}

// Halves round away from zero: 2.346 becomes 234.6, then 235, then 2.35.
double round_cents(double value) {
    return std::round(value * 100) / 100;
}

// The ticket that a close names: a number, or a row that names its own.
Ticket named_ticket(const Json& event, const char* row_key, Ticket (*row_ticket)(const Json&)) {
    const Json& named = field(event, row_key);
    // A row whose own ticket reads as 0 falls through to the event's "ticket" and then "id". A
    // bare number is taken as it stands, so neither of those is read after it.
    if (named.is_object()) {
        if (const Ticket ticket = row_ticket(named); ticket != 0)
            return ticket;
    } else if (const auto ticket = as_integer(named)) {
        return *ticket;
    }
    for (const char* key : {"ticket", "id"}) {
        if (const auto ticket = as_integer(field(event, key)))
            return *ticket;
    }
    // 0 stands for no ticket, which remove_order ignores.
    return 0;
}

// The field of a record to write over; none when the record lacks it.
Json* slot_of(Json& record, std::string_view key) {
    // The fields lie in a sequence, so this is a linear scan. The pointer leads into the record's
    // own storage: adding a field may move the others, so it must not be kept across an insertion.
    auto* fields = record.get_ptr<Json::object_t*>();
    if (!fields)
        return nullptr;
    for (auto& [name, value] : *fields) {
        // Length and first letter rule out most names before the full comparison. The test for an
        // empty key keeps key[0] from being read when there is no letter.
        if (name.size() == key.size() && (key.empty() || name[0] == key[0]) && name == key)
            return &value;
    }
    return nullptr;
}

// Writes each field of `fields` that carries a value over `row`, moving the values out of them
// if asked to.
template <bool Move, class Fields>
void overlay_fields(Json& row, Fields& fields) {
    for (auto& [key, value] : fields) {
        // An update can thus change a field but not clear it: {"sl": null} or {"sl": ""} leaves
        // the row's value standing, while {"sl": 0} writes 0.
        if (!stream_value_carries(value))
            continue;
        Json* slot = slot_of(row, key);
        if (!slot)
            slot = &row[key];
        // Moving leaves the keys of the update in place but takes their values, so the caller must
        // not read the update afterwards.
        if constexpr (Move)
            *slot = std::move(value);
        else
            *slot = value;
    }
}

std::optional<double> number_of(const Json& row, const char* key) {
    return as_number(field(row, key));
}

} // namespace

// Null, empty text and empty containers carry nothing. Numbers and booleans do, 0 and false among
// them, so an overlay can bring a value down to zero.
bool stream_value_carries(const Json& value) {
    if (value.is_null())
        return false;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object())
        return !value.empty();
    return true;
}

// Unlike an overlay, this writes whatever value it is given, null included. An existing field is
// replaced where it stands and a new one goes to the end.
void stream_set(Json& record, std::string_view key, Json value) {
    if (Json* slot = slot_of(record, key)) {
        *slot = std::move(value);
        return;
    }
    // Appending without another search cannot make a duplicate, since slot_of has just found no
    // such key. A null record takes the other branch, where operator[] turns it into an object.
    if (auto* fields = record.get_ptr<Json::object_t*>())
        fields->emplace_back(std::string(key), std::move(value));
    else
        record[std::string(key)] = std::move(value);
}

// An update that is not an object changes nothing. This form copies the values and leaves the
// update whole, for use when it has more rows to go over.
void stream_overlay(Json& row, const Json& update) {
    if (const auto* fields = update.get_ptr<const Json::object_t*>())
        overlay_fields<false>(row, *fields);
}

void stream_overlay(Json& row, Json&& update) {
    if (auto* fields = update.get_ptr<Json::object_t*>())
        overlay_fields<true>(row, *fields);
}

// The fallback ignores the account and only tidies the text: " eurusd " becomes "EURUSD".
QString StreamReducerLookups::resolve_system_symbol_for_account(std::int64_t,
                                                                const QString& broker_symbol) {
    return broker_symbol.trimmed().toUpper();
}

// Writes the slot of the time's own clock and leaves the other, as stamps of two clocks cannot be
// compared. It replaces the slot even with an earlier time, and a time of 0 or less changes
// nothing.
void SliceTimes::set(const StreamTime& time) {
    if (time.ms > 0)
        (time.clock == StampClock::Local ? local : gateway) = time.ms;
}

// Takes the later of the two, so the slot does not go back: at 500, a time of 400 leaves 500 where
// set() would write 400.
void SliceTimes::advance(const StreamTime& time) {
    EpochMillis& slot = time.clock == StampClock::Local ? local : gateway;
    if (time.ms > 0)
        slot = std::max(slot, time.ms);
}

// Borrows pointers to the rows inside `value`, which must outlive the result. An array passes on
// each element, whatever its kind. An object with a ticket of its own is a single row; any other
// object is read as a map of rows, so {"12": {...}, "13": {...}} gives two, and values that are
// not objects are left out. Other kinds give no rows.
RowsInput RowsInput::of(const Json& value) {
    RowsInput input;
    if (value.is_array()) {
        for (const Json& row : value)
            input.rows.push_back(&row);
    } else if (value.is_object()) {
        if (broker_gateway_row_ticket(value) != 0) {
            input.rows.push_back(&value);
        } else {
            for (const Json& row : value) {
                if (row.is_object())
                    input.rows.push_back(&row);
            }
        }
    }
    return input;
}

// Null entries are skipped, so no pointer in the result is null. The rows stay owned by `rows`.
RowsInput RowsInput::of(const StreamRows& rows) {
    RowsInput input;
    input.rows.reserve(rows.size());
    for (const StreamRow& row : rows) {
        if (row)
            input.rows.push_back(row.get());
    }
    return input;
}

// When an equal symbol is already held, that one is returned instead of the given one. Equal
// symbols then share one text, which lets same_symbol answer from the pointers.
const QString& GatewayStreamReducer::_intern_symbol(const QString& symbol) {
    return *_symbols.insert(symbol);
}

// The key is the trimmed account and session joined by a bar, as in "acc|s1", so stray spaces do
// not split a state in two. The first use of a key creates an empty state.
BrokerGatewayStreamState&
GatewayStreamReducer::broker_gateway_stream_state(const TradeSessionId& session,
                                                  const MonitorAccountKey& account_key) {
    return _broker_gateway_stream_states[account_key.trimmed() + "|" + session.trimmed()];
}

BrokerGatewayStreamReduction GatewayStreamReducer::broker_gateway_reduce_stream_events(
    const TradeSessionId& session, const MonitorAccountKey& account_key, std::int64_t account_id,
    const std::vector<BrokerGatewayStreamEvent>& events, const StreamSnapshotCopy& snapshot) {
    BrokerGatewayStreamState& state = broker_gateway_stream_state(session, account_key);
    StreamRun run(*this, state, account_key, account_id, snapshot);
    std::vector<const Json*> records;
    records.reserve(events.size());
    // Null events and those that are not objects go before the limit is worked out, so they do not
    // push usable events out of the batch.
    for (const BrokerGatewayStreamEvent& event : events) {
        if (event && event->is_object())
            records.push_back(event.get());
    }
    // Keeps the last EVENT_LIMIT records. With a limit of 3 and 5 records, `skip` is 2 and the
    // first two are passed over unread.
    const std::size_t skip =
        records.size() > std::size_t(EVENT_LIMIT) ? records.size() - EVENT_LIMIT : 0;
    for (std::size_t i = skip; i < records.size(); ++i)
        run.apply_event(*records[i]);
    // Comes after the events because each slice of the snapshot is taken only if its time stands
    // up to what the events have left in the state.
    run.merge_snapshot();
    return run.result();
}

// The clock is read once, so all events of the run that fall back to the present get the same
// stamp and do not outdate each other. The trace switch is read once as well.
StreamRun::StreamRun(GatewayStreamReducer& reducer, BrokerGatewayStreamState& state,
                     const MonitorAccountKey& key, std::int64_t account_id,
                     const StreamSnapshotCopy& snapshot)
    : _reducer(reducer),
      _state(state),
      _key(key),
      _account_id(account_id),
      _snapshot(snapshot),
      _now(reducer._parts.clock.now_ms()),
      _tracing(diagnostic_traces_enabled({"MORVANE_BROKER_PARTIAL_TRACE"})) {}

// `local_ms` falls back to the run's present when `ms` is not positive, so it can be used as a
// time even when `ms` cannot.
StreamTime StreamRun::_local_time(EpochMillis ms) const {
    return {.ms = ms, .clock = StampClock::Local, .local_ms = ms > 0 ? ms : _now};
}

// Picks the stamp that orders the event and the clock it belongs to: the gateway's update stamps
// first, then the local receipt, then the server time, then now. With received_at_ms 1000 and
// server_time_ms 900 the time is 1000 on the local clock; with updated_at_ms 950 added it is 950
// on the gateway's, and local_ms stays 1000. Missing stamps and those of 0 or less are passed
// over.
StreamTime StreamRun::_event_update_ms(const Json& event) const {
    const auto stamp = [&](const char* key) {
        const auto value = as_integer(field(event, key));
        return value && *value > 0 ? *value : 0;
    };
    const EpochMillis received = stamp("received_at_ms");
    StreamTime time{
        .ms = 0, .clock = StampClock::Gateway, .local_ms = received > 0 ? received : _now};
    for (const char* key : {"cache_updated_at_ms", "updated_at_ms"}) {
        if (const EpochMillis ms = stamp(key)) {
            time.ms = ms;
            return time;
        }
    }
    if (received > 0)
        return _local_time(received);
    if (const EpochMillis ms = stamp("server_time_ms")) {
        time.ms = ms;
        return time;
    }
    return _local_time(_now);
}

void StreamRun::_remember_broker_time(const Json& context) {
    if (!context.is_object())
        return;
    _reducer._parts.broker_time.remember(context, _key);
    // Whatever the run held for the earlier context is dropped, as the account's broker time may
    // just have changed.
    _time_context.reset();
}

void StreamRun::_trace(const QString& stage, Json fields, const StreamTime& time) {
    if (!_tracing)
        return;
    fields["account_key"] = _key;
    fields["update_ms"] = time.ms;
    broker_partial_trace(stage, fields);
}

void StreamRun::_trace_event(const QString& type, const Json& event, const StreamTime& time) {
    // Tested here as well as in _trace, so that nothing is gathered from the event while tracing
    // is off.
    if (!_tracing)
        return;
    const Json& position = field(event, "position");
    Json ticket = first_present(event, {"ticket", "position_id"});
    // Without a ticket on the event, the position gives it: from its row, or as the value itself
    // when "position" is a bare ticket.
    if (ticket.is_null())
        ticket = position.is_object() ? field(position, "ticket") : position;
    Json symbol = field(event, "symbol");
    if (symbol.is_null())
        symbol = field(position, "symbol");
    const Json& positions = field(event, "positions");
    _trace("windows.reducer.event.received",
           {{"event_type", type},
            {"ticket", ticket},
            {"symbol", symbol},
            {"volume", first_present(position, {"volume", "qty"})},
            {"positions_count", positions.is_array() ? positions.size() : 0},
            {"authoritative", is_truthy(first_truthy(event, {"positions_authoritative",
                                                             "authoritative", "complete"}))},
            {"scope", first_present(event, {"positions_scope", "scope"})},
            {"reason", field(event, "reason")},
            {"source", field(event, "source")}},
           time);
}

// One event gets one time, which all the slices it carries share. A type that matches no branch
// changes nothing.
void StreamRun::apply_event(const Json& event) {
    const QString type = as_text(field(event, "type")).trimmed();
    const StreamTime time = _event_update_ms(event);
    if (is_position_event(type))
        _trace_event(type, event, time);
    // Only snapshots and quotes name a symbol that is read.
    const auto symbol = [&event] { return as_text(field(event, "symbol")); };

    if (type == "snapshot"_L1 || type == "snapshot.full"_L1) {
        // Broker time goes first, so it is already in place when the rows of the same event are
        // applied.
        const Json& context = first_present(event, {"broker_time_context", "broker_time"});
        if (context.is_object())
            _remember_broker_time(context);
        // A missing key leaves the positions alone, while a key that holds null or an empty list
        // is applied as a snapshot with no rows.
        if (event.contains("positions"))
            apply_positions_snapshot(RowsInput::of(event.at("positions")), time,
                                     positions_snapshot_authoritative(event), event);
        // At most one of the two is applied: "account" is read only when "state" is not a record.
        if (is_record(field(event, "state")))
            apply_account(event.at("state"), time);
        else if (is_record(field(event, "account")))
            apply_account(event.at("account"), time);
        if (event.contains("orders"))
            apply_orders(&event.at("orders"), time);
        if (event.contains("quote"))
            apply_quote_tick(event.at("quote"), symbol(), time);
    } else if (type == "positions.snapshot"_L1) {
        apply_positions_snapshot(RowsInput::of(field(event, "positions")), time,
                                 positions_snapshot_authoritative(event), event);
    } else if (type == "position.upsert"_L1) {
        if (is_record(field(event, "position")))
            upsert_position(event.at("position"), time);
    } else if (type == "position.partial_closed"_L1) {
        // An empty row says nothing about what is left of the position, so it is skipped.
        if (const Json& row = field(event, "position"); is_record(row) && !row.empty())
            upsert_position(row, time);
    } else if (type == "position.closed"_L1) {
        remove_position(named_ticket(event, "position", broker_gateway_row_ticket), time);
    } else if (type == "account.state"_L1) {
        apply_account(field(event, "state"), time);
    } else if (type == "orders.snapshot"_L1) {
        apply_orders(&field(event, "orders"), time);
    } else if (type == "order.upsert"_L1) {
        if (is_record(field(event, "order")))
            upsert_order(event.at("order"), time);
    } else if (type == "order.deleted"_L1) {
        remove_order(named_ticket(event, "order", pending_order_row_ticket), time);
    } else if (type == "quote.tick"_L1) {
        apply_quote_tick(field(event, "quote"), symbol(), time);
    } else if (type == "broker.time"_L1) {
        Json context = first_present(event, {"broker_time_context", "broker_time"});
        // The context may lie at several depths: under either key of the event, under the same
        // keys inside "data", or as "data" itself. With no "data" object the event itself is
        // taken, which covers events that carry the fields at the top.
        if (context.is_null()) {
            const Json& data = field(event, "data");
            context = data.is_object() ? first_present(data, {"broker_time_context", "broker_time"})
                                       : Json();
            if (context.is_null())
                context = data.is_object() ? data : event;
        }
        _remember_broker_time(context);
    }
}

// Brings in the stored copy where it is ahead of the stream. A copy that is not ok leaves the
// state as the events made it.
void StreamRun::merge_snapshot() {
    if (!_snapshot.ok)
        return;
    const BrokerGatewayStreamSnapshot& snapshot = _snapshot.state;
    if (!snapshot.broker_time_context.empty())
        _remember_broker_time(snapshot.broker_time_context);
    // Compares on the local clock only, since the snapshot's times are local. A slice not yet
    // loaded takes any positive time; a loaded one needs a later time. Only the quote accepts an
    // equal one: with last.local at 500, a stamp of 500 brings in the quote but not the orders.
    const auto due = [](EpochMillis ms, bool loaded, const SliceTimes& last, bool equal_counts) {
        if (ms <= 0)
            return false;
        return !loaded || ms > last.local || (equal_counts && ms == last.local);
    };
    if (due(_snapshot.positions_update_ms, _state.positions_loaded,
            _state.last_snapshot_positions_update_ms, false)) {
        // Works on a copy of the scopes so that the symbol can be added. The result stands in for
        // the event that a streamed snapshot would hand over with its rows.
        Json source = snapshot.scopes.is_object() ? snapshot.scopes : Json::object();
        if (!snapshot.symbol.isEmpty())
            source["symbol"] = snapshot.symbol;
        apply_positions_snapshot(RowsInput::of(snapshot.positions),
                                 _local_time(_snapshot.positions_update_ms),
                                 positions_snapshot_authoritative(source), source);
    }
    if (due(_snapshot.orders_update_ms, _state.orders_loaded, _state.last_snapshot_orders_update_ms,
            false))
        apply_orders(snapshot.orders, _local_time(_snapshot.orders_update_ms));
    if (due(_snapshot.account_update_ms, _state.account_loaded,
            _state.last_snapshot_account_update_ms, false))
        apply_account(snapshot.account, _local_time(_snapshot.account_update_ms));
    // The quote goes last, so the profits worked out from it fall on the positions and the account
    // merged above.
    if (due(_snapshot.quote_update_ms, _state.quote_loaded, _state.last_snapshot_quote_update_ms,
            true))
        apply_quote_tick(snapshot.quote, snapshot.symbol, _local_time(_snapshot.quote_update_ms));
}

// Account.

void StreamRun::apply_account(const Json& value, const StreamTime& time) {
    if (!value.is_object())
        return;
    Json account = normalize_proxy_account_info_fields(value);
    // An outdated record is dropped whole, before any part of the state is touched.
    if (_state.last_snapshot_account_update_ms.newer_than(time))
        return;
    AccountSignature signature = broker_gateway_account_signature(account);
    // The signature decides only the flag. The record and its time are replaced even when the
    // signature is equal, which keeps fields outside the signature current.
    const bool changed = !_state.account_loaded || signature != _state.account_signature;
    _state.account = std::move(account);
    _state.account_signature = std::move(signature);
    _state.account_loaded = true;
    _state.last_snapshot_account_update_ms.set(time);
    if (changed)
        _flags.account_changed = true;
}

// Orders.

void StreamRun::_store_orders(std::vector<Json> rows, std::vector<OrderSignature> signatures,
                              const StreamTime& time) {
    // The sorted copy makes the comparison blind to sequence: the same orders listed as 7, 5 and
    // later as 5, 7 count as unchanged. The unsorted signatures stay in step with the rows.
    std::vector<OrderSignature> signature = signatures;
    std::sort(signature.begin(), signature.end());
    const bool changed = !_state.orders_loaded || signature != _state.orders_signature;
    // orders, order_signatures and order_rows run parallel by index, and orders_signature holds
    // the same signatures sorted. Code that changes one must keep the other three in step.
    _state.orders = std::move(rows);
    _state.order_signatures = std::move(signatures);
    // Clears the converted rows, so result() converts each order again.
    _state.order_rows.assign(_state.orders.size(), std::nullopt);
    _state.orders_signature = std::move(signature);
    _state.orders_loaded = true;
    _state.last_snapshot_orders_update_ms.set(time);
    if (changed)
        _flags.orders_changed = true;
}

// Swaps one signature in the sorted list without sorting it again: {A, B, D} with B out and C in
// becomes {A, C, D}. Either pointer may be null, for a row that is new or one that goes.
void StreamRun::_resort_order_signature(const OrderSignature* old, const OrderSignature* now) {
    std::vector<OrderSignature>& sorted = _state.orders_signature;
    if (old) {
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), *old);
        // lower_bound gives the first entry not below *old, which may be a different one, so
        // equality is tested before erasing.
        if (found != sorted.end() && *found == *old)
            sorted.erase(found);
    }
    if (now)
        sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), *now), *now);
}

// Closes off a change to single rows. The time advances rather than being set, so a late row does
// not pull the slice's time back and let an older full list through. The first row to arrive
// counts as a change in any case.
void StreamRun::_orders_row_applied(bool signature_changed, const StreamTime& time) {
    const bool changed = !_state.orders_loaded || signature_changed;
    _state.orders_loaded = true;
    _state.last_snapshot_orders_update_ms.advance(time);
    if (changed)
        _flags.orders_changed = true;
}

void StreamRun::apply_orders(const Json* value, const StreamTime& time) {
    std::vector<const Json*> rows;
    // A value that is missing or not an array reads as a list without orders, not as an absent
    // update.
    if (value && value->is_array()) {
        rows.reserve(value->size());
        for (const Json& row : *value)
            rows.push_back(&row);
    }
    _apply_orders(rows, time);
}

void StreamRun::apply_orders(const StreamRows& stored, const StreamTime& time) {
    _apply_orders(RowsInput::of(stored).rows, time);
}

// Replaces the whole list; nothing of the earlier rows is merged in. The pointers must not be
// null, which both forms of apply_orders see to.
void StreamRun::_apply_orders(const std::vector<const Json*>& given, const StreamTime& time) {
    std::vector<Json> rows;
    for (const Json* row : given) {
        if (!row->is_object())
            continue;
        Json normalized = normalize_proxy_trade_row_fields(*row);
        // Judged on the normalized row, as upsert_order does, so both ways in keep the same kinds
        // of order.
        if (pending_order_supported_kind(normalized))
            rows.push_back(std::move(normalized));
    }
    if (_state.last_snapshot_orders_update_ms.newer_than(time))
        return;
    std::vector<OrderSignature> signatures;
    signatures.reserve(rows.size());
    for (const Json& row : rows)
        signatures.push_back(broker_gateway_order_signature(row));
    _store_orders(std::move(rows), std::move(signatures), time);
}

// Merges one row into the orders that share its ticket, or adds it as a new order. A row without a
// positive ticket is ignored.
void StreamRun::upsert_order(const Json& value, const StreamTime& time) {
    if (!value.is_object())
        return;
    Json row = normalize_proxy_trade_row_fields(value);
    const Ticket ticket = pending_order_row_ticket(row);
    if (ticket <= 0)
        return;
    // An order whose kind is not supported must not stay in the list, so an update to such a kind
    // acts as a deletion of its ticket.
    if (!pending_order_supported_kind(row)) {
        remove_order(ticket, time);
        return;
    }
    // The sorted signature follows each row that changes: it differs once the rows' signatures,
    // taken together, differ from what they were.
    std::vector<OrderSignature> before;
    std::vector<OrderSignature> after;
    // The last row of the ticket takes the update's values over; any before it, copies.
    std::size_t last = _state.orders.size();
    // Ends one past the ticket's last row, or at 0 if there is none, and then the loop below does
    // not run. For tickets {5, 7, 5, 9} and ticket 5, `last` is 3: row 0 gets copies and row 2
    // takes the values over.
    while (last > 0 && _state.order_signatures[last - 1].ticket != ticket)
        --last;
    for (std::size_t i = 0; i < last; ++i) {
        if (_state.order_signatures[i].ticket != ticket)
            continue;
        if (i + 1 == last)
            stream_overlay(_state.orders[i], std::move(row));
        else
            stream_overlay(_state.orders[i], row);
        // The converted row no longer matches the merged one; result() builds it again.
        _state.order_rows[i].reset();
        OrderSignature signature = broker_gateway_order_signature(_state.orders[i]);
        // Must come before the old signature is moved away below, since it is looked up by its
        // value.
        _resort_order_signature(&_state.order_signatures[i], &signature);
        before.push_back(std::move(_state.order_signatures[i]));
        after.push_back(signature);
        _state.order_signatures[i] = std::move(signature);
    }
    bool changed = true;
    // No row matched, so `row` was not moved from and is still whole for use as a new order.
    if (before.empty()) {
        OrderSignature signature = broker_gateway_order_signature(row);
        _resort_order_signature(nullptr, &signature);
        _state.order_signatures.push_back(std::move(signature));
        _state.orders.push_back(std::move(row));
        _state.order_rows.emplace_back();
    } else {
        // Sorted for the same reason as in _store_orders: if two rows of one ticket merely trade
        // signatures, the orders count as unchanged.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        changed = before != after;
    }
    _orders_row_applied(changed, time);
}

// Takes out all rows of the ticket in one pass and keeps the sequence of the rest: removing 5 from
// {5, 7, 5, 9} moves 7 and 9 to the front and ends with `kept` at 2.
void StreamRun::remove_order(Ticket ticket, const StreamTime& time) {
    if (ticket <= 0)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _state.orders.size(); ++i) {
        if (_state.order_signatures[i].ticket == ticket) {
            _resort_order_signature(&_state.order_signatures[i], nullptr);
            continue;
        }
        // Before the first removal both indexes are equal, and the test avoids moving a row onto
        // itself.
        if (kept != i) {
            _state.orders[kept] = std::move(_state.orders[i]);
            _state.order_signatures[kept] = std::move(_state.order_signatures[i]);
            _state.order_rows[kept] = std::move(_state.order_rows[i]);
        }
        ++kept;
    }
    // The ticket was not held, so neither the slice's time nor its flags change.
    if (kept == _state.orders.size())
        return;
    _state.orders.resize(kept);
    _state.order_signatures.resize(kept);
    _state.order_rows.resize(kept);
    _orders_row_applied(true, time);
}

// Quotes.

QString StreamRun::_system_symbol(const QString& broker_symbol) {
    // Resolved once per broker symbol and run; later calls are answered from the cache.
    const auto found = _system_symbols.constFind(broker_symbol);
    if (found != _system_symbols.constEnd())
        return *found;
    QString symbol = broker_symbol;
    if (_account_id > 0)
        symbol =
            _reducer._parts.lookups.resolve_system_symbol_for_account(_account_id, broker_symbol)
                .trimmed()
                .toUpper();
    // The broker's own symbol stands in when the lookup yields nothing, so a symbol that has text
    // never turns into an empty one.
    if (symbol.isEmpty())
        symbol = broker_symbol;
    // Interned so that it shares its text with the symbols of positions and same_symbol can match
    // by pointer.
    symbol = _reducer._intern_symbol(symbol);
    _system_symbols.insert(broker_symbol, symbol);
    return symbol;
}

// Looks the metadata up once per symbol and run. The reference leads into the cache, so do not
// hold it across a call for another symbol, which may move the entries.
const ProfitInputs& StreamRun::_trade_math(const QString& symbol) {
    auto found = _trade_maths.find(symbol);
    if (found == _trade_maths.end())
        found = _trade_maths.insert(
            symbol,
            metadata_profit_inputs(_reducer._parts.lookups.mm_symbol_metadata_trade_math(symbol)));
    return *found;
}

void StreamRun::apply_quote_tick(const Json& quote, const QString& given, const StreamTime& time) {
    if (!quote.is_object())
        return;
    // The symbol given beside the quote wins over the one inside it. It is trimmed and put in
    // upper case; a quote left without a symbol is ignored.
    QString symbol = given.trimmed();
    if (symbol.isEmpty())
        symbol = first_text(quote, {"symbol", "Symbol"});
    symbol = symbol.trimmed().toUpper();
    if (symbol.isEmpty())
        return;
    // A quote that repeats the stored signature stops here, which spares the pass over all
    // positions.
    if (_apply_quote_state(quote, symbol, time))
        _apply_quote_to_positions(time);
}

bool StreamRun::_apply_quote_state(const Json& quote, const QString& symbol,
                                   const StreamTime& time) {
    // A quote without a price, or one older than the stored quote, leaves the state as it is.
    if (!quote_has_price(quote) || _state.last_snapshot_quote_update_ms.newer_than(time))
        return false;
    Json stored = quote;
    // Written into the copy, so the stored quote names its symbol in tidied form even if the
    // symbol came from outside it.
    stored["symbol"] = symbol;
    QuoteSignature signature = broker_gateway_quote_signature(stored, symbol);
    const bool changed = !_state.quote_loaded || signature != _state.quote_signature;
    _state.quote = std::move(stored);
    _state.quote_symbol = symbol;
    _state.quote_signature = std::move(signature);
    _state.quote_loaded = true;
    _state.last_snapshot_quote_update_ms.set(time);
    if (changed)
        _flags.quote_changed = true;
    return changed;
}

// Works in two passes: the first marks positions with the new price and collects those whose stop
// or target is crossed, the second closes the collected ones.
void StreamRun::_apply_quote_to_positions(const StreamTime& time) {
    // Positions carry the system's symbol, the quote the broker's.
    const QString symbol = _system_symbol(_state.quote_symbol);
    std::vector<Ticket> crossed;
    bool touched = false;
    const double buy_close = quote_close_price(_state.quote, Side::Buy);
    const double sell_close = quote_close_price(_state.quote, Side::Sell);
    // What a position's price reads as in its marks: one for each side.
    const std::optional<double> buy_mark = broker_gateway_sig_float(buy_close, 10);
    const std::optional<double> sell_mark = broker_gateway_sig_float(sell_close, 10);
    // Every position met carries the symbol, so its metadata is the symbol's.
    const ProfitInputs& metadata = _trade_math(symbol);
    for (auto& [ticket, position] : _state.positions_by_ticket) {
        if (!same_symbol(position.signature.symbol, symbol))
            continue;
        const double current = position.side == Side::Buy ? buy_close : sell_close;
        // No usable price for this side: the position keeps its earlier marks, while those of the
        // other side may still move.
        if (current <= 0)
            continue;
        if (quote_tpsl_crossed_position(position.side, current, position.sl, position.tp).level !=
            CrossedLevel::None) {
            // Collected rather than closed at once, because a removal would change the map that
            // this loop walks.
            crossed.push_back(ticket);
            continue;
        }
        const std::optional<double> profit =
            quote_profit_for_position(position.inputs, metadata, position.side, current);
        QuoteMarks& marks = position.marks;
        const std::optional<double>& price_mark = position.side == Side::Buy ? buy_mark : sell_mark;
        const std::optional<double> profit_mark =
            profit ? broker_gateway_sig_float(*profit, 2) : marks.profit;
        // Skips a position whose marks would all read as before, so it is neither made pending nor
        // counted as touched. One difference is enough to go on: with equal price and profit, a
        // profit_source other than common_quote still gets the marks written. Without a profit,
        // only the price marks count.
        if (marks.price_current == price_mark && marks.last == price_mark &&
            (!profit ||
             (marks.profit == profit_mark && marks.pl == profit_mark &&
              marks.profit_calculated == profit_mark && marks.profit_source == COMMON_QUOTE)))
            continue;
        marks.price_current = marks.last = price_mark;
        if (profit) {
            marks.profit = marks.pl = marks.profit_calculated = profit_mark;
            marks.profit_source = COMMON_QUOTE;
        }
        // The values wait on the position instead of being written into its row here. A later
        // quote in the run simply replaces them, and result() has them brought into the row
        // through _materialize.
        position.quote_pending = true;
        position.quote_price = current;
        position.quote_ms = time.ms;
        if (profit) {
            position.quote_profit = profit;
            position.profit = profit;
        }
        touched = true;
    }
    for (const Ticket ticket : crossed) {
        StreamPosition& position = _state.positions_by_ticket.at(ticket);
        // Worked out again, as the first pass kept only the tickets.
        const double current = quote_close_price(_state.quote, position.side);
        const LevelCrossing crossing =
            quote_tpsl_crossed_position(position.side, current, position.sl, position.tp);
        // Copied before the removal, after which `position` may refer to an entry that is gone and
        // must not be used.
        const QString symbol_text = position.signature.symbol;
        const Removal removal = remove_position(ticket, time);
        // The close is concluded from the quote rather than reported by an event. The ticket is
        // therefore put on hold for SPECULATIVE_CLOSE_HOLD, and only if the position really went.
        if (removal == Removal::Removed) {
            _reducer._parts.lookups.mark_recently_closed_position_hold(
                ticket, GatewayStreamReducer::SPECULATIVE_CLOSE_HOLD);
            if (_tracing)
                _trace("windows.reducer.position_closed.speculative_tpsl",
                       {{"ticket", ticket},
                        {"symbol", symbol_text},
                        {"reason", crossing.level == CrossedLevel::TakeProfit ? "tp" : "sl"},
                        {"level", crossing.price},
                        {"close_price", current}},
                       time);
        }
        // A row that a partial-close hold keeps as it was has not moved.
        if (removal == Removal::Removed || removal == Removal::KeptChanged)
            touched = true;
    }
    if (!touched)
        return;
    _flags.quote_pl_changed = true;
    _refresh_quote_calculated_account();
}

// Sums the latest profits of positions into the account. Profits of 10.004 and -3.5 give 6.504,
// stored as 6.5; with a balance of 1000 the equity becomes 1006.5.
void StreamRun::_refresh_quote_calculated_account() {
    if (!_state.account_loaded)
        return;
    double sum = 0;
    bool any = false;
    for (const auto& [ticket, position] : _state.positions_by_ticket) {
        // Positions with no known profit are left out of the sum rather than counted as zero.
        if (position.profit) {
            sum += *position.profit;
            any = true;
        }
    }
    if (!any)
        return;
    const double floating = round_cents(sum);
    Json& account = _state.account;
    for (const char* key : {"profit", "floating", "profit_calculated", "floating_calculated"})
        stream_set(account, key, floating);
    stream_set(account, "profit_source", COMMON_QUOTE_TEXT);
    // Equity is derived only when the account has a balance; otherwise its earlier value stays.
    if (const auto balance = number_of(account, "balance"))
        stream_set(account, "equity", round_cents(*balance + floating));
    // The account's signature stands: none of the values it is made of changed.
}

// The result.

BrokerGatewayStreamReduction StreamRun::result() {
    BrokerGatewayStreamReduction reduction = _flags;
    // Quotes are not counted in `changed`; quote_changed and quote_pl_changed report them
    // separately.
    reduction.changed =
        reduction.positions_changed || reduction.orders_changed || reduction.account_changed;

    struct Keyed {
        double time;
        const StreamPosition* position;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(_state.positions_by_ticket.size());
    for (auto& [ticket, position] : _state.positions_by_ticket) {
        // Must come first: both the converted row and the sort time below are read from the row it
        // brings up to date.
        _materialize(position, Shown::Patched);
        if (!position.shown)
            position.shown = position_row_from(position.row);
        const Json& row = position.row;
        double time = as_number(field(row, "time_update")).value_or(0);
        // A missing or zero update time falls back to the opening "time" field; with neither, the
        // key stays 0 and the position sorts behind those with a positive time.
        if (time == 0)
            time = as_number(field(row, "time")).value_or(0);
        keyed.push_back({time, &position});
    }
    // Newest first: times 30, 0 and 50 come out as 50, 30, 0. The stable sort leaves equal times
    // in the sequence of the map, so ties do not swap places by chance.
    std::ranges::stable_sort(keyed, std::greater{}, &Keyed::time);
    reduction.positions.reserve(keyed.size());
    for (const Keyed& entry : keyed)
        reduction.positions.push_back(*entry.position->shown);

    reduction.orders.reserve(_state.orders.size());
    for (std::size_t i = 0; i < _state.orders.size(); ++i) {
        std::optional<PendingOrderRow>& shown = _state.order_rows[i];
        // Converts only the orders whose cached row was cleared by a change; the others reuse the
        // row of an earlier call.
        if (!shown)
            shown = pending_order_row_from(_state.orders[i]);
        reduction.orders.push_back(*shown);
    }
    // Without a loaded account the field keeps its default, and account_ok tells the caller so.
    if (_state.account_loaded)
        reduction.account = account_info_from(_state.account);
    // Copied, not moved, because the state has to serve the next batch.
    reduction.quote = _state.quote;
    reduction.quote_symbol = _state.quote_symbol;
    reduction.orders_ok = _state.orders_loaded;
    reduction.account_ok = _state.account_loaded;
    return reduction;
}

} // namespace morvane
