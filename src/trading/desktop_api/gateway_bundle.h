// Everything that belongs to one connected broker gateway session: its identity, its two sockets,
// the commands waiting for replies, the folded stream and the figures that its status shows.
// Fields that several threads read without a lock are atomic or read and written whole.
#pragma once

#include "base/core/clock.h"
#include "base/core/json.h"
#include "trading/desktop_api/gateway_status.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace morvane {

class GatewayLink;

// A value that one thread writes whole while others read it.
template <class T>
class Shared {
public:
    Shared() = default;
    explicit Shared(T value) : _value(std::move(value)) {}
    T get() const {
        const std::lock_guard lock(_mutex);
        return _value;
    }
    void set(T value) {
        const std::lock_guard lock(_mutex);
        _value = std::move(value);
    }

private:
    mutable std::mutex _mutex;
    T _value{};
};

struct TimingGroup {
    std::atomic<std::int64_t> last_received_ms{0};
    std::atomic<std::int64_t> last_perf_ms{0};
    std::atomic<std::int64_t> delay_ms{0};
    std::atomic<std::int64_t> count{0};
    Shared<QString> last_type;
    std::atomic<bool> pulse{false};

    GatewayTimingFigures figures() const;
};

// Rows are never changed in place, so snapshots, events and copies share them.
using StreamRow = std::shared_ptr<const Json>;
using StreamRows = std::vector<StreamRow>;
using BrokerGatewayStreamEvent = std::shared_ptr<const Json>;

// The latest known trading state of the session's account.
struct BrokerGatewayStreamSnapshot {
    QString symbol;
    QString trading_account;
    QString session_id;
    std::optional<bool> ok; // Absent until a state message or snapshot says.
    bool deferred = false;
    Json account = Json::object();
    StreamRows positions;
    StreamRows orders;
    StreamRows history;
    Json quote = Json::object();
    Json errors = Json::array();
    Json broker_time_context = Json::object();
    // scope, positions_scope, authoritative, positions_authoritative, complete, orders_scope.
    Json scopes = Json::object();
};

// What a copy of the snapshot adds: when each part last changed, and the stream's error.
struct StreamSnapshotCopy {
    BrokerGatewayStreamSnapshot state;
    bool ok = false;
    QString error;
    std::int64_t last_update_ms = 0;
    std::int64_t positions_update_ms = 0;
    std::int64_t orders_update_ms = 0;
    std::int64_t account_update_ms = 0;
    std::int64_t history_update_ms = 0;
    std::int64_t quote_update_ms = 0;
};

// One command in flight, filled by whichever thread reads its reply.
struct CommandWaiter {
    QString command_id;
    QString command;
    QString trace_id;
    bool status_command = false; // Only these take a pong, status or heartbeat as their answer.

    std::mutex mutex;
    std::condition_variable condition;
    bool accepted = false;
    std::optional<Json> accepted_payload;
    std::optional<Json> response;
    QString error;
};

struct PendingCommand {
    QString id;
    std::int64_t sent_perf_ms = 0;
    std::int64_t sent_wall_ms = 0;
    bool api_ack_recorded = false;
    bool first_response_recorded = false;
};

struct GatewayIdentity {
    QString session_key;
    QString session_id;
    QString session_uuid;
    QString session_epoch;
    QString client_instance_id;
    QString reconnect_url;
    QString reconnect_token; // A secret: never traced or shown.
    QString socket_url;
    QString stream_url;
    QString command_url;
    QString broker_slug;
    QString trading_account;
};

class BrokerGatewaySocketBundle : public std::enable_shared_from_this<BrokerGatewaySocketBundle> {
public:
    BrokerGatewaySocketBundle(const Clock& clock, GatewayIdentity identity,
                              std::unique_ptr<GatewayLink> link);
    // Closes the sockets and ends the I/O thread. Never the last owner on that thread.
    ~BrokerGatewaySocketBundle();

    const Clock& clock;
    const GatewayIdentity identity;
    const std::unique_ptr<GatewayLink> link;

    std::int64_t now_ms() const { return clock.now_ms(); }
    std::int64_t perf_ms() const { return clock.monotonic().count(); }

    // Set once, when the bundle is closed; ends all its work.
    std::atomic<bool> stopped{false};
    std::mutex stop_mutex;
    std::condition_variable stop_condition;
    std::uint64_t frames = 0; // Under stop_mutex.

    std::recursive_timed_mutex command_send_lock;
    std::recursive_mutex reconnect_lock;
    std::recursive_mutex command_reader_lock; // command_waiters
    std::recursive_mutex stream_lock;         // snapshot, events, stream error writes
    std::recursive_mutex command_timing_lock; // command_pending

    Shared<QString> stream_symbol;
    Shared<QString> stream_last_error;
    Shared<QString> command_last_error;
    Shared<QString> session_last_error;
    Shared<QString> security_last_error;
    Shared<QString> stream_line_status{QString("BK")};
    Shared<QString> command_line_status{QString("BK")};
    Shared<QString> session_status{QString("Dead")};
    Shared<Json> broker_status{Json::object()};

