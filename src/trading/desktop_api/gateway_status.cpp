/*
 * Turns the gateway's status maps and a bundle's socket times into the one status that the rest of
 * the program sees. `apply_broker_status_payload` folds an incoming frame into the shared bundle,
 * and `bundle_connection_status` later reads that state together with the age of both sockets.
 * `remembered_gateway_status` builds a shorter form in which the session stays disconnected. The
 * bundle methods here answer whether a line is open or fresh and wake the threads that wait for a
 * stop or a new frame.
 */
#include "trading/desktop_api/gateway_status.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "trading/desktop_api/gateway_bundle.h"
#include "trading/desktop_api/gateway_link.h"

namespace morvane {
namespace {

const QString NOT_CONNECTED = "broker gateway socket is not connected";

// A value that `is_truthy` refuses reads as no text, so callers can test for an empty result and
// fall back to another member.
QString plain_text(const Json& value) {
    if (!is_truthy(value))
        return {};
    return as_text(value).trimmed();
}

// Collects the words of a nested error, so that a phrase is found however deep the gateway puts
// it. Numbers and booleans are gathered as text too; null adds nothing.
void gather_texts(const Json& value, QStringList& texts) {
    if (value.is_object()) {
        for (const char* key : {"code", "error_code", "message", "detail", "reason"}) {
            const Json& member = field(value, key);
            if (member.is_string())
                if (const QString text = as_text(member).trimmed(); !text.isEmpty())
                    texts << text;
        }
        // The named members are visited a second time here, so their texts appear twice. The
        // caller only searches the joined text, where a repeat does no harm.
        for (const auto& [name, member] : value.items())
            gather_texts(member, texts);
    } else if (value.is_array()) {
        for (const Json& item : value)
            gather_texts(item, texts);
    } else if (!value.is_null()) {
        if (const QString text = as_text(value).trimmed(); !text.isEmpty())
            texts << text;
    }
}

// The gateway's own word wins over the local view: "dead" gives "Dead" on a fresh socket, and
// "live" gives "Live" on a stale one. Freshness decides only when the gateway says nothing.
QString socket_state(const Json& status, std::string_view key, bool fresh) {
    const QString said = plain_text(field(status, key)).toLower();
    if (said == "live" || (said.isEmpty() && fresh))
        return "Live";
    return "Dead";
}

} // namespace

Json GatewayReadiness::to_json() const {
    // Starts as an explicit array, so that a session that waits for nothing gives an empty list
    // and not null.
    Json missing_items = Json::array();
    for (const QString& item : missing)
        missing_items.push_back(item);
    return {{"ready", ready},
            {"state", state},
            {"missing", missing_items},
            {"elapsed_ms", elapsed_ms},
            {"ready_at_ms", ready_at_ms},
            {"state_seen_ms", state_seen_ms},
            {"broker_time_seen_ms", broker_time_seen_ms}};
}

BrokerGatewayConnectionStatus not_connected_gateway_status() {
    BrokerGatewayConnectionStatus status;
    status.error = NOT_CONNECTED;
    return status;
}

QString gateway_line_status(const Json& value) {
    const QString label = as_text(value).trimmed().toUpper();
    return label == "MM" || label == "BRG" ? label : QString("BK");
}

// A word that is not listed, an empty one included, reads as "Dead". Callers therefore test that
// the `session` key is present first, or a status that doesn't mention the session would kill it.
QString gateway_session_status(const Json& value) {
    const QString state = as_text(value).trimmed().toLower();
    if (state == "live")
        return "Live";
    if (state == "ready")
        return "Ready";
    if (state == "warmup" || state == "warm_up" || state == "warming" || state == "warming up")
        return "Warming Up";
    if (state == "disconnected")
        return "Disconnected";
    return "Dead";
}

// "Warming Up" is allowed, so a session still counts as live while it cannot trade yet.
bool session_state_allows_monitoring(const QString& state) {
    const QString lower = state.toLower();
    return lower == "live" || lower == "ready" || lower == "warming up";
}

Json status_from_payload(const Json& frame) {
    // An empty `broker_status` map is still a map and wins; `status` is then not looked at.
    for (const char* key : {"broker_status", "status"})
        if (const Json& status = field(frame, key); status.is_object())
            return status;
    return Json::object();
}

QString error_text_from_status(const Json& status) {
    if (!status.is_object())
        return {};
    // The keys are in order of preference. A transient broker-time error is passed over rather
    // than ending the search: with "broker_time_unavailable" under `error` and "Market closed"
    // under `detail`, the result is "Market closed".
    for (const char* key : {"error_message", "error", "session_error", "stream_error",
                            "command_error", "detail", "message"}) {
        const Json& value = field(status, key);
        if (is_transient_broker_time_error(value))
            continue;
        const Json& shown =
            value.is_object() ? first_truthy(value, {"message", "code", "detail"}) : value;
        if (const QString text = plain_text(shown); !text.isEmpty())
            return text;
    }
    return {};
}

bool is_transient_broker_time_error(const Json& value) {
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
        (value.is_structured() && value.empty()))
        return false;
    QStringList texts;
    gather_texts(value, texts);
    // All texts are searched as one string, so the words may come from different members: "broker
    // time context" in `message` and "required" in `detail` match together.
    const QString text = texts.join(' ').toLower();
    if (text.contains("broker_time_unavailable"))
        return true;
    if (text.contains("broker time") && text.contains("redis snapshot"))
        return true;
    return text.contains("broker time context") &&
           (text.contains("required") || text.contains("missing") || text.contains("invalid"));
}

