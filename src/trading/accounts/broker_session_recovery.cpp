// The monitors of a broker gateway session, and its recovery once it is lost: one background
// attempt at a time on a worker, each under the reconnect lock and a 5000 ms watchdog, five
// counted tries 5 s apart and then a silent one every 60 s, until the session is back, the account
// is refused three times or once for missing data, or the monitor stops.
#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "data/storage/state_repository.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"

namespace morvane {
namespace {

constexpr int GATEWAY_PORT = 443;

QString try_note(int attempt) {
    return QString("Try{%1} - Connecting ...")
        .arg(std::min(attempt, BrokerSessionController::RECOVERY_FAST_ATTEMPTS));
}

GatewayStripStatus dead_status() {
    return {.stream_line = "BK", .command_line = "BK", .session = "Dead"};
}

Json record_of(const GatewayReconnectMetadata& session) {
    return {{"session_id", session.session_id.toStdString()},
            {"session_epoch", session.session_epoch.toStdString()},
            {"client_instance_id", session.client_instance_id.toStdString()},
            {"reconnect_url", session.reconnect_url.toStdString()},
            {"reconnect_token", session.reconnect_token.toStdString()},
            {"trading_account", session.trading_account.toStdString()}};
}

} // namespace

GatewayStripStatus
BrokerSessionController::broker_gateway_current_status(const TradeSessionId& session) const {
    GatewayStripStatus status;
    const auto read = guarded_call("read the gateway status", [&] {
        status = gateway_strip_status(_parts.road->connection_status(session));
    });
    if (!read)
        return {.stream_line = "BK",
                .command_line = "BK",
                .session = "Disconnected",
                .error_message = read.error().message};
    return status;
}

GatewayStripStatus
BrokerSessionController::broker_gateway_recovery_monitor_status(GatewayStripStatus status) const {
    status.session = broker_gateway_session_declared_dead(status) ? "Dead" : "Disconnected";
    if (_reconnect_exhausted) {
        status.session_danger = true;
        status.session_note.clear();
    } else if (_reconnect_attempt > 0) {
        status.session_note = try_note(_reconnect_attempt);
    }
    return status;
}

void BrokerSessionController::set_broker_gateway_monitor_panels(const GatewayStripStatus& status,
                                                                bool visible) {
    Json known = Json::object();
    // Under the key that the stream and the broker's answers keep it by.
    if (_parts.selection.selection().is_broker())
        guarded_call("read the broker time", [&] {
            known = _parts.broker_time.current_context(_parts.selection.monitor_account_key());
        });
    GatewayMonitorValues values = broker_gateway_monitor_values(status, known);
    values.visible = visible;
    Q_EMIT monitor_values_changed(values);
}

void BrokerSessionController::clear_broker_gateway_monitor_panels() {
    Q_EMIT monitor_cleared();
}

GatewayRecoveryCounters BrokerSessionController::recovery_counters() const {
    return {.attempt = _reconnect_attempt,
            .exhausted = _reconnect_exhausted,
            .next_ms = _reconnect_next_ms,
            .token = _reconnect_token,
            .in_flight = _recovery_in_flight};
}

void BrokerSessionController::reset_broker_gateway_reconnect_state() {
    _reconnect_attempt = 0;
    _reconnect_exhausted = false;
    _reconnect_next_ms = 0;
    ++_reconnect_token;
    _title_session_back();
}

void BrokerSessionController::_book_forced_poll(Millis delay) {
    _parts.scheduler.after(std::max(delay, 0ms), this, [this] { Q_EMIT live_poll_requested(); });
}

// The monitor's polls start each try while the connection still names the lost session. Once a
// poll error has taken the session out of the connection, no poll leads here any more, so the
// schedule books its own next try; a new connect or selection disowns it.
void BrokerSessionController::_book_next_try(Millis delay) {
    const std::uint64_t generation = _generation;
    _parts.scheduler.after(std::max(delay, 0ms), this, [this, generation] {
        if (generation != _generation || !_parts.selection.selection().is_broker() ||
            is_broker_gateway_session(_parts.selection.connection().session))
            return;
        maybe_start_broker_gateway_reconnect(0, _parts.chart_symbol ? _parts.chart_symbol()
                                                                    : QString("EURUSD"));
    });
}

void BrokerSessionController::broker_gateway_reconnect_failed(
    const QString& /*error*/, int attempt, bool silent_retry,
    std::optional<GatewayStripStatus> status, std::optional<Millis> next_delay) {
    const EpochMillis now = _parts.clock.now_ms();
    GatewayStripStatus base = status.value_or(dead_status());
    base.session = broker_gateway_session_declared_dead(base) ? "Dead" : "Disconnected";
    if (silent_retry) {
        _reconnect_exhausted = true;
        _reconnect_next_ms =
            now + std::max(next_delay.value_or(RECOVERY_SILENT_DELAY), 0ms).count();
        _book_next_try(Millis(_reconnect_next_ms - now));
        return;
    }
    const int number = attempt != 0 ? attempt : _reconnect_attempt;
    if (number >= RECOVERY_FAST_ATTEMPTS) {
        base.session_danger = true;
        base.session_note.clear();
        _reconnect_exhausted = true;
        _reconnect_next_ms = now + next_delay.value_or(RECOVERY_SILENT_DELAY).count();
    } else {
        if (number > 0)
            base.session_note = try_note(number);
        _reconnect_next_ms = now + next_delay.value_or(RECOVERY_FAST_DELAY).count();
    }
    set_broker_gateway_monitor_panels(base);
    _book_forced_poll(Millis(_reconnect_next_ms - now));
    _book_next_try(Millis(_reconnect_next_ms - now));
}

std::optional<GatewayStripStatus>
BrokerSessionController::_status_of(const TradeSessionId& session) const {
    if (session.trimmed().isEmpty())
        return std::nullopt;
    return broker_gateway_current_status(session);
}

void BrokerSessionController::maybe_start_broker_gateway_reconnect(std::int64_t account_id,
                                                                   const QString& symbol) {
    const TradeConnectionContext current = _parts.selection.connection();
    const bool gateway_session = is_broker_gateway_session(current.session);
    if (gateway_session && _parts.road->socket_connected(current.session) &&
        broker_gateway_status_is_active(broker_gateway_current_status(current.session))) {
        reset_broker_gateway_reconnect_state();
        return;
    }
    const std::int64_t id = account_id > 0 ? account_id : _parts.selection.local_account_id();
    if (id > 0 && _parts.refusals.reconnect_blocked(id))
        return;
    const EpochMillis now = _parts.clock.now_ms();
    if (connect_in_flight() || _recovery_in_flight || _reconnect_next_ms > now)
        return;

    _title_session_lost(id);
    const std::optional<GatewayStripStatus> previous_status = _status_of(current.session);
    const GatewayStripStatus shown = previous_status.value_or(GatewayStripStatus{});
    const bool silent = _reconnect_exhausted;
    int number = 0;
    if (!silent) {
        number = _reconnect_attempt + 1;
        if (number > RECOVERY_FAST_ATTEMPTS) {
            _reconnect_exhausted = true;
            _reconnect_next_ms = now + RECOVERY_SILENT_DELAY.count();
            GatewayStripStatus exhausted = broker_gateway_recovery_monitor_status(shown);
            exhausted.session_danger = true;
            set_broker_gateway_monitor_panels(exhausted);
            return;
        }
        _reconnect_attempt = number;
        set_broker_gateway_monitor_panels(broker_gateway_recovery_monitor_status(shown));
    }
    _reconnect_next_ms = 0;
    if (id <= 0) {
        broker_gateway_reconnect_failed(BROKER_ACCOUNT_ID_UNAVAILABLE, number, silent,
                                        previous_status);
        return;
    }
    std::optional<Json> account;
    if (_parts.broker_account)
        guarded_call("read the broker account", [&] { account = _parts.broker_account(id); });
    if (!account || !account->is_object()) {
        broker_gateway_reconnect_failed(BROKER_ACCOUNT_METADATA_UNAVAILABLE, number, silent,
                                        previous_status);
        return;
    }
    GatewayAccountInputs inputs = broker_gateway_account_inputs(*account, symbol);
    if (const QString error = inputs.error(); !error.isEmpty()) {
        if (error == BROKER_GATEWAY_PASSWORD_UNREADABLE) {
            // The store's fault, not the gateway's refusal: shown, and counted against nobody.
            GatewayStripStatus failed = shown;
            failed.error_message = error;
            broker_gateway_reconnect_failed(error, number, silent, failed);
            return;
        }
        _parts.refusals.record_auth_rejected(id, error);
        return;
    }

    Json state = load_broker_gateway_reconnect_state(_parts.state, id);
    if (gateway_session)
        if (const auto live = _parts.road->reconnect_metadata(current.session);
            live && !live->reconnect_token.isEmpty())
            state = record_of(*live);

    const Recovery recovery{.token = ++_reconnect_token,
                            .generation = _generation,
                            .worker = ++_last_recovery_worker,
                            .account_id = id,
                            .number = number,
                            .silent = silent,
                            .previous = current.session};
    _start_recovery_worker(recovery, std::move(inputs), std::move(state));
}

void BrokerSessionController::_start_recovery_worker(const Recovery& recovery,
                                                     GatewayAccountInputs inputs,
                                                     Json reconnect_state) {
    _recovery_in_flight = true;
    _recovery_worker = recovery.worker;
    const bool started = _parts.workers.run_elsewhere(
        this,
        [road = _parts.road, lock = _reconnect_lock, inputs = std::move(inputs),
         state = std::move(reconnect_state),
         previous = recovery.previous](std::stop_token stop) -> Result<RecoveryOutcome> {
            const RecoveryOutcome cancelled{.error = BROKER_GATEWAY_RECONNECT_CANCELLED};
            // Held to the end, also once the watchdog has given up on this attempt.
            const std::lock_guard hold(*lock);
            if (stop.stop_requested())
                return cancelled;
            if (is_broker_gateway_session(previous)) {
                const GatewayProbeResult probe =
                    road->probe_status(previous, RECOVERY_STEP_TIMEOUT);
                if (probe.ok &&
                    broker_gateway_status_is_active(gateway_strip_status(probe.status)) &&
                    road->socket_connected(previous))
                    return RecoveryOutcome{.ok = true, .session = previous};
            }
            const int timeout_s = static_cast<int>(
                std::chrono::duration_cast<std::chrono::seconds>(RECOVERY_STEP_TIMEOUT).count());
            BrokerGatewayOpenSessionResult opened;
            if (!stop.stop_requested())
                opened = resume_broker_gateway_session_from_record(
                    *road, state, inputs.session_open_url, inputs.request, timeout_s, stop);
            if (!opened.ok) {
                SessionOpenRequest request = inputs.request;
                request.timeout_s = timeout_s;
                opened = road->open_session(inputs.session_open_url, request, stop);
            }
            if (!opened.ok)
                return RecoveryOutcome{.error = broker_gateway_open_session_error(opened)};
            if (stop.stop_requested())
                return cancelled;
            const Result<QString> key = road->connect_sockets(connect_request_for(
                opened, inputs.request.symbol, RECOVERY_STEP_TIMEOUT, RECOVERY_READY_WAIT));
            if (!key)
                return RecoveryOutcome{.error = key.error().message};
            return RecoveryOutcome{.ok = true, .session = *key};
        },
        [this, recovery](Result<RecoveryOutcome> outcome) {
            _finish_recovery(recovery, outcome ? *outcome
                                               : RecoveryOutcome{.error = outcome.error().message});
        });
    if (!started) {
        _recovery_in_flight = false;
        _recovery_worker = 0;
        broker_gateway_reconnect_failed("no thread for the broker gateway reconnect",
                                        recovery.number, recovery.silent,
                                        _status_of(recovery.previous));
        return;
    }
    _parts.scheduler.after(RECOVERY_ATTEMPT_TIMEOUT, this,
                           [this, recovery] { _recovery_watchdog(recovery); });
}

void BrokerSessionController::_finish_recovery(const Recovery& recovery, RecoveryOutcome outcome) {
    if (_recovery_worker == recovery.worker) {
        _recovery_in_flight = false;
        _recovery_worker = 0;
    }
    // Disowned by a reset, the watchdog, a connect or another selection: a session it opened
    // is nobody's, unless it is the one still in use.
    if (recovery.token != _reconnect_token ||
        !session_result_wanted(static_cast<std::int64_t>(recovery.generation),
                               recovery.account_id)) {
        if (outcome.ok && is_broker_gateway_session(outcome.session) &&
            outcome.session != _parts.selection.connection().session)
            _parts.road->close_session(outcome.session);
        return;
    }
    if (!outcome.ok) {
        const std::optional<GatewayStripStatus> status = _status_of(recovery.previous);
        const QString error = outcome.error.trimmed();
        if (broker_gateway_error_is_credentials_required(error) ||
            broker_gateway_error_is_auth_rejected(error)) {
            if (_parts.refusals.record_auth_rejected(recovery.account_id, error))
                return;
            broker_gateway_reconnect_failed(broker_gateway_user_auth_reject_message(error),
                                            recovery.number, false, status, RECOVERY_FAST_DELAY);
            return;
        }
        broker_gateway_reconnect_failed(error.isEmpty() ? BROKER_GATEWAY_RECONNECT_FAILED : error,
                                        recovery.number, recovery.silent, status);
        return;
    }
    const TradeSessionId session = outcome.session.trimmed();
    if (is_broker_gateway_session(recovery.previous) && recovery.previous != session)
        _parts.road->close_session(recovery.previous);
    _parts.selection.set_connection({.host = BROKER_GATEWAY_HOST,
                                     .port = GATEWAY_PORT,
                                     .session = session,
                                     .account_id = recovery.account_id});
    reset_broker_gateway_reconnect_state();
    _parts.refusals.reset(recovery.account_id);
    _parts.state.queue_state("mt5_proxy_host", BROKER_GATEWAY_HOST);
    _parts.state.queue_state("mt5_proxy_port", QString::number(GATEWAY_PORT));
    _parts.state.queue_state("mt5_proxy_session", session);
    if (const auto metadata = _parts.road->reconnect_metadata(session))
        remember_broker_gateway_reconnect_state(_parts.state, _parts.clock, recovery.account_id,
                                                *metadata);
    set_broker_gateway_monitor_panels(broker_gateway_current_status(session));
    _parts.selection.set_trade_connection_states(ServerStatus::Connected, ServerStatus::Connected);
    _book_forced_poll(0ms);
}

void BrokerSessionController::_recovery_watchdog(const Recovery& recovery) {
    if (recovery.token != _reconnect_token || !_recovery_in_flight ||
        _recovery_worker != recovery.worker)
        return;
    // The worker runs on and keeps the lock until its own waits end; what it opens is closed.
    ++_reconnect_token;
    _recovery_in_flight = false;
    _recovery_worker = 0;
    const std::optional<Millis> next = recovery.number < RECOVERY_FAST_ATTEMPTS && !recovery.silent
                                           ? std::optional(0ms)
                                           : std::nullopt;
    broker_gateway_reconnect_failed(BROKER_GATEWAY_RECONNECT_TIMED_OUT, recovery.number,
                                    recovery.silent, _status_of(recovery.previous), next);
    _book_forced_poll(0ms);
}

void BrokerSessionController::_on_block(std::int64_t account_id, const QString& user_text) {
    // Recovery has stopped until the account passes Test/Add: the title no longer says that it
    // opens a session.
    if (_title_is_recoverys() && _parts.selection.local_account_id() == account_id)
        _recovery_title("Broker session requires account check");
    _reconnect_exhausted = true;
    _reconnect_next_ms = 0;
    const TradeSessionId session = _parts.selection.connection().session;
    GatewayStripStatus status = _status_of(session).value_or(dead_status());
    status.session = "Dead";
    status.session_danger = true;
    status.session_note = user_text;
    set_broker_gateway_monitor_panels(status);
}

} // namespace morvane
