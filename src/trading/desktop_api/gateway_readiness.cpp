#include "base/core/json.h"
#include "base/core/text.h"
#include "trading/desktop_api/gateway_bundle.h"

#include <algorithm>
#include <thread>

namespace morvane {
namespace {

constexpr std::int64_t PENDING_MAX_AGE_MS = 120000;
constexpr std::size_t PENDING_LIMIT = 256;
constexpr std::size_t PENDING_STALE_BATCH = 64;
constexpr std::size_t PENDING_KEEP = 192;

void record(BrokerGatewaySocketBundle& bundle, TimingGroup& group, const QString& type,
            std::int64_t now_ms) {
    const std::int64_t now_perf = bundle.perf_ms();
    const std::int64_t previous = group.last_perf_ms.load();
    const std::int64_t base = previous > 0 ? previous : bundle.session_connected_perf_ms.load();
    group.delay_ms = std::max<std::int64_t>(0, now_perf - base);
    group.last_perf_ms = now_perf;
    group.last_received_ms = now_ms;
    group.count += 1;
    group.last_type.set(type.trimmed());
    group.pulse = !group.pulse;
}

bool deferred(const Json& message) {
    return field(message, "deferred") == true;
}

bool holds_broker_time(const Json& value, int depth) {
    if (!value.is_object() || depth > 32)
        return false;
    for (const char* key : {"broker_time_context", "broker_time"})
        if (const Json& context = field(value, key); context.is_object() && !context.empty())
            return true;
    return holds_broker_time(field(value, "data"), depth + 1);
}

PendingCommand* find_pending(BrokerGatewaySocketBundle& bundle, const QString& id) {
    const auto found = std::ranges::find(bundle.command_pending, id, &PendingCommand::id);
    return found == bundle.command_pending.end() ? nullptr : &*found;
}

enum class Mark { ApiAck, FirstResponse };

void record_command_mark(BrokerGatewaySocketBundle& bundle, const QString& id, Mark mark,
                         std::int64_t now_ms) {
    if (id.isEmpty())
        return;
    const std::lock_guard lock(bundle.command_timing_lock);
    PendingCommand* entry = find_pending(bundle, id);
    if (!entry)
        return;
    bool& recorded =
        mark == Mark::ApiAck ? entry->api_ack_recorded : entry->first_response_recorded;
    if (recorded)
        return;
    recorded = true;
    const std::int64_t now_perf = bundle.perf_ms();
    TimingGroup& group =
        mark == Mark::ApiAck ? bundle.command_api_ack : bundle.command_first_response;
    group.delay_ms =
        entry->sent_perf_ms > 0 ? std::max<std::int64_t>(0, now_perf - entry->sent_perf_ms) : 0;
    group.last_received_ms = now_ms;
    group.count += 1;
    group.pulse = !group.pulse;
    if (entry->api_ack_recorded && entry->first_response_recorded)
        std::erase_if(bundle.command_pending, [&](const PendingCommand& p) { return p.id == id; });
    prune_command_pending_locked(bundle, now_perf);
}

} // namespace

GatewayReadiness warmup_status(BrokerGatewaySocketBundle& bundle, std::int64_t now_ms,
                               bool connected, bool command_fresh, bool stream_fresh,
                               bool session_live) {
    GatewayReadiness readiness;
    const std::int64_t connected_at = bundle.session_connected_at_ms;
    readiness.elapsed_ms = connected_at > 0 ? std::max<std::int64_t>(0, now_ms - connected_at) : 0;
    readiness.state_seen_ms = bundle.warmup_state_seen_ms;
    readiness.broker_time_seen_ms = bundle.warmup_broker_time_seen_ms;
    readiness.ready_at_ms = bundle.warmup_ready_at_ms;
    if (connected && readiness.ready_at_ms > 0) {
        readiness.ready = true;
        readiness.state = "Ready";
        return readiness;
    }
    QStringList& missing = readiness.missing;
    if (!connected) {
        if (!command_fresh)
            missing << "command_socket";
        if (!stream_fresh)
            missing << "stream_socket";
        if (!session_live)
            missing << "server_session";
    } else {
        const bool soft = readiness.elapsed_ms < WARMUP_SOFT_TIMEOUT_MS;
        if (bundle.stream_line_status.get() != "BRG" && bundle.stream_event.count == 0)
            missing << "stream_line";
        if (bundle.command_line_status.get() != "BRG")
            missing << "command_line";
        if (readiness.state_seen_ms == 0)
            missing << "state_snapshot";
        if (readiness.broker_time_seen_ms == 0 && soft)
            missing << "broker_time";
        if (bundle.common.count == 0 && bundle.stream_quote_update_ms == 0 && soft)
            missing << "common_tick";
    }
    readiness.ready = connected && missing.isEmpty();
    if (readiness.ready) {
        std::int64_t unset = 0;
        bundle.warmup_ready_at_ms.compare_exchange_strong(unset, now_ms);
        readiness.ready_at_ms = bundle.warmup_ready_at_ms;
    }
    readiness.state = readiness.ready ? "Ready" : connected ? "Warming Up" : "Disconnected";
    return readiness;
}

GatewayReadiness bundle_trade_ready(BrokerGatewaySocketBundle& bundle) {
    const std::int64_t now = bundle.now_ms();
    const bool command_fresh = bundle.command_fresh(now);
    const bool stream_fresh = bundle.stream_fresh(now);
    const bool live = bundle.session_live();
    return warmup_status(bundle, now, command_fresh && stream_fresh && live, command_fresh,
                         stream_fresh, live);
}

GatewayReadiness wait_bundle_trade_ready(BrokerGatewaySocketBundle& bundle, Millis timeout,
                                         Millis poll) {
    timeout = std::max(timeout, 0ms);
    poll = poll <= 0ms ? 50ms : std::clamp(poll, Millis(10), Millis(250));
    const Millis deadline = bundle.clock.monotonic() + timeout;
    for (;;) {
        // A frame that comes while the readiness is read wakes the wait at once.
        const std::uint64_t seen = bundle.frames_taken();
        GatewayReadiness readiness = bundle_trade_ready(bundle);
        if (readiness.ready || timeout == 0ms)
            return readiness;
        if (bundle.stopped)
            return readiness;
        const Millis left = deadline - bundle.clock.monotonic();
        if (left <= 0ms)
            return readiness;
        bundle.wait_stopped_or_frame(std::min(poll, left), seen);
    }
}

void record_stream_event_timing(BrokerGatewaySocketBundle& bundle, const Json&, const QString& type,
                                std::int64_t now_ms) {
    const QString name = type.trimmed();
    if (name.isEmpty() || name == "pong" || name == "refresh" || name == "connected" ||
        name == "subscribed")
        return;
    record(bundle, bundle.stream_event, name, now_ms);
}

void record_position_event_timing(BrokerGatewaySocketBundle& bundle, const Json& message,
                                  const QString& type, std::int64_t now_ms) {
    const bool counts = type == "positions.snapshot" || type == "position.upsert" ||
                        type == "position.closed" || type == "position.partial_closed" ||
                        (type == "snapshot" && !deferred(message) && message.contains("positions"));
    if (counts)
        record(bundle, bundle.position_event, type, now_ms);
}

void record_snapshot_timing(BrokerGatewaySocketBundle& bundle, const Json& message,
                            const QString& type, std::int64_t now_ms) {
    if (type == "positions.snapshot" || (type == "snapshot" && !deferred(message)))
        record(bundle, bundle.snapshot, type, now_ms);
}

void record_common_timing(BrokerGatewaySocketBundle& bundle, const Json& message,
                          const QString& type, std::int64_t now_ms) {
    if (type != "quote.tick")
        return;
    const bool common =
        first_text(message, {"source", "stream_source"}).toLower().contains("common") ||
        !first_text(message, {"subscription_key"}).isEmpty() ||
        !first_text(message, {"account_type"}).isEmpty();
    if (common)
        record(bundle, bundle.common, type, now_ms);
}

bool payload_has_broker_time_context(const Json& message) {
    return holds_broker_time(message, 0);
}

void record_warmup_event(BrokerGatewaySocketBundle& bundle, const Json& message,
                         const QString& type, std::int64_t now_ms) {
    if (payload_has_broker_time_context(message))
        bundle.warmup_broker_time_seen_ms = now_ms;
    if (type == "broker.time")
        return;
    if (type == "snapshot") {
        if (!deferred(message))
            bundle.warmup_state_seen_ms = now_ms;
        return;
    }
    static const QStringList STATE_TYPES = {
        "order.upsert",    "account.state",   "order.deleted",     "orders.snapshot",
        "position.closed", "position.upsert", "positions.snapshot"};
    if (STATE_TYPES.contains(type))
        bundle.warmup_state_seen_ms = now_ms;
}

void record_command_first_response_timing(BrokerGatewaySocketBundle& bundle, const Json& message,
                                          std::int64_t now_ms) {
    record_command_mark(bundle, first_text(message, {"command_id"}), Mark::FirstResponse, now_ms);
}

void track_command_pending(BrokerGatewaySocketBundle& bundle, const QString& id,
                           std::int64_t sent_perf_ms, std::int64_t sent_wall_ms) {
    if (id.isEmpty())
        return;
    const std::lock_guard lock(bundle.command_timing_lock);
    std::erase_if(bundle.command_pending, [&](const PendingCommand& p) { return p.id == id; });
    bundle.command_pending.push_back(
        {.id = id, .sent_perf_ms = sent_perf_ms, .sent_wall_ms = sent_wall_ms});
    prune_command_pending_locked(bundle, sent_perf_ms);
}

void forget_command_pending(BrokerGatewaySocketBundle& bundle, const QString& id) {
    const std::lock_guard lock(bundle.command_timing_lock);
    std::erase_if(bundle.command_pending, [&](const PendingCommand& p) { return p.id == id; });
}

void record_command_api_ack_timing(BrokerGatewaySocketBundle& bundle, const QString& id) {
    record_command_mark(bundle, id.trimmed(), Mark::ApiAck, bundle.now_ms());
}

void prune_command_pending_locked(BrokerGatewaySocketBundle& bundle, std::int64_t now_perf_ms) {
    auto& pending = bundle.command_pending;
    if (pending.empty())
        return;
    if (pending.size() <= PENDING_LIMIT) {
        std::size_t removed = 0;
        std::erase_if(pending, [&](const PendingCommand& entry) {
            if (removed < PENDING_STALE_BATCH &&
                now_perf_ms - entry.sent_perf_ms > PENDING_MAX_AGE_MS) {
                ++removed;
                return true;
            }
            return false;
        });
        return;
    }
    std::ranges::stable_sort(pending, {}, &PendingCommand::sent_perf_ms);
    pending.erase(pending.begin(), pending.end() - PENDING_KEEP);
}

} // namespace morvane
