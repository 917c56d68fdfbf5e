/*
 * Folds the frames of a session's stream into a snapshot of positions, orders, account, history
 * and quote, and queues the events for readers. `handle_stream_frame` decodes a frame and hands it
 * to `apply_stream_payload`, which works on a copy of the snapshot and stores it back at the end.
 * The two `GatewaySessions` methods then drain the queue or copy the snapshot. The bundle's
 * `stream_lock` guards the snapshot and the queue on both sides, and a blocking send must stay
 * outside it.
 */
#include "base/core/text.h"
#include "trading/desktop_api/gateway_internals.h"
#include "trading/desktop_api/gateway_link.h"
#include "trading/desktop_api/wire_form.h"

#include <algorithm>

namespace morvane {
namespace {

// Bounds the queue when nobody drains it; beyond this the oldest events are dropped.
constexpr std::size_t EVENT_QUEUE_LIMIT = 5000;

enum class RowKind { Position, Order, Deal };

// The text by which two rows are known as the same one; empty means that the row can't be matched.
// A value that is not a map is its own key, which lets `remove` take a bare ticket as well as a
// whole row.
QString row_key(const Json& row, RowKind kind) {
    if (!row.is_object())
        return row.is_null() ? QString() : as_text(row).trimmed();
    switch (kind) {
    case RowKind::Position:
        return payload_text(row, {"position", "position_id", "positionId", "ticket", "id"});
    case RowKind::Order:
        return payload_text(row, {"order", "order_id", "orderId", "ticket", "id"});
    case RowKind::Deal:
        return payload_text(row, {"id", "deal", "ticket", "orderId", "positionId"});
    }
    return {};
}

// A 0 or false is not blank, so a price or stop of 0 counts as a given value.
bool is_blank(const Json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

bool is_empty_value(const Json& value) {
    return is_blank(value) || (value.is_structured() && value.empty());
}

// Gives an order the same member names whichever spelling the gateway used. For example, id "5",
// symbol "eurusd" and qty 2 gain `order` and `ticket` "5", `instrument` "EURUSD", and `volume` and
// `volume_current` 2, and the symbol becomes "EURUSD". It runs again on merged rows, so it must
// accept its own output.
Json normalize_order_row(Json row) {
    if (!row.is_object())
        return row;
    const QString symbol =
        first_text(row, {"symbol", "instrument", "Symbol", "Instrument"}).toUpper();
    // A "-" stands for no symbol and must not spread to `instrument`.
    if (!symbol.isEmpty() && symbol != "-") {
        row["symbol"] = symbol;
        if (!row.contains("instrument"))
            row["instrument"] = symbol;
    }
    if (const QString key = row_key(row, RowKind::Order); !key.isEmpty())
        for (const char* name : {"order", "ticket", "id"})
            if (!row.contains(name))
                row[name] = key;
    const auto copy_first = [&row](JsonKeys from, std::initializer_list<const char*> to) {
        for (const std::string_view key : from) {
            const Json& value = field(row, key);
            if (is_blank(value))
                continue;
            // Copied first, because the source is a member of the row that the loop below adds to.
            const Json found = value;
            for (const char* name : to)
                if (!row.contains(name))
                    row[name] = found;
            return;
        }
    };
    copy_first({"volume", "volume_current", "qty"}, {"volume", "volume_current"});
    copy_first({"price", "price_open", "limitPrice", "stopPrice"}, {"price", "price_open"});
    // Unlike the names above, a present but blank `sl` or `tp` is filled too. A 0 is kept, even
    // beside a filled `stopLoss` or `takeProfit`.
    if (is_blank(field(row, "sl")) && !is_blank(field(row, "stopLoss")))
        row["sl"] = row["stopLoss"];
    if (is_blank(field(row, "tp")) && !is_blank(field(row, "takeProfit")))
        row["tp"] = row["takeProfit"];
    // Brings spellings together: "Buy Limit" becomes "buy_limit".
    const auto kind_text = [](const Json& value) {
        return as_text(value).trimmed().toLower().replace(' ', '_');
    };
    QString type_name;
    for (const char* key : {"type_name", "order_type", "orderType"})
        if (type_name = kind_text(field(row, key)); !type_name.isEmpty())
            break;
    // `type` is used only when it speaks of a limit or stop. A bare "limit" with side "sell"
    // becomes "sell_limit"; "market" sets no `type_name`.
    if (type_name.isEmpty()) {
        const QString type = kind_text(field(row, "type"));
        if (type.contains("limit") || type.contains("stop")) {
            const QString side = as_text(field(row, "side")).trimmed().toLower();
            if ((type == "stop" || type == "limit") && (side == "buy" || side == "sell"))
                type_name = side + '_' + type;
            else
                type_name = type;
        }
    }
    if (!type_name.isEmpty())
        row["type_name"] = type_name;
    return row;
}

// Rows are held as shared constants, so copies of a snapshot can share them. To change a row,
// build a new one and share that; a reader may still hold the old one.
StreamRow share(Json row) {
    return std::make_shared<const Json>(std::move(row));
}

// Accepts a list of rows, a single row, or a map whose members are rows. A map that has a key of
// its own is taken as a single row. Rows without a key are dropped, since `upsert` and `remove`
// could not find them again.
StreamRows rows_from(const Json& value, RowKind kind) {
    StreamRows rows;
    const auto take = [&](const Json& row) {
        if (row.is_object() && !row_key(row, kind).isEmpty())
            rows.push_back(share(kind == RowKind::Order ? normalize_order_row(row) : row));
    };
    if (value.is_array()) {
        for (const Json& item : value)
            take(item);
    } else if (value.is_object()) {
        if (!row_key(value, kind).isEmpty())
            take(value);
        else
            for (const auto& [name, member] : value.items())
                take(member);
    }
    return rows;
}

// The looser form, for history and errors: list items are kept as they come, even without a key or
// when they aren't maps, and orders are not normalized.
StreamRows plain_rows(const Json& value) {
    StreamRows rows;
    if (value.is_array()) {
        for (const Json& item : value)
            rows.push_back(share(item));
    } else if (value.is_object()) {
        if (!row_key(value, RowKind::Position).isEmpty())
            rows.push_back(share(value));
        else
            for (const auto& [name, member] : value.items())
                if (member.is_object())
                    rows.push_back(share(member));
    }
    return rows;
}

Json plain_list(const Json& value) {
    Json list = Json::array();
    for (const StreamRow& row : plain_rows(value))
        list.push_back(*row);
    return list;
}

// Returns a new list with the row merged in; the given one stays as it was. An incoming row
// without a key changes nothing.
StreamRows upsert(const StreamRows& rows, const Json& incoming, RowKind kind) {
    const QString key = row_key(incoming, kind);
    if (key.isEmpty())
        return rows;
    StreamRows out;
    bool matched = false;
    for (const StreamRow& row : rows) {
        if (!row->is_object())
            continue;
        if (row_key(*row, kind) != key) {
            out.push_back(row);
            continue;
        }
        Json merged = *row;
        // Empty values don't erase held ones, as an update may leave members blank. A held volume
        // 2 and sl 1.1, updated with volume 1 and sl null, give volume 1 and sl 1.1. An incoming 0
        // does overwrite.
        for (const auto& [name, value] : incoming.items())
            if (!is_empty_value(value))
                merged[name] = value;
        out.push_back(share(kind == RowKind::Order ? normalize_order_row(std::move(merged))
                                                   : std::move(merged)));
        matched = true;
    }
    if (!matched) {
        StreamRow added = share(kind == RowKind::Order ? normalize_order_row(incoming) : incoming);
        // A new deal goes to the front of the history, while new positions and orders go to the
        // end.
        if (kind == RowKind::Deal)
            out.insert(out.begin(), std::move(added));
        else
            out.push_back(std::move(added));
    }
    return out;
}

// Takes a row or a bare ticket. Without a key the list comes back unchanged, so an event that
// names no row can't empty it.
StreamRows remove(const StreamRows& rows, const Json& ticket, RowKind kind) {
    const QString key = row_key(ticket, kind);
    if (key.isEmpty())
        return rows;
    StreamRows out;
    for (const StreamRow& row : rows)
        if (row->is_object() && row_key(*row, kind) != key)
            out.push_back(row);
    return out;
}

QString lower_text(const Json& message, JsonKeys keys) {
    return first_text(message, keys).toLower();
}

bool account_full(const Json& scopes_or_message) {
    const QString scope = lower_text(scopes_or_message, {"positions_scope", "scope"});
    return scope == "account" || scope == "pl_account" || scope == "account_full" ||
           scope == "full_account";
}

bool positions_authoritative(const Json& message) {
    // Only a boolean true counts; the text "true" or the number 1 does not. Failing that, the
    // reason or source can mark the message as authoritative.
    for (const char* key : {"positions_authoritative", "authoritative", "complete"})
        if (field(message, key) == true)
            return true;
    const QString marker = lower_text(message, {"reason", "source"});
    return marker == "positions.closed" || marker == "pl_authoritative" ||
           marker == "position.closed";
}

// Whether the message's positions replace the held ones.
bool apply_snapshot_positions(const BrokerGatewayStreamSnapshot& before, const Json& message,
                              BrokerGatewayStreamSnapshot& after) {
    StreamRows incoming = rows_from(field(message, "positions"), RowKind::Position);
    // Rows that did arrive replace the held list at once, with no test of authority, symbol or
    // account. The tests below concern a message without usable rows.
    if (!incoming.empty()) {
        after.positions = std::move(incoming);
        return true;
    }
    // An empty list means "everything is closed" only from an authoritative message, and not while
    // the profit and loss feed is still bootstrapping.
    const bool destructive = positions_authoritative(message) &&
                             !lower_text(message, {"reason"}).startsWith("pl_bootstrap");
    const bool wide = account_full(message) || account_full(before.scopes);
    const QString message_symbol = first_text(message, {"symbol"}).toUpper();
    const QString message_account = first_text(message, {"trading_account", "account"});
    // An empty list for one symbol or account says nothing about another. With EURUSD held, an
    // authoritative empty message for GBPUSD keeps the positions, unless a scope covers the whole
    // account. The comparison needs `before`, as `after` has already taken the message's symbol
    // and account.
    const bool other_identity =
        !wide && ((!before.symbol.isEmpty() && !message_symbol.isEmpty() &&
                   before.symbol.toUpper() != message_symbol) ||
                  (!before.trading_account.isEmpty() && !message_account.isEmpty() &&
                   before.trading_account != message_account));
    // With no positions held there is nothing to lose, so even a weak empty message counts as an
    // update and the caller stamps the time.
    if (!before.positions.empty() && !(destructive && !other_identity))
        return false;
    after.positions.clear();
    return true;
}

void take_scopes(BrokerGatewayStreamSnapshot& snapshot, const Json& message,
                 std::initializer_list<const char*> keys) {
    // Members that the message lacks keep their earlier value, so an account-wide scope stays in
    // force for later messages that don't repeat it.
    for (const char* key : keys)
        if (message.contains(key))
            snapshot.scopes[key] = message[key];
}

void take_broker_time(BrokerGatewayStreamSnapshot& snapshot, const Json& message, bool& taken) {
    const Json& context_member = field(message, "broker_time_context");
    const Json& context =
        context_member.is_object() ? context_member : field(message, "broker_time");
    // An empty or unusable context leaves the held one in place and `taken` as it was.
    if (context.is_object() && !context.empty()) {
        snapshot.broker_time_context = context;
        taken = true;
    }
}

void set_state_flags(BrokerGatewayStreamSnapshot& snapshot) {
    // An incremental event is live data, so it also ends the deferred state that a snapshot may
    // have left.
    snapshot.ok = true;
    snapshot.deferred = false;
}

void keep_symbol(BrokerGatewayStreamSnapshot& snapshot, const Json& message,
                 const QString& stream_symbol) {
    const QString symbol = first_text(message, {"symbol"}).toUpper();
    // The message's symbol goes first, then the held one, then the one subscribed to.
    snapshot.symbol = text_or(symbol, text_or(snapshot.symbol, stream_symbol));
}

// The caller must hold `stream_lock`. A receive time that the message already carries is kept.
void queue(BrokerGatewaySocketBundle& bundle, Json message, std::int64_t now) {
    if (!message.contains("received_at_ms"))
        message["received_at_ms"] = now;
    bundle.stream_events.push_back(std::make_shared<const Json>(std::move(message)));
    while (bundle.stream_events.size() > EVENT_QUEUE_LIMIT)
        bundle.stream_events.pop_front();
}

// Posts without waiting for the link's thread, so holding the lock here can't block that thread
// for good. The symbol already subscribed to is not sent again, which lets readers pass it on each
// poll.
void send_subscribe_later(BrokerGatewaySocketBundle& bundle, const QString& symbol) {
    const QString wanted = symbol.trimmed().toUpper();
    if (wanted.isEmpty() || wanted == bundle.stream_symbol.get())
        return;
    const Json message = {{"type", "subscribe"}, {"symbol", wanted}};
    const std::lock_guard lock(bundle.stream_lock);
    // The new symbol is noted only once the post is accepted; after a refusal the next call tries
    // again.
    if (bundle.link->post_send(GatewayLine::Stream, write_wire_frame(message)))
        bundle.stream_symbol.set(wanted);
}

} // namespace

bool send_stream_subscribe(BrokerGatewaySocketBundle& bundle, const QString& symbol) {
    if (!bundle.stream_socket_open())
        return false;
    // Falls back from the given symbol to the current one, then to "EURUSD". Unlike
    // `send_subscribe_later`, it sends even when the symbol is unchanged.
    const QString wanted = text_or(text_or(symbol.trimmed(), bundle.stream_symbol.get()), "EURUSD")
                               .trimmed()
                               .toUpper();
    const Json message = {{"type", "subscribe"}, {"symbol", wanted}};
    // The link's thread sends the frame, and it takes the stream lock for every frame it reads:
    // waiting for it while holding the lock would stop both for good.
    const bool sent = bundle.link->send(GatewayLine::Stream, write_wire_frame(message));
    const std::lock_guard lock(bundle.stream_lock);
    if (!sent) {
        bundle.stream_last_error.set("broker gateway stream subscribe failed");
        return false;
    }
    bundle.stream_symbol.set(wanted);
    return true;
}

StreamOutcome handle_stream_frame(BrokerGatewaySocketBundle& bundle, const QString& frame) {
    auto message = read_wire_frame(frame);
    if (!message) {
        const std::lock_guard lock(bundle.stream_lock);
        bundle.stream_last_error.set("bad stream payload: " + message.error().message);
        return StreamOutcome::Undecodable;
    }
    // Valid JSON that is not a map carries nothing to fold; it is ignored and does not count as a
    // bad frame.
    if (!message->is_object())
        return StreamOutcome::Folded;
    // Folded before the session is tested, so the content of a frame that reports the session's
    // death still reaches the snapshot and queue. The call takes `stream_lock` itself.
    apply_stream_payload(bundle, *message);
    const Json status = status_from_payload(*message);
    // The key must be present, because a missing state would read as "Dead". A present but unknown
    // word does end the session.
    if (status.contains("session") && gateway_session_status(field(status, "session")) == "Dead") {
        bundle.session_last_error.set(text_or(as_text(field(status, "session_detail")).trimmed(),
                                              "broker gateway session is dead"));
        return StreamOutcome::SessionDead;
    }
    return StreamOutcome::Folded;
}

// Folds one message under the lock, so readers see the snapshot before or after it, not halfway.
// `stream_last_message_ms` moves for each message, `stream_last_update_ms` only in the branches
// that touch it. An unlisted type still updates the timings and the snapshot's symbol and account.
void apply_stream_payload(BrokerGatewaySocketBundle& bundle, const Json& message) {
    const std::lock_guard lock(bundle.stream_lock);
    const QString type = as_text(field(message, "type")).trimmed();
    // Kept unchanged beside `after`, since the test for another symbol or account needs the
    // identity from before this message.
    const BrokerGatewayStreamSnapshot before = bundle.stream_snapshot;
    BrokerGatewayStreamSnapshot after = before;
    const std::int64_t now = bundle.now_ms();
    bundle.stream_last_message_ms = now;

    record_stream_event_timing(bundle, message, type, now);
    record_position_event_timing(bundle, message, type, now);
    record_snapshot_timing(bundle, message, type, now);
    record_common_timing(bundle, message, type, now);
    record_warmup_event(bundle, message, type, now);
    record_command_first_response_timing(bundle, message, now);

    if (const QString symbol = first_text(message, {"symbol"}).toUpper(); !symbol.isEmpty())
        after.symbol = symbol;
    if (const QString account = first_text(message, {"trading_account", "account"});
        !account.isEmpty())
        after.trading_account = account;

    const QString stream_symbol = bundle.stream_symbol.get();
    const auto touch = [now](std::atomic<std::int64_t>& time) { time = now; };
    const auto clear_error = [&bundle] { bundle.stream_last_error.set({}); };
    bool queued = true;
    if (type == "snapshot") {
        if (const QString id = first_text(message, {"session_id"}); !id.isEmpty())
            after.session_id = id;
        keep_symbol(after, message, stream_symbol);
        // A deferred snapshot announces that the data comes later: the held rows stay, nothing is
        // queued, and the state is not ok until a later message fills it.
        if (field(message, "deferred") == true) {
            after.ok = false;
            after.deferred = true;
            queued = false;
        } else {
            const Json& ok = field(message, "ok");
            // A missing `ok` counts as success; a given one must be truthy.
            after.ok = ok.is_null() ? true : is_truthy(ok);
            after.deferred = false;
            take_scopes(after, message,
                        {"scope", "positions_scope", "authoritative", "positions_authoritative",
                         "complete", "orders_scope"});
            if (const Json& state = field(message, "state"); state.is_object())
                after.account = state;
            // The positions' time moves only when the list was really replaced, so a reader can
            // tell that a snapshot left them alone.
            if (apply_snapshot_positions(before, message, after))
                touch(bundle.stream_positions_update_ms);
            // Unlike positions, orders and history are replaced without a test of authority: an
            // empty or absent list clears them.
            after.orders = rows_from(field(message, "orders"), RowKind::Order);
            after.history = plain_rows(field(message, "history"));
            if (const Json& quote = field(message, "quote"); quote.is_object())
                after.quote = quote;
            after.errors = plain_list(field(message, "errors"));
            touch(bundle.stream_orders_update_ms);
            touch(bundle.stream_account_update_ms);
            touch(bundle.stream_history_update_ms);
            touch(bundle.stream_quote_update_ms);
        }
        touch(bundle.stream_last_update_ms);
        clear_error();
        if (queued) {
            // Queued under another type, so that a reader of events can tell a filled snapshot
            // from a deferred one, which is not queued.
            Json full = message;
            full["type"] = "snapshot.full";
            queue(bundle, std::move(full), now);
        }
    } else if (type == "positions.snapshot") {
        set_state_flags(after);
        take_scopes(
            after, message,
            {"scope", "positions_scope", "authoritative", "positions_authoritative", "complete"});
        if (apply_snapshot_positions(before, message, after))
            touch(bundle.stream_positions_update_ms);
        touch(bundle.stream_last_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "position.upsert" || type == "position.partial_closed") {
        set_state_flags(after);
        const Json& position = field(message, "position");
        const bool has_row = position.is_object() && !position.empty();
        if (has_row) {
            after.positions = upsert(after.positions, position, RowKind::Position);
            touch(bundle.stream_positions_update_ms);
        }
        // An upsert without a row says nothing and is dropped. A partial close is queued even so,
        // though the held positions then stay as they are.
        if (has_row || type == "position.partial_closed") {
            touch(bundle.stream_last_update_ms);
            clear_error();
            queue(bundle, message, now);
        }
    } else if (type == "position.closed" || type == "order.deleted") {
        set_state_flags(after);
        const bool is_position = type == "position.closed";
        const RowKind kind = is_position ? RowKind::Position : RowKind::Order;
        // The row or ticket that names the one to remove: an empty row or a 0 names none.
        Json ticket;
        // The row itself is tried first, then `ticket`, then `id`. If none names a row, `ticket`
        // stays null and `remove` returns the list unchanged, but the event is still queued.
        for (const char* name : {is_position ? "position" : "order", "ticket", "id"})
            if (const Json& value = field(message, name);
                is_truthy(value) && !row_key(value, kind).isEmpty()) {
                ticket = value;
                break;
            }
        if (is_position) {
            after.positions = remove(after.positions, ticket, RowKind::Position);
            touch(bundle.stream_positions_update_ms);
        } else {
            after.orders = remove(after.orders, ticket, RowKind::Order);
            touch(bundle.stream_orders_update_ms);
        }
        touch(bundle.stream_last_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "account.state") {
        set_state_flags(after);
        if (const Json& state = field(message, "state"); state.is_object())
            after.account = state;
        touch(bundle.stream_last_update_ms);
        touch(bundle.stream_account_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "orders.snapshot") {
        set_state_flags(after);
        take_scopes(after, message, {"orders_scope"});
        after.orders = rows_from(field(message, "orders"), RowKind::Order);
        touch(bundle.stream_last_update_ms);
        touch(bundle.stream_orders_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "order.upsert") {
        set_state_flags(after);
        if (const Json& order = field(message, "order"); order.is_object() && !order.empty()) {
            after.orders = upsert(after.orders, order, RowKind::Order);
            touch(bundle.stream_orders_update_ms);
        }
        touch(bundle.stream_last_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "history.snapshot") {
        set_state_flags(after);
        after.history = plain_rows(field(message, "history"));
        touch(bundle.stream_last_update_ms);
        touch(bundle.stream_history_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "history.deal") {
        set_state_flags(after);
        const Json& history = field(message, "history");
        // The deal may come under either name; an empty `history` map gives way to `deal`.
        const Json& deal =
            history.is_object() && !history.empty() ? history : field(message, "deal");
        if (deal.is_object() && !deal.empty()) {
            // A deal that is sent again is merged into its row, not listed twice.
            after.history = upsert(after.history, deal, RowKind::Deal);
            touch(bundle.stream_history_update_ms);
        }
        touch(bundle.stream_last_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "quote.tick") {
        set_state_flags(after);
        if (const Json& quote = field(message, "quote"); quote.is_object())
            after.quote = quote;
        // Not read afterwards: a tick is queued whether or not it carries the broker's time.
        bool taken = false;
        take_broker_time(after, message, taken);
        keep_symbol(after, message, stream_symbol);
        touch(bundle.stream_last_update_ms);
        touch(bundle.stream_quote_update_ms);
        clear_error();
        queue(bundle, message, now);
    } else if (type == "broker.time") {
        bool taken = false;
        take_broker_time(after, message, taken);
        // Without a usable time map the message is not queued and a held error stays.
        // `stream_last_update_ms` is left alone in both cases, as no trading data changed.
        if (taken) {
            clear_error();
            queue(bundle, message, now);
        }
    } else if (type == "error") {
        const Json& error_member = field(message, "error");
        // The details may sit under `error` or in the message itself.
        const Json& error = is_empty_value(error_member) ? message : error_member;
        // A broker clock that isn't known yet is expected during warm-up, so it clears the error
        // instead of showing one. The event is queued all the same.
        if (is_transient_broker_time_error(error))
            clear_error();
        else if (error.is_object())
            bundle.stream_last_error.set(
                text_or(payload_text(error, {"message", "code"}), "stream error"));
        else
            bundle.stream_last_error.set(text_or(as_text(error).trimmed(), "stream error"));
        queue(bundle, message, now);
    } else if (type == "pong" || type == "refresh" || type == "connected" || type == "heartbeat" ||
               type == "subscribed") {
        // These show that the stream works, so an old error goes, but they bring no data: no
        // update time moves and nothing is queued.
        clear_error();
    }
    // Stored last, so a branch that fails with an exception leaves the earlier snapshot whole.
    bundle.stream_snapshot = std::move(after);
}

std::vector<BrokerGatewayStreamEvent>
GatewaySessions::broker_gateway_drain_stream_events(const QString& session, const QString& symbol,
                                                    int limit) {
    const BundlePtr bundle = _bundle_for(session);
    if (!bundle)
        return {};
    // Called before the lock below is taken, as it locks `stream_lock` itself.
    send_subscribe_later(*bundle, symbol);
    // A limit of 0 means 1000, and a negative one is raised to 1: -5 takes one event.
    const std::size_t count = limit == 0 ? 1000 : static_cast<std::size_t>(std::max(1, limit));
    const std::lock_guard lock(bundle->stream_lock);
    const std::size_t taken = std::min(count, bundle->stream_events.size());
    std::vector<BrokerGatewayStreamEvent> events(bundle->stream_events.begin(),
                                                 bundle->stream_events.begin() +
                                                     static_cast<std::ptrdiff_t>(taken));
    // Copied and erased under the same lock, so two callers don't receive the same event. What
    // lies beyond the limit waits for the next call, oldest first.
    bundle->stream_events.erase(bundle->stream_events.begin(),
                                bundle->stream_events.begin() + static_cast<std::ptrdiff_t>(taken));
    return events;
}

StreamSnapshotCopy GatewaySessions::broker_gateway_stream_snapshot(const QString& session,
                                                                   const QString& symbol) {
    const BundlePtr bundle = _bundle_for(session);
    if (!bundle)
        return {.error = "broker gateway stream is not connected"};
    send_subscribe_later(*bundle, symbol);
    const std::lock_guard lock(bundle->stream_lock);
    StreamSnapshotCopy copy;
    // State, error and times are read under one lock, so they belong to the same message.
    copy.state = bundle->stream_snapshot;
    copy.error = bundle->stream_last_error.get();
    copy.last_update_ms = bundle->stream_last_update_ms;
    copy.positions_update_ms = bundle->stream_positions_update_ms;
    copy.orders_update_ms = bundle->stream_orders_update_ms;
    copy.account_update_ms = bundle->stream_account_update_ms;
    copy.history_update_ms = bundle->stream_history_update_ms;
    copy.quote_update_ms = bundle->stream_quote_update_ms;
    // Data is ok once something has updated the stream, no error is held and the state doesn't say
    // otherwise. An unset state counts as true, but before the first update the time is 0 and the
    // result is false.
    copy.ok = copy.state.ok.value_or(true) && copy.last_update_ms > 0 && copy.error.isEmpty();
    return copy;
}

} // namespace morvane
