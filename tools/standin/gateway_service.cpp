/*
 * Plays a trading gateway: HTTP requests open or resume a session, and the one-use tickets they
 * return open its command and stream sockets. Commands go through an optional plan to the desk,
 * and the resulting changes of the book are broadcast to the streams before the command's own
 * reply is scheduled. Snapshots and change events share one record of the rows last told, so an
 * event reports what differs from it. Scripted settings can withhold, delay, repeat, reorder or
 * falsify nearly every step. The server and the desk are held by reference and must outlive the
 * service.
 */
#include "standin/gateway_service.h"

#include "standin/server.h"
#include "standin/trade_desk.h"
#include "trading/desktop_api/wire_form.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

namespace morvane::standin {
namespace {

QString hex_id() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Writes the HTTP status through the reference and returns the matching body, so a handler can
// refuse in a single return statement.
Json refusal(int& status, int code, const QString& reason, const QString& message) {
    status = code;
    return {{"ok", false}, {"error", {{"code", reason}, {"message", message}}}};
}

// Only the scheme changes: https becomes wss and http becomes ws, so the sockets are encrypted
// exactly when the server's base URL is.
QString socket_url(const Server& server, const QString& path, const QString& ticket) {
    QString base = server.base_url();
    base.replace("https://", "wss://").replace("http://", "ws://");
    return base + path + "?ticket=" + ticket;
}

} // namespace

Result<QSslConfiguration> gateway_tls_from_files(const QString& cert_file,
                                                 const QString& key_file) {
    QFile key_bytes(key_file);
    if (!key_bytes.open(QIODevice::ReadOnly))
        return fail("cannot read " + key_file);
    const QByteArray pem = key_bytes.readAll();
    // The key's algorithm must be named in advance, and a mismatch gives a null key. So the bytes
    // are read once and tried as EC first, then as RSA.
    QSslKey key(pem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Rsa);
    // A missing or unreadable certificate file gives an empty list here, which the next check
    // reports together with a bad key.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(cert_file);
    if (key.isNull() || chain.isEmpty())
        return fail("no certificate and key in " + cert_file + " and " + key_file);
    QSslConfiguration tls;
    tls.setPrivateKey(key);
    tls.setLocalCertificateChain(chain);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

GatewayService::GatewayService(Server& server, TradeDesk& desk) : _server(server), _desk(desk) {
    _since_start.start();
    const auto json_route = [this](const QString& path, auto handler) {
        _server.route("POST", path, Access::Public, [this, handler](const Request& request) {
            // Runs for each request that reaches one of these two routes, whatever its outcome.
            // The floor of 0 keeps the count from going negative.
            _opens_in_progress = std::max(_opens_in_progress - 1, 0);
            auto body = parse_json(request.body);
            int status = 200;
            // A body that is JSON but no object, such as a list, is refused like broken JSON, so
            // the handlers can rely on getting an object.
            const Json reply = body && body->is_object()
                                   ? (this->*handler)(*body, status)
                                   : refusal(status, 400, "BAD_REQUEST", "body is not JSON");
            return json_response(reply, status);
        });
    };
    _watch_requests();
    json_route(OPEN_PATH, &GatewayService::_open);
    json_route(RECONNECT_PATH, &GatewayService::_reconnect);
    for (const bool command : {true, false}) {
        _server.socket_route(command ? COMMAND_PATH : STREAM_PATH, Access::Public,
                             [this, command](QWebSocket& socket, const Request& request) {
                                 _accept(socket, request.parameter("ticket"), command);
                             });
    }
}

// The request is counted before any check, so refused attempts count too. A scripted refusal comes
// before the real checks, and a wrong client token is reported before wrong credentials.
Json GatewayService::_open(const Json& body, int& status) {
    const QString login = first_text(body, {"trading_account"});
    _count_request(login);
    if (auto scripted = _scripted_open_refusal(status))
        return *scripted;
    if (first_text(body, {"client_token"}) != _server.token())
        return refusal(status, 401, "TOKEN_INVALID", "desktop token is not valid");
    if (first_text(body, {"broker_slug"}) != BROKER_SLUG ||
        first_text(body, {"broker_email"}) != EMAIL ||
        !_login_accepted(login, as_text(field(body, "broker_password"))))
        return refusal(status, 401, "INVALID_CREDENTIALS", "broker login was refused");
    Session session{.id = QString("gw%1").arg(++_last_session),
                    .uuid = hex_id(),
                    .epoch = "1",
                    .client_instance_id = first_text(body, {"client_instance_id"}),
                    .trading_account = login};
    // The assignment yields the entry in the map, and that is what must be passed on:
    // _session_reply writes the tickets into its argument, and _accept later looks for them in the
    // map. Passing the local session would lose them.
    return _session_reply(_sessions[session.id] = session);
}

Json GatewayService::_reconnect(const Json& body, int& status) {
    const auto found = _sessions.find(first_text(body, {"session_id"}));
    // An unknown session is counted under an empty login.
    _count_request(found == _sessions.end() ? QString() : found->second.trading_account);
    if (auto scripted = _scripted_resume_refusal(status))
        return *scripted;
    if (found == _sessions.end())
        return refusal(status, 404, "SESSION_NOT_FOUND", "session not found");
    Session& session = found->second;
    // The token, the epoch and the client instance must all match. The token is replaced with
    // every successful reply, so one that has been used is refused the next time.
    if (_refuse_reconnects || first_text(body, {"reconnect_token"}) != session.reconnect_token ||
        first_text(body, {"session_epoch"}) != session.epoch ||
        first_text(body, {"client_instance_id"}) != session.client_instance_id)
        return refusal(status, 401, "SESSION_RECONNECT_TOKEN_INVALID",
                       "reconnect token is not valid");
    // The client gets its session back under a new id, for example gw2 after gw1, with the uuid,
    // epoch and login carried over. The copy is stored first, so that the new tokens land in the
    // map.
    if (_renew_on_reconnect) {
        Session renewed = session;
        renewed.id = QString("gw%1").arg(++_last_session);
        return _session_reply(_sessions[renewed.id] = renewed);
    }
    return _session_reply(session);
}

// Issues a new reconnect token and new tickets each time, so tickets from an earlier reply that
// were not used yet stop working.
Json GatewayService::_session_reply(Session& session) {
    session.reconnect_token = hex_id();
    session.command_ticket = hex_id();
    session.stream_ticket = hex_id();
    return {{"ok", true},
            {"session",
             {{"id", session.id},
              {"uuid", session.uuid},
              {"epoch", session.epoch},
              {"client_instance_id", session.client_instance_id},
              {"broker_slug", BROKER_SLUG},
              {"trading_account", session.trading_account},
              {"manager_server", "standin-manager"},
              {"account_group", "demo"},
              {"permissions", Json::array({"trade"})}}},
            {"socket",
             {{"url", socket_url(_server, "/ws", hex_id())},
              {"stream_url", socket_url(_server, STREAM_PATH, session.stream_ticket)},
              {"command_url", socket_url(_server, COMMAND_PATH, session.command_ticket)},
              {"reconnect_url", _server.base_url() + RECONNECT_PATH},
              {"reconnect_token", session.reconnect_token}}},
            {"security", {{"pinned", true}}}};
}

Json GatewayService::_hello(const Session& session, bool command) const {
    Json hello = {{"type", "connected"},
                  {"ok", true},
                  {"connection_type", command ? "COMMAND" : "STREAM"},
                  {"session_id", session.id},
                  {"session_uuid", session.uuid},
                  {"session_epoch", session.epoch},
                  {"client_instance_id", session.client_instance_id},
                  {"broker_slug", BROKER_SLUG},
                  {"trading_account", session.trading_account}};
    hello["broker_status"] = _status();
    // Merged last, so that a script can replace any field above, the login and the broker status
    // included.
    hello.update(_hello_override);
    return hello;
}

void GatewayService::_accept(QWebSocket& socket, const QString& ticket, bool command) {
    const Session* owner = nullptr;
    for (auto& [id, session] : _sessions) {
        QString& expected = command ? session.command_ticket : session.stream_ticket;
        // A used ticket is stored as an empty string, so without the first test a request with no
        // ticket would match a session whose ticket is already spent.
        if (!ticket.isEmpty() && ticket == expected) {
            expected.clear(); // A ticket opens one socket.
            owner = &session;
        }
    }
    if (!owner) {
        socket.close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    // A copy, so that the handlers below keep the session as it was at connection even when a
    // later reconnect changes the stored one.
    const Session session = *owner;
    _count_request(session.trading_account);
    const Json hello = _hello(session, command);
    _send(&socket, hello);
    QPointer<QWebSocket> guarded(&socket);
    _session_sockets.emplace_back(guarded, session.id, command);
    if (command) {
        _command_sockets.push_back(guarded);
        // The login noted for each command is the one announced in the greeting, so an overridden
        // greeting shows up in _command_logins.
        connect(&socket, &QWebSocket::textMessageReceived, &socket,
                [this, guarded, session,
                 announced = first_text(hello, {"trading_account"})](const QString& text) {
                    auto frame = read_wire_frame(text);
                    // Frames that arrive during a stall are dropped, not queued, and leave no
                    // trace in the recorded commands.
                    if (!guarded || !frame || _is_stalled(guarded))
                        return;
                    // Kept as a callback because reading may be held back. By the time it runs the
                    // socket can be gone, so the guard is tested again inside.
                    const auto read = [this, guarded, session, announced, frame = *frame] {
                        if (!guarded)
                            return;
                        _command_logins.push_back(announced);
                        _on_command(*guarded, session, frame);
                    };
                    if (!_holds_back(guarded, read))
                        read();
                });
        return;
    }
    // The symbol stays empty until the client subscribes.
    _streams.emplace_back(guarded, QString());
    // Quotes sent before any subscription, each a hundred-thousandth higher: 1.1, 1.10001,
    // 1.10002. With a count of 0 there are none.
    for (int quote = 0; quote < _stream_greeting; ++quote)
        _send(&socket, {{"type", "quote.tick"},
                        {"symbol", "EURUSD"},
                        {"quote", {{"bid", 1.1 + quote * 1e-5}, {"ask", 1.1 + quote * 1e-5}}}});
    connect(&socket, &QWebSocket::textMessageReceived, &socket,
            [this, guarded](const QString& text) {
                auto frame = read_wire_frame(text);
                if (!guarded || !frame || first_text(*frame, {"type"}) != "subscribe")
                    return;
                const auto read = [this, guarded, symbol = first_text(*frame, {"symbol"})] {
                    if (!guarded)
                        return;
                    // A second subscription replaces the first, since a stream has one symbol.
                    for (auto& [stream, subscribed] : _streams)
                        if (stream == guarded)
                            subscribed = symbol;
                    _answer_subscribe(guarded, symbol);
                };
                if (!_holds_back(guarded, read))
                    read();
            });
}

// Sends the snapshot, then the broker's time, then a quote, each of which a script can withhold.
// The first two go to this stream alone and ignore hold_events(); the quote is broadcast to every
// stream and obeys it.
void GatewayService::_answer_subscribe(QWebSocket* stream, const QString& symbol) {
    if (!_withheld.snapshot)
        _send(stream, _snapshot(symbol));
    if (!_withheld.broker_time)
        _send(stream, {{"type", "broker.time"},
                       {"broker_time_context",
                        {{"valid", true}, {"broker_utc_offset_sec", 7200}, {"ttl_sec", 1200}}}});
    if (!_withheld.tick)
        send_quote(symbol);
}

void GatewayService::_on_command(QWebSocket& socket, const Session&, const Json& frame) {
    // Recorded before anything can drop or refuse the frame, so the lists also hold probes and
    // commands that were never carried out.
    _commands.push_back(frame);
    _command_times.push_back(_since_start.elapsed());
    const QString type = first_text(frame, {"type"});
    const QString id = first_text(frame, {"id"});
    // Probes are answered without asking the planner, so a plan for commands cannot disturb them.
    if (type == "status" || type == "ping") {
        if (!_answer_probes)
            return;
        _send(&socket,
              {{"type", "status"}, {"id", id}, {"ok", true}, {"broker_status", _status()}});
        return;
    }
    const CommandPlan plan = _planner ? _planner(frame) : CommandPlan{};
    // Cuts the connection before the desk has seen the command, so the book is unchanged;
    // drop_after cuts it once the command has been dealt with.
    if (plan.drop_before) {
        socket.abort();
        return;
    }
    Json reply;
    // The first case that applies wins. A scripted error keeps the desk out of it and is not
    // remembered, so the same id can still be carried out later. If no case applies, the reply
    // stays null and no result is sent, though an acknowledgement still can be.
    if (!plan.reply_error.is_null()) {
        reply = {
            {"type", "command.rejected"}, {"id", id}, {"ok", false}, {"error", plan.reply_error}};
    } else if (const auto known = _answers.find(id); known != _answers.end()) {
        reply = known->second; // The same id is never carried out twice.
    } else if (plan.carry_out) {
        const Result<Json> data = _desk.answer(first_text(frame, {"cmd"}), frame);
        // Counts refused commands too: what matters is that the desk was asked. A repeated id
        // answered from _answers does not get here.
        ++_executions[id];
        if (const QString fingerprint = _fingerprint(frame); !fingerprint.isEmpty())
            ++_fingerprints[fingerprint];
        reply = {
            {"type", data ? "command.result" : "command.rejected"}, {"id", id}, {"ok", bool(data)}};
        if (data)
            reply["data"] = *data;
        else
            reply["error"] = {{"code", data.error().code}, {"message", data.error().message}};
        // Kept so that the same change is never carried out twice; a query's answer, which can
        // hold the whole book or history, is not.
        if (_changes_book(first_text(frame, {"cmd"})))
            _answers[id] = reply;
        // Runs for queries and refused commands as well; they change no row, yet the account state
        // is still sent.
        _broadcast_changes(id);
    }
    QPointer<QWebSocket> guarded(&socket);
    // The id is swapped only now, after the reply was stored, so a repeat of the command finds the
    // answer under its true id.
    const QString answered = plan.answer_id.isEmpty() ? id : plan.answer_id;
    if (!reply.is_null())
        reply["id"] = answered;
    // The socket is the timer's context, so a pending message is dropped if the socket is
    // destroyed first.
    if (plan.acknowledge) {
        Json ack = {{"type", "command.accepted"}, {"id", answered}, {"ok", true}};
        if (!plan.status.is_null())
            ack["broker_status"] = plan.status;
        QTimer::singleShot(plan.ack_delay, &socket, [this, guarded, ack] { _send(guarded, ack); });
    }
    // The result is never scheduled ahead of the acknowledgement: with an ack delay of 50 ms and a
    // result delay of 10 ms, both are due at 50 ms. A reply_text goes out as it stands in place of
    // the reply, which is why it checks the stall itself.
    if (plan.answer && !reply.is_null())
        QTimer::singleShot(std::max(plan.result_delay, plan.ack_delay), &socket,
                           [this, guarded, reply, text = plan.reply_text] {
                               if (text.isEmpty())
                                   _send(guarded, reply);
                               else if (guarded && !_is_stalled(guarded))
                                   guarded->sendTextMessage(text);
                           });
    // One millisecond after the result is due, so at 51 ms in the example above, to let it be
    // written first.
    if (plan.drop_after)
        QTimer::singleShot(std::max(plan.result_delay, plan.ack_delay) + 1ms, &socket, [guarded] {
            if (guarded)
                guarded->abort();
        });
}

// Walks the desk's book once and sends only the rows that changed: the desk keeps no floating
// figures in its rows, so a price move alone is no change.
void GatewayService::_broadcast_changes(const QString& command_id) {
    using Rows = std::map<std::int64_t, Json>;
    bool closed = false;
    // Compares the rows last told with the desk's present ones and brings the former up to date
    // while sending. The first pass reports new and changed rows, the second those that are gone.
    // The record advances even while events are held, so no change is reported twice.
    const auto send_diff = [&](Rows& known, const Rows& now, const char* kind, auto shown) {
        const bool positions = QString(kind) == "position";
        const QString upsert = QString(kind) + ".upsert";
        const QString gone = positions ? "position.closed" : "order.deleted";
        for (const auto& [ticket, row] : now) {
            const auto old = known.find(ticket);
            if (old != known.end() && old->second == row)
                continue;
            // A position that is still open with less volume was closed in part.
            const bool part = positions && old != known.end() &&
                              first_number(row, {"volume"}).value_or(0) <
                                  first_number(old->second, {"volume"}).value_or(0);
            Json message{{"type", part ? QString("position.partial_closed") : upsert},
                         {kind, shown(row)},
                         {"command_id", command_id}};
            // A position that goes from 0.30 to 0.10 reports a closed volume of 0.20 and stays in
            // the book.
            if (part) {
                message["ticket"] = ticket;
                message["closed_volume"] = first_number(old->second, {"volume"}).value_or(0) -
                                           first_number(row, {"volume"}).value_or(0);
            }
            broadcast(message);
            known.insert_or_assign(ticket, row);
        }
        for (auto row = known.begin(); row != known.end();) {
            if (now.contains(row->first)) {
                ++row;
                continue;
            }
            // The desk no longer has this row, so the event shows its last known state. The row is
            // erased only after it has been sent.
            broadcast({{"type", gone}, {kind, shown(row->second)}, {"command_id", command_id}});
            closed = closed || positions;
            row = known.erase(row);
        }
    };
    send_diff(_known_positions, _desk.position_rows(), "position",
              [&](const Json& row) { return _desk.listed_position(row); });
    // After a close the gateway confirms what is left open, all of it.
    if (closed)
        _broadcast_positions_snapshot(command_id);
    send_diff(_known_orders, _desk.order_rows(), "order", [](const Json& row) { return row; });
    _broadcast_account_state(command_id);
}

// Also makes the desk's present rows the baseline for _broadcast_changes, so that later events
// report only what happens after this snapshot. That baseline is one for the whole service, not
// one per stream.
Json GatewayService::_snapshot(const QString& symbol, const QString& command_id) {
    _known_positions = _desk.position_rows();
    _known_orders = _desk.order_rows();
    const Json positions = _desk.answer("positions.list", Json::object()).value_or(Json::object());
    const Json orders = _desk.answer("orders.pending", Json::object()).value_or(Json::object());
    const Json account = _desk.answer("account.info", Json::object()).value_or(Json::object());
    Json snapshot = {{"type", "snapshot"},
                     {"ok", true},
                     {"symbol", symbol},
                     {"trading_account", TradeDesk::ACCOUNT_NUMBER},
                     {"positions_scope", "account"},
                     {"authoritative", true},
                     {"state", field(account, "account")},
                     {"positions", field(positions, "positions")},
                     {"orders", field(orders, "orders")},
                     {"history", Json::array()}};
    if (!command_id.isEmpty())
        snapshot["command_id"] = command_id;
    return snapshot;
}

void GatewayService::send_quote(const QString& symbol) {
    // At the desk's own price, so that the quote agrees with what the book was filled at.
    double bid = 1.1;
    // These prices are used only when the desk has no positive bid for the symbol. Otherwise bid
    // and ask both take the desk's bid, which leaves no spread.
    double ask = 1.1002;
    if (const auto tick = _desk.answer("symbol.tick", {{"symbol", symbol}}))
        if (const auto price = as_number(field(field(*tick, "tick"), "bid")); price && *price > 0)
            bid = ask = *price;
    broadcast({{"type", "quote.tick"},
               {"symbol", symbol},
               {"source", "common"},
               {"quote", {{"bid", bid}, {"ask", ask}}}});
}

// Sends to every stream, whatever symbol it subscribed to. A held message is stamped now, so it
// keeps the time of its event and not that of its release.
void GatewayService::broadcast(const Json& message) {
    if (_holding) {
        _held.push_back(_stamped(message));
        return;
    }
    const Json stamped = _stamped(message);
    // With _event_repeats at 2 each stream gets three identical messages, since the stamp is taken
    // once, before the loop.
    for (int copy = 0; copy <= _event_repeats; ++copy)
        for (auto& [stream, symbol] : _streams)
            _send(stream, stamped);
}

// For text that need not be valid JSON. It is neither stamped, repeated nor held, but a stalled
// stream still gets nothing.
void GatewayService::broadcast_text(const QString& text) {
    for (auto& [stream, symbol] : _streams)
        if (stream && !_is_stalled(stream))
            stream->sendTextMessage(text);
}

// A message for a stalled or vanished socket is discarded, not kept for later.
void GatewayService::_send(QWebSocket* socket, const Json& message) {
    if (!socket || _is_stalled(socket))
        return;
    QPointer<QWebSocket> guarded(socket);
    // The text is made at once, so a write that is held back still sends the message as it is now.
    const auto write = [guarded, text = compact_json(message)] {
        if (guarded)
            guarded->sendTextMessage(text);
    };
    if (!_holds_back(socket, write))
        write();
}

// The list also keeps sockets that have closed or been destroyed, so its size would count too
// many.
int GatewayService::open_command_sockets() const {
    int open = 0;
    for (const QPointer<QWebSocket>& socket : _command_sockets)
        open += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

} // namespace morvane::standin