    std::atomic<std::int64_t> stream_last_message_ms{0};
    std::atomic<std::int64_t> stream_last_update_ms{0};
    std::atomic<std::int64_t> stream_positions_update_ms{0};
    std::atomic<std::int64_t> stream_orders_update_ms{0};
    std::atomic<std::int64_t> stream_account_update_ms{0};
    std::atomic<std::int64_t> stream_history_update_ms{0};
    std::atomic<std::int64_t> stream_quote_update_ms{0};
    std::atomic<std::int64_t> command_last_update_ms{0};
    std::atomic<std::int64_t> command_last_pong_ms{0};
    std::atomic<std::int64_t> session_connected_at_ms{0};
    std::atomic<std::int64_t> session_connected_perf_ms{0};
    std::atomic<std::int64_t> warmup_state_seen_ms{0};
    std::atomic<std::int64_t> warmup_broker_time_seen_ms{0};
    std::atomic<std::int64_t> warmup_ready_at_ms{0};
    // On the monotonic clock, so that a wall clock set back cannot hold reconnects off.
    std::atomic<std::int64_t> reconnect_last_attempt_perf_ms{-1};

    TimingGroup stream_event;
    TimingGroup position_event;
    TimingGroup snapshot;
    TimingGroup common;
    TimingGroup command_api_ack;
    TimingGroup command_first_response;

    // Under stream_lock.
    BrokerGatewayStreamSnapshot stream_snapshot;
    std::deque<BrokerGatewayStreamEvent> stream_events;

    // Under command_timing_lock, in the order of sending.
    std::vector<PendingCommand> command_pending;

    // Under command_reader_lock.
    std::map<QString, std::shared_ptr<CommandWaiter>> command_waiters;

    bool command_socket_open() const;
    bool stream_socket_open() const;

    // Whether the server session counts as alive, and whether the gateway said what it is.
    bool session_authoritative() const;
    bool session_live() const;
    // The first error to show, skipping transient broker-time errors.
    QString error_text() const;

    // The two lines' freshness, from the sockets and when each was last heard.
    bool command_fresh(std::int64_t now_ms) const;
    bool stream_fresh(std::int64_t now_ms) const;

    // Marks the bundle stopped and wakes whatever waits on that.
    void mark_stopped();
    // Counts a frame taken in from either line and wakes the waits for readiness.
    void note_frame();
    std::uint64_t frames_taken();
    // Waits until stopped, a frame after the first `seen` came, or the time passed.
    void wait_stopped_or_frame(Millis duration, std::uint64_t seen);
};

// Takes a frame's status into the bundle, for the command or the stream line.
enum class GatewayLine { Command, Stream };
void apply_broker_status_payload(BrokerGatewaySocketBundle& bundle, const Json& frame,
                                 GatewayLine line);

// The record for a registered bundle. May record the first moment the session is ready.
BrokerGatewayConnectionStatus bundle_connection_status(BrokerGatewaySocketBundle& bundle);
// What the error memory keeps of a dropped or failed bundle.
BrokerGatewayConnectionStatus remembered_gateway_status(const BrokerGatewaySocketBundle& bundle,
                                                        const QString& error);

GatewayReadiness bundle_trade_ready(BrokerGatewaySocketBundle& bundle);
// Polls until ready, the time passed or the bundle stopped. The deadline reads the bundle's clock.
GatewayReadiness wait_bundle_trade_ready(BrokerGatewaySocketBundle& bundle, Millis timeout,
                                         Millis poll = 50ms);
GatewayReadiness warmup_status(BrokerGatewaySocketBundle& bundle, std::int64_t now_ms,
                               bool connected, bool command_fresh, bool stream_fresh,
                               bool session_live);

// The counters that the stream fold records for every message, in this order.
void record_stream_event_timing(BrokerGatewaySocketBundle&, const Json& message,
                                const QString& type, std::int64_t now_ms);
void record_position_event_timing(BrokerGatewaySocketBundle&, const Json& message,
                                  const QString& type, std::int64_t now_ms);
void record_snapshot_timing(BrokerGatewaySocketBundle&, const Json& message, const QString& type,
                            std::int64_t now_ms);
void record_common_timing(BrokerGatewaySocketBundle&, const Json& message, const QString& type,
                          std::int64_t now_ms);
void record_warmup_event(BrokerGatewaySocketBundle&, const Json& message, const QString& type,
                         std::int64_t now_ms);
void record_command_first_response_timing(BrokerGatewaySocketBundle&, const Json& message,
                                          std::int64_t now_ms);
bool payload_has_broker_time_context(const Json& message);

void track_command_pending(BrokerGatewaySocketBundle&, const QString& id, std::int64_t sent_perf_ms,
                           std::int64_t sent_wall_ms);
void forget_command_pending(BrokerGatewaySocketBundle&, const QString& id);
void record_command_api_ack_timing(BrokerGatewaySocketBundle&, const QString& id);
// The caller holds command_timing_lock.
void prune_command_pending_locked(BrokerGatewaySocketBundle&, std::int64_t now_perf_ms);

} // namespace morvane