GatewayTimingFigures TimingGroup::figures() const {
    return {.delay_ms = delay_ms.load(),
            .count = count.load(),
            .pulse = pulse.load() ? QString("*") : QString(),
            .last_type = last_type.get(),
            .last_received_ms = last_received_ms.load()};
}

bool BrokerGatewaySocketBundle::command_socket_open() const {
    return link && link->is_open(GatewayLine::Command);
}

bool BrokerGatewaySocketBundle::stream_socket_open() const {
    return link && link->is_open(GatewayLine::Stream);
}

// The answer follows the last stored status map, which is replaced as a whole. A later status
// without `session` makes the session non-authoritative again, even though `session_status` keeps
// its old word.
bool BrokerGatewaySocketBundle::session_authoritative() const {
    return broker_status.get().contains("session");
}

// Until the gateway has spoken about the session, it passes as live, and the sockets alone decide
// whether it is connected.
bool BrokerGatewaySocketBundle::session_live() const {
    return !session_authoritative() || session_state_allows_monitoring(session_status.get());
}

QString BrokerGatewaySocketBundle::error_text() const {
    // The first stored text that isn't a transient broker-time error is shown, security errors
    // before the rest. The last status map is the fallback.
    for (const QString& text : {security_last_error.get(), session_last_error.get(),
                                command_last_error.get(), stream_last_error.get()}) {
        if (!text.trimmed().isEmpty() && !is_transient_broker_time_error(Json(text)))
            return text.trimmed();
    }
    return error_text_from_status(broker_status.get());
}

namespace {

bool fresh(bool open, std::int64_t seen, std::int64_t now_ms) {
    // A `seen` of 0 means that nothing has come yet, so a newly opened socket counts as fresh.
    // After that the limit is inclusive: a silence of 90000 ms is fresh, 90001 ms is not.
    return open && (seen == 0 || now_ms - seen <= SOCKET_STALE_AFTER_MS);
}

// How long the gateway took to answer, and since when the session has been connected.
void copy_timings(const BrokerGatewaySocketBundle& bundle, BrokerGatewayConnectionStatus& status) {
    status.timings = {.stream_event = bundle.stream_event.figures(),
                      .position_event = bundle.position_event.figures(),
                      .snapshot = bundle.snapshot.figures(),
                      .common = bundle.common.figures(),
                      .command_api_ack = bundle.command_api_ack.figures(),
                      .command_first_response = bundle.command_first_response.figures()};
    status.session_connected_at_ms = bundle.session_connected_at_ms;
}

} // namespace

bool BrokerGatewaySocketBundle::command_fresh(std::int64_t now_ms) const {
    // The later of update and pong counts, so pongs alone keep a quiet command line fresh.
    return fresh(command_socket_open(),
                 std::max(command_last_update_ms.load(), command_last_pong_ms.load()), now_ms);
}

bool BrokerGatewaySocketBundle::stream_fresh(std::int64_t now_ms) const {
    return fresh(stream_socket_open(),
                 std::max(stream_last_message_ms.load(), stream_last_update_ms.load()), now_ms);
}

void BrokerGatewaySocketBundle::mark_stopped() {
    {
        // The flag is set under the mutex of the wait. Otherwise a waiter could find it false,
        // miss the notification before it sleeps, and wait out its full duration.
        const std::lock_guard lock(stop_mutex);
        stopped = true;
    }
    stop_condition.notify_all();
}

void BrokerGatewaySocketBundle::note_frame() {
    {
        const std::lock_guard lock(stop_mutex);
        ++frames;
    }
    stop_condition.notify_all();
}

std::uint64_t BrokerGatewaySocketBundle::frames_taken() {
    const std::lock_guard lock(stop_mutex);
    return frames;
}

// `seen` is a count taken earlier with `frames_taken`. A frame that came between that call and
// this one makes the counts differ, so the wait ends at once and the frame isn't missed.
void BrokerGatewaySocketBundle::wait_stopped_or_frame(Millis duration, std::uint64_t seen) {
    std::unique_lock lock(stop_mutex);
    stop_condition.wait_for(lock, duration, [&] { return stopped.load() || frames != seen; });
}

