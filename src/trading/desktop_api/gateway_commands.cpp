#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/desktop_api/gateway_internals.h"
#include "trading/desktop_api/gateway_link.h"
#include "trading/desktop_api/wire_form.h"
#include "trading/model/trade_traces.h"

#include <QRandomGenerator>
#include <QUuid>
#include <fmt/format.h>

namespace morvane {
namespace {

const QString NOT_CONNECTED = "broker gateway socket is not connected";
const QString COMMAND_NOT_CONNECTED = "broker gateway command socket is not connected";
const QString TIMED_OUT = "broker gateway command timed out";
// Nothing went out, so nothing can be carried out.
const QString MUTATION_COMMAND_ACK_TIMEOUT_ERROR =
    "Order canceled because the 2-second acknowledgement timeout expired.";
// The frame went out; the gateway may still carry it out.
const QString ACK_TIMEOUT_SENT = "No acknowledgement within 2 seconds; the order may still be "
                                 "carried out. Check the live trades before sending it again.";
const QString MUTATION_WARMUP_WAIT_TIMEOUT_ERROR =
    "Order canceled because the 2-second broker readiness timeout expired.";
const QString DUPLICATE = "Duplicate broker command suppressed while previous order is still "
                          "settling";
const QString NON_FINITE = "broker gateway command holds a number that is not finite";

const QStringList WARMUP_MUTATING_COMMANDS = {
    "order.cancel",    "order.create",          "order.modify",           "position.close",
    "position.modify", "position.create.magic", "position.partial.close", "position.partial_close"};

const std::array<const char*, 12> ERROR_DETAIL_KEYS = {
    "required_right", "retcode", "retcode_value", "description",    "account", "login",
    "symbol",         "command", "operation",     "manager_server", "address", "tarnix_report"};

QString new_hex_id() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString tail16(const QString& text) {
    return text.right(16);
}

struct CallTrace {
    QString trace_id;
    QString cmd;
    QString session_tail;
    QString req_id;