void apply_broker_status_payload(BrokerGatewaySocketBundle& bundle, const Json& frame,
                                 GatewayLine line) {
    const Json status = status_from_payload(frame);
    const std::int64_t now = bundle.now_ms();
    // A status on the stream line only proves that the stream is alive. The stored map, the lines
    // and the session state come from the command line.
    if (line == GatewayLine::Stream) {
        if (!status.empty())
            bundle.stream_last_message_ms = now;
        return;
    }
    // A command frame without a status still counts as contact and keeps the line fresh, but
    // leaves the stored status as it was.
    if (status.empty()) {
        bundle.command_last_update_ms = now;
        return;
    }
    bundle.broker_status.set(status);
    if (const QString error = error_text_from_status(status); !error.isEmpty())
        bundle.session_last_error.set(error);
    const Json& common_line = field(status, "line");
    // A line's own member goes before the common `line`. With `line` "MM" and `command_line`
    // "BRG", the stream gets "MM" and the command line "BRG". With neither `stream_line` nor
    // `line`, both keep their routes.
    if (status.contains("stream_line") || !common_line.is_null()) {
        const Json& stream = field(status, "stream_line");
        bundle.stream_line_status.set(
            gateway_line_status(plain_text(stream).isEmpty() ? common_line : stream));
        const Json& command = field(status, "command_line");
        bundle.command_line_status.set(
            gateway_line_status(plain_text(command).isEmpty() ? common_line : command));
    }
    bundle.command_last_update_ms = now;
    if (status.contains("session"))
        bundle.session_status.set(gateway_session_status(field(status, "session")));
}

BrokerGatewayConnectionStatus bundle_connection_status(BrokerGatewaySocketBundle& bundle) {
    // One reading of the clock serves the freshness of both sockets and the warm-up, so they are
    // judged at the same moment.
    const std::int64_t now = bundle.now_ms();
    const bool command_fresh = bundle.command_fresh(now);
    const bool stream_fresh = bundle.stream_fresh(now);
    const bool authoritative = bundle.session_authoritative();
    const bool live = bundle.session_live();
    const bool connected = command_fresh && stream_fresh && live;
    const Json status_map = bundle.broker_status.get();
    const QString server_state = bundle.session_status.get();

    BrokerGatewayConnectionStatus status;
    status.warmup = warmup_status(bundle, now, connected, command_fresh, stream_fresh, live);
    status.connected = connected;
    status.session_authoritative = authoritative;
    // This rests on the gateway's own word. A socket that is closed or has gone quiet does not set
    // it.
    status.server_session_dead = authoritative && server_state == "Dead";
    status.broker_slug = bundle.identity.broker_slug;
    status.trading_account = bundle.identity.trading_account;
    status.route_stream_line = bundle.stream_line_status.get();
    // Once connected with at least one stream event counted, the stream shows "BRG" whatever its
    // route; `route_stream_line` keeps the route itself.
    status.stream_line = connected && stream_fresh && bundle.stream_event.count > 0
                             ? QString("BRG")
                             : status.route_stream_line;
    status.command_line = bundle.command_line_status.get();
    status.server_session = authoritative ? server_state : QString("Live");
    // The command line decides what a broken connection looks like. With a fresh command line, a
    // stale stream and a gateway that says "Ready", the session reads "Ready" while `connected` is
    // false.
    if (connected)
        status.session = status.warmup.state;
    else if (!command_fresh)
        status.session = "Disconnected";
    else
        status.session = status.server_session;
    status.stream_socket = socket_state(status_map, "stream_socket", stream_fresh);
    status.command_socket = socket_state(status_map, "command_socket", command_fresh);
    status.stream_last_message_ms =
        std::max(bundle.stream_last_message_ms.load(), bundle.stream_last_update_ms.load());
    status.command_last_message_ms =
        std::max(bundle.command_last_update_ms.load(), bundle.command_last_pong_ms.load());
    copy_timings(bundle, status);
    status.error = bundle.error_text();
    status.stream_error = bundle.stream_last_error.get();
    status.command_error = bundle.command_last_error.get();
    return status;
}

BrokerGatewayConnectionStatus remembered_gateway_status(const BrokerGatewaySocketBundle& bundle,
                                                        const QString& error) {
    // Members not set below keep their defaults, so the result is disconnected and not ready to
    // trade, while the routes, account and timings survive for display.
    BrokerGatewayConnectionStatus status;
    status.stream_line = status.route_stream_line = bundle.stream_line_status.get();
    status.command_line = bundle.command_line_status.get();
    status.broker_slug = bundle.identity.broker_slug;
    status.trading_account = bundle.identity.trading_account;
    status.error = error;
    status.stream_error = bundle.stream_last_error.get();
    status.command_error = bundle.command_last_error.get();
    copy_timings(bundle, status);
    return status;
}

} // namespace morvane