    void operator()(const QString& event, Json fields = Json::object()) const {
        Json record = {{"trace_id", trace_id}, {"cmd", cmd}, {"session_tail", session_tail}};
        if (!req_id.isEmpty())
            record["req_id"] = req_id;
        if (fields.is_object())
            record.update(fields);
        magic_trace_log(event, record);
    }
};

GatewayCallResult refused_locally(const QString& id, const QString& code, const QString& message,
                                  bool rejected, Delivery delivery, Json details = nullptr) {
    Json reply = Json::object();
    if (rejected)
        reply["type"] = "command.rejected";
    reply["ok"] = false;
    reply["id"] = id;
    Json error = {{"code", code}, {"message", message}};
    if (!details.is_null())
        error["details"] = std::move(details);
    reply["error"] = std::move(error);
    return {false, std::move(reply), message, delivery};
}

GatewayCallResult failed(const QString& error, Delivery delivery) {
    return {false, Json::object(), error, delivery};
}

void pop_waiter(BrokerGatewaySocketBundle& bundle, const QString& id, const CommandWaiter* waiter) {
    const std::lock_guard lock(bundle.command_reader_lock);
    const auto found = bundle.command_waiters.find(id);
    if (found != bundle.command_waiters.end() && (!waiter || found->second.get() == waiter))
        bundle.command_waiters.erase(found);
}

QString fingerprint_value(const Json& value) {
    if (value.is_number_float()) {
        std::string text = fmt::format("{:.8f}", value.get<double>());
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return QString::fromStdString(text);
    }
    if (value.is_null() || value == false || (value.is_number() && value == 0))
        return {};
    return as_text(value).trimmed().toLower();
}

void collect_detail_maps(const Json& details, std::vector<const Json*>& maps) {
    std::vector<const Json*> stack{&details};
    while (!stack.empty()) {
        const Json* value = stack.back();
        stack.pop_back();
        if (value->is_object()) {
            for (const char* key : ERROR_DETAIL_KEYS)
                if (value->contains(key)) {
                    maps.push_back(value);
                    break;
                }
            for (const auto& [name, member] : value->items())
                stack.push_back(&member);
        } else if (value->is_array()) {
            for (const Json& item : *value)
                stack.push_back(&item);
        }
    }
}

bool is_empty_detail(const Json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
           (value.is_structured() && value.empty());
}

} // namespace

QString payload_text(const Json& message, JsonKeys keys) {
    if (!message.is_object())
        return {};
    for (const std::string_view key : keys) {
        const Json& value = field(message, key);
        if (!is_truthy(value))
            continue;
        if (const QString text = as_text(value).trimmed(); !text.isEmpty())
            return text;
    }
    return {};
}

QString command_name(const Json& request) {
    return payload_text(request, {"cmd", "command", "type"}).toLower();
}

bool command_is_status(const QString& name) {
    return name == "ping" || name == "pong" || name == "status" || name == "heartbeat";
}

bool command_is_mutating(const QString& name) {
    return WARMUP_MUTATING_COMMANDS.contains(name) || name == "order.market" ||
           name.startsWith("order.") || name.startsWith("position.");
}

bool command_requires_warmup(const Json& request) {
    const QString name = command_name(request);
    if (command_is_mutating(name))
        return true;
    return field(request, "fastExecute") == true && name != "ping" && name != "status" &&
           name != "heartbeat";
}

QString mutation_fingerprint(const Json& request) {
    if (!request.is_object())
        return {};
    QStringList items{command_name(request)};
    for (const char* key : {"symbol", "side", "order_type", "volume", "price", "sl", "stopLoss",
                            "tp", "risk_amount", "position", "order"})
        items << QString("%1=%2").arg(key, fingerprint_value(field(request, key)));
    return items.join('|');
}

QString format_gateway_error(const Json& error) {
    if (is_transient_broker_time_error(error))
        return "Broker data is still syncing. Please try again in a moment.";
    const QString code = as_text(field(error, "code")).trimmed();
    QString message = text_or(text_or(as_text(field(error, "message")).trimmed(), code),
                              "broker gateway command failed")
                          .trimmed();
    std::vector<const Json*> maps;
    collect_detail_maps(field(error, "details"), maps);
    QStringList items;
    for (const Json* map : maps)
        for (const char* key : ERROR_DETAIL_KEYS) {
            const Json& value = field(*map, key);
            if (is_empty_detail(value))
                continue;
            const QString text = value.is_structured() ? json_text(value) : as_text(value);
            const QString item = QString("%1=%2").arg(key, text);
            if (!items.contains(item))
                items << item;
        }
    if (!code.isEmpty() && !message.contains(code))
        message = QString("%1 [%2]").arg(message, code);
    if (items.isEmpty())
        return message;
    return QString("%1 (%2)").arg(message, items.mid(0, 8).join("; "));
}

QString format_socket_transport_error(const QString& raw) {
    const QString lower = raw.toLower();
    for (const char* sign :
         {"winerror 10054", "forcibly closed", "connection reset", "connection aborted",
          "socket is already closed", "connection to remote host was lost", "broken pipe"})
        if (lower.contains(sign))
            return "broker gateway socket is not connected: " + raw;
    return raw;
}

void fail_command_waiters(BrokerGatewaySocketBundle& bundle, const QString& error) {
    const QString text = text_or(error.trimmed(), "broker gateway command socket failed");
    std::map<QString, std::shared_ptr<CommandWaiter>> waiters;
    {
        const std::lock_guard lock(bundle.command_reader_lock);
        waiters.swap(bundle.command_waiters);
    }
    for (auto& [id, waiter] : waiters) {
        {
            const std::lock_guard lock(waiter->mutex);
            waiter->error = text;
        }
        waiter->condition.notify_all();
    }
}

FrameOutcome handle_command_frame(BrokerGatewaySocketBundle& bundle, const QString& frame) {
    auto read = read_wire_frame(frame);
    if (!read)
        return {false, format_socket_transport_error(read.error().message), "command_reader"};
    const Json& message = *read;
    if (!message.is_object())
        return {false, "invalid broker gateway command response", "command_reader"};
    apply_broker_status_payload(bundle, message, GatewayLine::Command);
    const Json status = status_from_payload(message);
    if (const QString error = error_text_from_status(status); !error.isEmpty()) {
        bundle.command_last_error.set(error);
        return {false, error, "command_status"};
    }
    if (status.contains("session") && gateway_session_status(field(status, "session")) == "Dead") {
        const QString error = text_or(as_text(field(status, "session_detail")).trimmed(),
                                      "broker gateway session is dead");
        bundle.session_last_error.set(error);
        return {false, error, "command_status"};
    }
    const QString type = as_text(field(message, "type")).trimmed().toLower();
    const QString reply_id = payload_text(message, {"id", "command_id"});
    const bool status_reply = type == "pong" || type == "status" || type == "heartbeat";
    if (status_reply)
        bundle.command_last_pong_ms = bundle.now_ms();
    if (reply_id.isEmpty())
        return {};
    std::shared_ptr<CommandWaiter> waiter;
    {
        const std::lock_guard lock(bundle.command_reader_lock);
        const auto found = bundle.command_waiters.find(reply_id);
        if (found == bundle.command_waiters.end())
            return {};
        waiter = found->second;
    }
    if (type == "command.accepted") {
        record_command_api_ack_timing(bundle, reply_id);
        magic_trace_log("bgw_command_accepted",
                        {{"trace_id", waiter->trace_id},
                         {"cmd", waiter->command},
                         {"req_id", reply_id},
                         {"session_tail", tail16(bundle.identity.session_key)},
                         {"response_id", reply_id}});
        {
            const std::lock_guard lock(waiter->mutex);
            waiter->accepted = true;
            waiter->accepted_payload = message;
        }
    } else if (type == "command.result" || type == "command.rejected") {
        record_command_api_ack_timing(bundle, reply_id);
        const std::lock_guard lock(waiter->mutex);
        waiter->accepted = true;
        waiter->response = message;
    } else if (status_reply && waiter->status_command) {
        // A trade command is never answered by a probe's reply.
        const std::lock_guard lock(waiter->mutex);
        waiter->response = message;
    } else {
        return {};
    }
    waiter->condition.notify_all();
    return {};
}

// The calls that need the registry's private steps.
struct GatewayCommands {
    static GatewayCallResult call(GatewaySessions& sessions,
                                  const std::shared_ptr<BrokerGatewaySocketBundle>& bundle,
                                  Json request, Millis timeout, const std::stop_token& stop) {
        return sessions._command_on_bundle(bundle, std::move(request), timeout, stop);
    }
};

ProbeOutcome status_probe(GatewaySessions& sessions,
                          const std::shared_ptr<BrokerGatewaySocketBundle>& bundle,
                          Millis timeout) {
    const Json probe = {{"type", "status"},
                        {"id", "status-" + new_hex_id()},
                        {"client_sent_at_ms", bundle->now_ms()}};
    const GatewayCallResult answer = GatewayCommands::call(sessions, bundle, probe, timeout, {});
    ProbeOutcome outcome;
    outcome.status = status_from_payload(answer.reply);
    if (answer.ok) {
        bundle->command_last_pong_ms = bundle->now_ms();
        bundle->command_last_error.set({});
        outcome.ok = true;
        return outcome;
    }
    outcome.error = text_or(answer.error, "broker gateway status probe timed out");
    return outcome;
}

bool GatewaySessions::_reserve_mutation_send(const BrokerGatewaySocketBundle& bundle,
                                             const QString& fingerprint) {
    if (fingerprint.isEmpty())
        return true;
    const QString account =
        bundle.identity.broker_slug.toLower() + '|' + bundle.identity.trading_account;
    const std::int64_t now = _clock.monotonic().count();
    const std::int64_t window = _timings.duplicate_window.count();
    const std::lock_guard lock(_mutation_lock);
    auto& recent = _mutation_recent[account];
    std::erase_if(recent, [&](const auto& entry) { return now - entry.second > window; });
    if (const auto found = recent.find(fingerprint);
        found != recent.end() && found->second > 0 && now - found->second <= window)
        return false;
    recent[fingerprint] = now;
    return true;
}

GatewayCallResult GatewaySessions::_command_on_bundle(const BundlePtr& bundle, Json request,
                                                      Millis timeout, const std::stop_token& stop) {
    if (!request.is_object())
        request = Json::object();
    if (!request.contains("id"))
        request["id"] = new_hex_id();
    const QString id = as_text(request["id"]).trimmed();
    if (id.isEmpty())
        return failed("broker gateway command id is empty", Delivery::NotSent);
    if (!bundle->command_socket_open())
        return failed(COMMAND_NOT_CONNECTED, Delivery::NotSent);
    if (holds_non_finite_number(request))
        return failed(NON_FINITE, Delivery::NotSent);
    const Millis overall =
        timeout <= 0ms ? _timings.default_command_timeout : std::max(timeout, Millis(20));
    const QString name = command_name(request);
    const bool is_status = command_is_status(name);
    const bool mutating = command_is_mutating(name);
    const CallTrace trace{payload_text(request, {"client_tag", "id"}), name,
                          tail16(bundle->identity.session_key), id};

    const Millis start = _clock.monotonic();
    const Millis deadline = start + overall;
    const Millis ack_deadline = start + _timings.ack_timeout;
    auto waiter = std::make_shared<CommandWaiter>();
    waiter->command_id = id;
    waiter->command = name;
    waiter->trace_id = trace.trace_id;
    waiter->status_command = is_status;
    {
        const std::lock_guard lock(bundle->command_reader_lock);
        bundle->command_waiters[id] = waiter;
    }
    const auto give_up = [&] {
        pop_waiter(*bundle, id, waiter.get());
        forget_command_pending(*bundle, id);
    };

    trace("bgw_command_send_attempt",
          {{"timeout_s", overall.count() / 1000.0},
           {"ack_timeout_s", mutating ? _timings.ack_timeout.count() / 1000.0 : 0.0}});
    const Millis lock_limit = mutating ? ack_deadline : deadline;
    std::unique_lock send_lock(bundle->command_send_lock, std::defer_lock);
    if (!send_lock.try_lock_for(std::max(lock_limit - _clock.monotonic(), Millis(0)))) {
        give_up();
        const QString error = mutating ? MUTATION_COMMAND_ACK_TIMEOUT_ERROR : TIMED_OUT;
        bundle->command_last_error.set(error);
        trace("bgw_command_send_timeout", {{"err", error}});
        return refused_locally(
            id, mutating ? "BROKER_GATEWAY_ACK_TIMEOUT" : "BROKER_GATEWAY_COMMAND_TIMEOUT", error,
            true, Delivery::NotSent);
    }
    if (mutating && _clock.monotonic() >= ack_deadline) {
        send_lock.unlock();
        give_up();
        bundle->command_last_error.set(MUTATION_COMMAND_ACK_TIMEOUT_ERROR);
        trace("bgw_command_not_sent_ack_deadline", {{"err", MUTATION_COMMAND_ACK_TIMEOUT_ERROR}});
        return refused_locally(id, "BROKER_GATEWAY_ACK_TIMEOUT", MUTATION_COMMAND_ACK_TIMEOUT_ERROR,
                               true, Delivery::NotSent);
    }
    if (!bundle->command_socket_open()) {
        send_lock.unlock();
        give_up();
        return failed(COMMAND_NOT_CONNECTED, Delivery::NotSent);
    }
    if (!is_status)
        track_command_pending(*bundle, id, _clock.monotonic().count(), _clock.now_ms());
    const bool sent = bundle->link->send(GatewayLine::Command, write_wire_frame(request));
    send_lock.unlock();
    if (!sent) {
        give_up();
        const QString error = format_socket_transport_error("connection reset");
        bundle->command_last_error.set(error);
        trace("bgw_command_send_exception", {{"err", error}});
        _on_command_failure(bundle, error, "command_send");
        return failed(error, Delivery::Unknown);
    }
    trace("bgw_command_sent");

    Json answer;
    {
        std::unique_lock lock(waiter->mutex);
        for (;;) {
            if (waiter->response) {
                answer = *waiter->response;
                break;
            }
            if (!waiter->error.isEmpty()) {
                const QString error = waiter->error;
                lock.unlock();
                give_up();
                trace("bgw_command_wait_error", {{"err", error}});
                return failed(error, Delivery::Unknown);
            }
            const Millis now = _clock.monotonic();
            if (mutating && !waiter->accepted && now >= ack_deadline) {
                lock.unlock();
                give_up();
                bundle->command_last_error.set(ACK_TIMEOUT_SENT);
                trace("bgw_command_ack_timeout", {{"err", ACK_TIMEOUT_SENT}});
                return refused_locally(id, "BROKER_GATEWAY_ACK_TIMEOUT", ACK_TIMEOUT_SENT, true,
                                       Delivery::Unknown);
            }
            if (now >= deadline || stop.stop_requested()) {
                lock.unlock();
                give_up();
                bundle->command_last_error.set(TIMED_OUT);
                trace("bgw_command_timeout");
                return failed(stop.stop_requested() ? QString("broker gateway command cancelled")
                                                    : TIMED_OUT,
                              Delivery::Unknown);
            }
            Millis next = deadline;
            if (mutating && !waiter->accepted)
                next = std::min(next, ack_deadline);
            const Millis step = std::clamp(next - now, Millis(10), Millis(250));
            waiter->condition.wait_for(lock, step);
        }
    }
    pop_waiter(*bundle, id, waiter.get());
    if (field(answer, "ok") == true) {
        trace("bgw_command_result_ok", {{"response_id", payload_text(answer, {"id", "command_id"})},
                                        {"timing", field(answer, "timing")}});
        return {true, answer, {}, Delivery::NotSent};
    }
    const Json& error = field(answer, "error");
    const QString text = error.is_object() || error.is_null()
                             ? format_gateway_error(error.is_null() ? Json::object() : error)
                             : text_or(as_text(error).trimmed(), "broker gateway command failed");
    trace("bgw_command_result_error", {{"response_id", payload_text(answer, {"id", "command_id"})},
                                       {"response_type", as_text(field(answer, "type"))},
                                       {"err", text}});
    return {false, answer, text, Delivery::Refused};
}

GatewayCallResult GatewaySessions::broker_gateway_proxy_call(const QString& session,
                                                             const Json& request_in, Millis timeout,
                                                             const std::stop_token& stop) {
    Json request = request_in.is_object() ? request_in : Json::object();
    const QString cmd = payload_text(request, {"cmd", "command", "type"});
    CallTrace trace{payload_text(request, {"client_tag", "id"}), cmd, tail16(session), {}};
    trace("bgw_proxy_enter", {{"timeout_s", timeout.count() / 1000.0}});
    const BundlePtr bundle = _bundle_for(session);
    if (!bundle) {
        trace("bgw_proxy_no_bundle");
        return failed(NOT_CONNECTED, Delivery::NotSent);
    }
    request.erase("session");
    request.erase("token");
    if (!request.contains("id"))
        request["id"] = new_hex_id();
    const QString id = as_text(request["id"]).trimmed();
    trace.trace_id = text_or(trace.trace_id, id);
    trace.req_id = id;
    trace.session_tail = tail16(bundle->identity.session_key);
    if (!bundle->command_socket_open()) {
        trace("bgw_proxy_no_command_socket");
        return failed(COMMAND_NOT_CONNECTED, Delivery::NotSent);
    }
    if (holds_non_finite_number(request))
        return failed(NON_FINITE, Delivery::NotSent);
    if (command_requires_warmup(request)) {
        GatewayReadiness readiness = bundle_trade_ready(*bundle);
        if (!readiness.ready)
            readiness = wait_bundle_trade_ready(*bundle, _timings.warmup_wait);
        if (!readiness.ready) {
            QString message = MUTATION_WARMUP_WAIT_TIMEOUT_ERROR;
            if (!readiness.missing.isEmpty())
                message += ": " + readiness.missing.mid(0, 4).join(", ");
            trace("bgw_proxy_warmup_timeout", {{"missing", readiness.to_json()["missing"]},
                                               {"warmup_state", readiness.state},
                                               {"warmup_elapsed_ms", readiness.elapsed_ms}});
            return refused_locally(id, "BROKER_GATEWAY_WARMUP_TIMEOUT", message, false,
                                   Delivery::NotSent, readiness.to_json());
        }
        const QString fingerprint = mutation_fingerprint(request);
        if (!_reserve_mutation_send(*bundle, fingerprint)) {
            trace("bgw_proxy_duplicate_block", {{"fingerprint", fingerprint}});
            return refused_locally(id, "BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED", DUPLICATE,
                                   false, Delivery::NotSent);
        }
    }
    trace("bgw_proxy_send_path", {{"command_line", bundle->command_line_status.get()},
                                  {"stream_line", bundle->stream_line_status.get()}});
    GatewayCallResult result = _command_on_bundle(bundle, std::move(request), timeout, stop);
    if (!result.ok) {
        trace("bgw_proxy_result_error",
              {{"err", result.error}, {"response_type", as_text(field(result.reply, "type"))}});
        return result;
    }
    const Json& data = field(result.reply, "data");
    const Json& timing = field(result.reply, "timing");
    Json reply = {{"ok", true},
                  {"id", field(result.reply, "id")},
                  {"data", data.is_null() ? Json::object() : data},
                  {"timing", timing.is_null() ? Json::object() : timing}};
    trace("bgw_proxy_result_ok", {{"response_id", field(result.reply, "id")}, {"timing", timing}});
    return {true, std::move(reply), {}, Delivery::NotSent};
}

} // namespace morvane
