#include "trading/accounts/broker_session_controller.h"

#include "base/core/scheduler.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "data/storage/linked_account_repository.h"
#include "data/storage/state_repository.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_error_texts.h"
#include "trading/accounts/trade_monitor_errors.h"
#include "trading/commands/trade_client.h"

#include <QThread>

namespace morvane {
namespace {

constexpr int GATEWAY_PORT = 443;
constexpr Millis REFUSAL_NOTICE = 12000ms;
constexpr Millis BROKER_TIME_NOTICE = 15000ms;
constexpr Millis NOT_READY_NOTICE = 10000ms;
constexpr Millis FRESH_SESSION_RECONNECT = 1200ms;

const QString CONNECTED_MESSAGE = "MetaTrader account is connected.";
const QString WARMING_UP_MESSAGE = "Broker gateway session is warming up.";
const QString SUPERSEDED_TEXT = "Broker gateway secure session was superseded during reconnect. "
                                "Retrying will open a fresh secure session.";
const QString INTERRUPTED_TEXT =
    "Broker gateway secure session was interrupted. Reconnect the broker account and try again.";

class SessionsRoad final : public GatewayRoad {
public:
    SessionsRoad(std::shared_ptr<GatewaySessions> sessions, GatewayUrls urls)
        : _sessions(std::move(sessions)), _urls(std::move(urls)) {}

    BrokerGatewayOpenSessionResult open_session(const QString& url,
                                                const SessionOpenRequest& request,
                                                const std::stop_token& stop) override {
        return open_broker_gateway_session(_urls, url, request, stop);
    }
    Result<QString> connect_sockets(const GatewayConnectRequest& request) override {
        return _sessions->connect_broker_gateway_socket(request);
    }
    void close_session(const TradeSessionId& session) override {
        _sessions->close_broker_gateway_socket(session);
    }
    bool socket_connected(const TradeSessionId& session) const override {
        return _sessions->broker_gateway_socket_connected(session);
    }
    bool trade_ready(const TradeSessionId& session) const override {
        return _sessions->broker_gateway_connection_status(session).trade_ready();
    }
    BrokerGatewayOpenSessionResult resume_session(const QString& reconnect_url,
                                                  const SessionReconnectRequest& request,
                                                  const std::stop_token& stop) override {
        return reconnect_broker_gateway_session(_urls, reconnect_url, request, stop);
    }
    std::optional<GatewayReconnectMetadata>
    reconnect_metadata(const TradeSessionId& session) const override {
        return _sessions->broker_gateway_session_reconnect_metadata(session);
    }
    QString session_trading_account(const TradeSessionId& session) const override {
        const auto metadata = _sessions->broker_gateway_session_reconnect_metadata(session);
        return metadata ? metadata->trading_account.trimmed() : QString();
    }
    BrokerGatewayConnectionStatus connection_status(const TradeSessionId& session) const override {
        return _sessions->broker_gateway_connection_status(session);
    }
    GatewayProbeResult probe_status(const TradeSessionId& session, Millis timeout) override {
        return _sessions->broker_gateway_probe_status(session, timeout);
    }

private:
    const std::shared_ptr<GatewaySessions> _sessions;
    const GatewayUrls _urls;
};

std::int64_t account_id_of(const Json& account) {
    return first_integer(account, {"id", "account_id"}).value_or(0);
}

QString gateway_url_of(const Json& account) {
    return first_text(account, {"broker_gateway_session_open_url", "session_open_url"});
}

QString untrimmed_text(const Json& account, JsonKeys keys) {
    for (std::string_view key : keys)
        if (const QString text = as_text(field(account, key)); !text.isEmpty())
            return text;
    return {};
}

} // namespace

std::shared_ptr<GatewayRoad> make_gateway_road(std::shared_ptr<GatewaySessions> sessions,
                                               GatewayUrls urls) {
    return std::make_shared<SessionsRoad>(std::move(sessions), std::move(urls));
}

BrokerGatewayOpenSessionResult resume_broker_gateway_session_from_record(
    GatewayRoad& road, const Json& record, const QString& session_open_url,
    const SessionOpenRequest& open, int timeout_s, const std::stop_token& stop) {
    const QString login = first_text(record, {"trading_account"});
    const QString token = as_text(field(record, "reconnect_token"));
    if ((!login.isEmpty() && login != open.trading_account) || token.isEmpty())
        return {};
    const QString client_id = open.client_instance_id.isEmpty()
                                  ? first_text(record, {"client_instance_id"})
                                  : open.client_instance_id;
    BrokerGatewayOpenSessionResult resumed =
        road.resume_session(first_text(record, {"reconnect_url"}),
                            {.session_id = first_text(record, {"session_id"}),
                             .session_epoch = first_text(record, {"session_epoch"}),
                             .client_instance_id = client_id,
                             .reconnect_token = token,
                             .session_open_url = session_open_url,
                             .timeout_s = timeout_s,
                             .expected_broker_slug = open.broker_slug,
                             .expected_trading_account = open.trading_account},
                            stop);
    return resumed.ok ? resumed : BrokerGatewayOpenSessionResult{};
}

RelayTarget relay_target_of(const Json& account) {
    RelayTarget target{.host = first_text(account, {"proxy_host", "ip_address"})};
    if (const auto port = first_integer(account, {"proxy_port"}); port && *port > 0)
        target.port = static_cast<int>(*port);
    if (target.host.count(':') == 1) {
        const QString before = target.host.section(':', 0, 0).trimmed();
        bool whole = false;
        const int after = target.host.section(':', 1).trimmed().toInt(&whole);
        if (whole && !before.isEmpty()) {
            target.host = before;
            if (after >= 1 && after <= 65535)
                target.port = after;
        }
    }
    return target;
}

QString GatewayAccountInputs::error() const {
    // A keyring that is locked is no refusal of the gateway: the trader is told so, and nothing
    // is counted against the account.
    if (password_unreadable && request.broker_password.isEmpty())
        return BROKER_GATEWAY_PASSWORD_UNREADABLE;
    if (request.broker_slug.isEmpty() || request.trading_account.isEmpty() ||
        request.broker_email.isEmpty() || request.broker_password.isEmpty() ||
        session_open_url.isEmpty())
        return broker_gateway_error_payload(BROKER_GATEWAY_CREDENTIALS_REQUIRED_PREFIX, 0,
                                            "BROKER_ACCOUNT_METADATA_INCOMPLETE",
                                            BROKER_GATEWAY_METADATA_INCOMPLETE);
    return {};
}

BrokerSessionController::BrokerSessionController(BrokerSessionParts parts)
    : _parts(std::move(parts)) {
    // A result started before the trader picked another account is nobody's.
    connect(&_parts.selection, &AccountSelection::selection_changed, this,
            [this](const SelectedTradeAccount& selected) {
                if (selected.key == _selected_key)
                    return;
                _selected_key = selected.key;
                ++_generation;
                if (_in_flight_account_id != 0) {
                    _running.request_stop();
                    _in_flight_account_id = 0;
                    _in_flight_gateway = false;
                }
            });
    _parts.refusals.set_on_block([this](std::int64_t account_id, const QString& user_text) {
        QMetaObject::invokeMethod(
            this, [this, account_id, user_text] { _on_block(account_id, user_text); },
            thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::QueuedConnection);
    });
}

bool BrokerSessionController::session_result_wanted(std::int64_t generation,
                                                    std::int64_t account_id) const {
    return static_cast<std::uint64_t>(generation) == _generation &&
           _parts.selection.selection().is_broker() &&
           _parts.selection.local_account_id() == account_id;
}

GatewayAccountInputs GatewayAccountInputs::of_account(const Json& account, const QString& symbol,
                                                      const QString& client_token,
                                                      const QString& client_instance_id) {
    return {.session_open_url = gateway_url_of(account),
            .request = {.client_token = client_token,
                        .broker_slug = first_text(account, {"broker_slug"}),
                        .trading_account = first_text(account, {"login", "account_number"}),
                        .client_instance_id = client_instance_id,
                        .broker_email = first_text(account, {"broker_email"}),
                        .broker_password = untrimmed_text(account, {"broker_password", "password"}),
                        .symbol = symbol},
            .password_unreadable = is_truthy(field(account, SECRET_UNREADABLE_KEY))};
}

GatewayAccountInputs
BrokerSessionController::broker_gateway_account_inputs(const Json& account,
                                                       const QString& symbol) const {
    return GatewayAccountInputs::of_account(
        account, stream_symbol(account_id_of(account), symbol),
        _parts.desktop_token ? _parts.desktop_token() : QString(),
        _parts.client_instance_id ? _parts.client_instance_id() : QString());
}

QString BrokerSessionController::stream_symbol(std::int64_t account_id,
                                               const QString& symbol) const {
    QString chosen = symbol.trimmed().toUpper();
    if (chosen.isEmpty() && _parts.chart_symbol)
        chosen = _parts.chart_symbol().trimmed().toUpper();
    if (chosen.isEmpty())
        chosen = "EURUSD";
    // The stream is asked under the broker's name, as commands are.
    if (_parts.broker_symbol)
        if (const QString mapped = _parts.broker_symbol(account_id, chosen).trimmed();
            !mapped.isEmpty())
            return mapped;
    return chosen;
}

void BrokerSessionController::test_add_passed(std::int64_t account_id) {
    _parts.refusals.test_add_passed(account_id);
}

void BrokerSessionController::connect_selected_trade_account_via_proxy(const Json& account,
                                                                       const QString& label) {
    const std::int64_t account_id = account_id_of(account);
    const QString gateway_url = gateway_url_of(account);
    const bool gateway = !gateway_url.isEmpty();
    const TradeConnectionContext noted = _parts.selection.connection();

    const bool same_account_gateway =
        is_broker_gateway_session(noted.session) &&
        (noted.account_id == 0 || noted.account_id == account_id) && [&] {
            const QString expected = first_text(account, {"login", "account_number", "account_no"});
            const QString actual = _parts.road->session_trading_account(noted.session);
            return expected.isEmpty() || actual.isEmpty() || actual == expected;
        }();
    if (!noted.session.trimmed().isEmpty() && (!gateway || !same_account_gateway))
        _drop_current_session();
    Q_EMIT _parts.selection.monitor_stop_requested(true);

    if (_in_flight_account_id != 0) {
        if (gateway && _in_flight_gateway && _in_flight_account_id == account_id) {
            _title({.label = label}, "Opening broker session...");
            return;
        }
        _running.request_stop();
    }

    Attempt attempt{.generation = ++_generation, .account_id = account_id, .label = label};
    _label = label;
    _label_generation = attempt.generation;
    _recovery_state.clear();
    _in_flight_account_id = 0;
    _in_flight_gateway = false;
    if (gateway) {
        attempt.gateway = true;
        attempt.host = BROKER_GATEWAY_HOST;
        attempt.port = GATEWAY_PORT;
        if (same_account_gateway && _reuse(attempt, noted, account))
            return;
        _connect_gateway(account, attempt);
    } else {
        _connect_relay(account, attempt);
    }
}

bool BrokerSessionController::_reuse(const Attempt& attempt, const TradeConnectionContext& noted,
                                     const Json& /*account*/) {
    if (!_parts.road->socket_connected(noted.session))
        return false;
    TradeConnectionContext connection = noted;
    connection.account_id = attempt.account_id;
    _parts.selection.set_connection(connection);
    const GatewayStripStatus status = broker_gateway_current_status(noted.session);
    set_broker_gateway_monitor_panels(status);
    if (broker_gateway_status_is_trade_ready(status)) {
        _title(attempt, "Connected");
        _runtime(attempt.account_id, "connected", "connected", CONNECTED_MESSAGE);
        _indicators(ServerStatus::Connected, ServerStatus::Connected);
        Q_EMIT _parts.selection.monitor_start_requested();
    } else {
        _title(attempt, "Warming up...");
        _runtime(attempt.account_id, "connected", "connected", WARMING_UP_MESSAGE);
        _finish_broker_gateway_ready_after_connect(attempt,
                                                   _parts.clock.monotonic() + READY_CHECK_LIMIT);
    }
    return true;
}

void BrokerSessionController::_connect_gateway(const Json& account, const Attempt& attempt) {
    if (_parts.refusals.reconnect_blocked(attempt.account_id)) {
        const QString message =
            broker_gateway_user_auth_reject_message(_parts.refusals.state().last_error);
        _title(attempt, "Broker session requires account check");
        _runtime(attempt.account_id, "connected", "disconnected", message);
        _parts.status.show(message, StatusKind::Error, REFUSAL_NOTICE);
        return;
    }
    const GatewayAccountInputs inputs = broker_gateway_account_inputs(account);
    const SessionOpenRequest& request = inputs.request;
    if (const QString error = inputs.error(); !error.isEmpty()) {
        _on_proxy_connect_finished(attempt, {.error = error});
        return;
    }

    _title(attempt, "Opening broker session...");
    // A recovery attempt still running is disowned.
    ++_reconnect_token;
    _in_flight_account_id = attempt.account_id;
    _in_flight_gateway = true;
    _running = std::stop_source();
    // Never on this thread: without a worker the connect fails at once.
    const bool started = _parts.workers.run_elsewhere(
        this,
        [road = _parts.road, lock = _reconnect_lock, url = gateway_url_of(account), request,
         record = load_broker_gateway_reconnect_state(_parts.state, attempt.account_id),
         running = _running](std::stop_token stop) mutable -> Result<Outcome> {
            const std::stop_callback forward(stop, [running]() mutable { running.request_stop(); });
            const std::stop_token cancel = running.get_token();
            const Outcome cancelled{.error = BROKER_GATEWAY_CONNECT_CANCELLED};
            const std::lock_guard hold(*lock);
            // A request under way runs to its end, so that the gateway never has two opens of
            // this client at once; a newer connect stops this one between its steps.
            for (int attempt = 1; attempt <= 2; ++attempt) {
                if (cancel.stop_requested())
                    return cancelled;
                BrokerGatewayOpenSessionResult opened;
                if (attempt == 1)
                    opened = resume_broker_gateway_session_from_record(*road, record, url, request,
                                                                       10, stop);
                if (!opened.ok)
                    opened = road->open_session(url, request, stop);
                if (!opened.ok)
                    return Outcome{.error = broker_gateway_open_session_error(opened)};
                if (cancel.stop_requested())
                    return cancelled;
                const Result<QString> key = road->connect_sockets(
                    connect_request_for(opened, request.symbol, SOCKET_TIMEOUT, READY_WAIT));
                if (key)
                    return Outcome{.ok = true, .session = *key};
                if (attempt == 2 || !broker_gateway_error_needs_reconnect(key.error().message))
                    return Outcome{.error = key.error().message};
            }
            return cancelled;
        },
        [this, attempt](Result<Outcome> outcome) {
            _on_proxy_connect_finished(
                attempt, outcome ? *outcome : Outcome{.error = outcome.error().message});
        });
    if (!started)
        _on_proxy_connect_finished(attempt, {.error = "no thread for the broker gateway connect"});
}

void BrokerSessionController::_connect_relay(const Json& account, Attempt attempt) {
    const QString relay_url = first_text(
        account, {"http_proxy_url", "trade_socket_url", "desktop_socket_url", "relay_url"});
    const RelayTarget target = relay_target_of(account);
    RelayLogin login{.host = target.host,
                     .port = target.port,
                     .login = first_text(account, {"login", "account_number"}),
                     .password = _parts.relay_password,
                     .server = first_text(account, {"server_name", "broker_server_name"}),
                     .token = first_text(account, {"connection_token", "socket_token", "auth_token",
                                                   "proxy_token"})};
    if (!relay_url.isEmpty()) {
        login.host = relay_url;
        login.port = GATEWAY_PORT;
        login.token = _parts.desktop_token ? _parts.desktop_token() : QString();
    }
    attempt.host = login.host;
    attempt.port = login.port;
    if (login.host.isEmpty()) {
        _title(attempt, "Remote account is not ready");
        _parts.status.show("Selected remote account is not ready yet. Open Remote Accounts on the "
                           "website, then refresh from site.",
                           StatusKind::Error, NOT_READY_NOTICE);
        _runtime(attempt.account_id, "not_ready", "unknown", "Remote account is not ready yet.");
        return;
    }
    if (login.token.isEmpty()) {
        _title(attempt, "Remote account access is not ready");
        _runtime(attempt.account_id, "not_ready", "unknown", "Remote account access is not ready.");
        return;
    }
    if (login.login.isEmpty() || login.server.isEmpty()) {
        _title(attempt, "Remote account metadata is incomplete");
        _runtime(attempt.account_id, "not_ready", "unknown",
                 "Remote account metadata is incomplete.");
        return;
    }
    _title(attempt, "Connecting...");
    _in_flight_account_id = attempt.account_id;
    _running = std::stop_source();
    _parts.workers.run(
        this,
        [client = _parts.client, login](std::stop_token stop) -> Result<Outcome> {
            const auto session = client.stoppable_by(std::move(stop)).mt5_connect(login);
            if (!session)
                return Outcome{.error = session.error().message};
            return Outcome{.ok = true, .session = *session};
        },
        [this, attempt](Result<Outcome> outcome) {
            _on_proxy_connect_finished(
                attempt, outcome ? *outcome : Outcome{.error = outcome.error().message});
        });
}

bool BrokerSessionController::_still_wanted(const Attempt& attempt) const {
    if (attempt.generation != _generation)
        return false;
    const SelectedTradeAccount& selected = _parts.selection.selection();
    const bool right_kind =
        attempt.gateway ? selected.is_broker() || selected.is_remote() : selected.is_remote();
    return right_kind && _parts.selection.local_account_id() == attempt.account_id;
}

void BrokerSessionController::_on_proxy_connect_finished(const Attempt& attempt, Outcome outcome) {
    if (!_still_wanted(attempt)) {
        // A newer connect or another selection took over; what this one opened is nobody's.
        if (outcome.ok && is_broker_gateway_session(outcome.session))
            _parts.road->close_session(outcome.session);
        if (attempt.generation == _generation)
            _in_flight_account_id = 0;
        return;
    }
    _in_flight_account_id = 0;
    _in_flight_gateway = false;
    if (outcome.ok)
        _finish_success(attempt, outcome.session);
    else
        _finish_failure(attempt, outcome.error);
}

void BrokerSessionController::_finish_success(const Attempt& attempt, const QString& session) {
    const TradeConnectionContext current = _parts.selection.connection();
    if (is_broker_gateway_session(current.session) && current.session != session)
        _parts.road->close_session(current.session);
    _parts.selection.set_connection({.host = attempt.host,
                                     .port = attempt.port,
                                     .session = session.trimmed(),
                                     .account_id = attempt.account_id});
    _runtime(attempt.account_id, "connected", "connected", CONNECTED_MESSAGE);
    _indicators(ServerStatus::Connected, ServerStatus::Connected);
    _parts.monitor_errors.reset();
    reset_broker_gateway_reconnect_state();
    _parts.refusals.reset(attempt.account_id);
    _parts.state.queue_state("mt5_proxy_host", attempt.host);
    _parts.state.queue_state("mt5_proxy_port", QString::number(attempt.port));
    _parts.state.queue_state("mt5_proxy_session", session.contains("::") ? QString() : session);

    if (!attempt.gateway || !is_broker_gateway_session(session)) {
        clear_broker_gateway_monitor_panels();
        _title(attempt, "Connected");
        Q_EMIT _parts.selection.monitor_start_requested();
        Q_EMIT _parts.selection.trade_history_refresh_requested();
        Q_EMIT connect_finished(true);
        return;
    }
    if (const auto metadata = _parts.road->reconnect_metadata(session))
        remember_broker_gateway_reconnect_state(_parts.state, _parts.clock, attempt.account_id,
                                                *metadata);
    // The broker is asked on a worker: commands never wait on this thread.
    _in_flight_account_id = attempt.account_id;
    _in_flight_gateway = true;
    const bool asked = _parts.workers.run_elsewhere(
        this,
        [&time = _parts.broker_time, key = _parts.selection.monitor_account_key()](
            std::stop_token) -> Result<Json> { return time.ensure_required(key, true); },
        [this, attempt](Result<Json> context) { _finish_broker_time(attempt, context); });
    if (!asked)
        _finish_broker_time(attempt, fail(BROKER_TIME_REQUEST_FAILED_ERROR));
}

void BrokerSessionController::_finish_broker_time(const Attempt& attempt,
                                                  const Result<Json>& context) {
    if (!_still_wanted(attempt))
        return;
    _in_flight_account_id = 0;
    _in_flight_gateway = false;
    if (!context) {
        const QString message = context.error().message.trimmed().isEmpty()
                                    ? BROKER_TIME_REQUIRED_ERROR
                                    : context.error().message;
        GatewayStripStatus shown =
            broker_gateway_current_status(_parts.selection.connection().session);
        if (broker_time_error_is_transient(Json(message))) {
            if (shown.session_note.isEmpty())
                shown.session_note = "Syncing broker time";
            shown.session_danger = false;
            shown.error_message.clear();
            set_broker_gateway_monitor_panels(shown);
        } else {
            // The session stays, but nothing trades on it until the broker's clock is known.
            _runtime(attempt.account_id, "connected", "disconnected", message);
            _indicators(ServerStatus::Connected, ServerStatus::Disconnected);
            shown.session_danger = true;
            shown.error_message = message;
            set_broker_gateway_monitor_panels(shown);
            _parts.status.show(message, StatusKind::Error, BROKER_TIME_NOTICE);
            _title(attempt, "Broker time required");
            Q_EMIT live_trades_error(message);
            return;
        }
    }
    _finish_gateway_success(attempt);
}

void BrokerSessionController::_finish_gateway_success(const Attempt& attempt) {
    const TradeSessionId session = _parts.selection.connection().session;
    const GatewayStripStatus status = broker_gateway_current_status(session);
    if (!_parts.road->trade_ready(session)) {
        set_broker_gateway_monitor_panels(status);
        _title(attempt, "Warming up...");
        _runtime(attempt.account_id, "connected", "connected", WARMING_UP_MESSAGE);
        _finish_broker_gateway_ready_after_connect(attempt,
                                                   _parts.clock.monotonic() + READY_CHECK_LIMIT);
        return;
    }
    set_broker_gateway_monitor_panels(status);
    _title(attempt, "Connected");
    Q_EMIT _parts.selection.monitor_start_requested();
    Q_EMIT _parts.selection.trade_history_refresh_requested();
    Q_EMIT connect_finished(true);
}

void BrokerSessionController::_finish_broker_gateway_ready_after_connect(const Attempt& attempt,
                                                                         Millis deadline) {
    _parts.scheduler.after(READY_CHECK_INTERVAL, this, [this, attempt, deadline] {
        const TradeConnectionContext connection = _parts.selection.connection();
        if (attempt.account_id > 0 && connection.account_id > 0 &&
            connection.account_id != attempt.account_id)
            return;
        if (!is_broker_gateway_session(connection.session))
            return;
        set_broker_gateway_monitor_panels(broker_gateway_current_status(connection.session));
        if (_parts.road->trade_ready(connection.session)) {
            reset_broker_gateway_reconnect_state();
            _runtime(attempt.account_id > 0 ? attempt.account_id : connection.account_id,
                     "connected", "connected", CONNECTED_MESSAGE);
            _indicators(ServerStatus::Connected, ServerStatus::Connected);
            _title(attempt, "Connected");
            Q_EMIT _parts.selection.monitor_start_requested();
            return;
        }
        if (deadline > 0ms && _parts.clock.monotonic() < deadline) {
            _finish_broker_gateway_ready_after_connect(attempt, deadline);
            return;
        }
        // Past the limit the polls carry the session, and show when it is ready.
        Q_EMIT _parts.selection.monitor_start_requested();
    });
}

void BrokerSessionController::_finish_failure(const Attempt& attempt, const QString& error) {
    TradeConnectionContext cleared = _parts.selection.connection();
    cleared.session.clear();
    cleared.account_id = 0;
    _parts.selection.set_connection(cleared);

    const auto refused_like = [&](const QString& user_text) {
        _runtime(attempt.account_id, "connected", "disconnected", user_text);
        _title(attempt, "Broker account check required");
        _parts.status.show(user_text, StatusKind::Error, REFUSAL_NOTICE);
        Q_EMIT _parts.selection.monitor_stop_requested(true);
        _indicators(ServerStatus::Connected, ServerStatus::Disconnected);
    };
    if (error == BROKER_GATEWAY_PASSWORD_UNREADABLE) {
        refused_like(error);
        return;
    }
    if (broker_gateway_error_is_credentials_required(error) ||
        broker_gateway_error_is_auth_rejected(error)) {
        const QString user_text = broker_gateway_user_auth_reject_message(error);
        _parts.refusals.record_auth_rejected(attempt.account_id, error);
        refused_like(user_text);
        return;
    }
    if (is_broker_gateway_host(attempt.host) ||
        error.contains("broker gateway", Qt::CaseInsensitive)) {
        const bool fresh = broker_gateway_error_needs_reconnect(error);
        const QString user_text = fresh ? SUPERSEDED_TEXT : INTERRUPTED_TEXT;
        _runtime(attempt.account_id, "connected", "disconnected", user_text);
        _title(attempt, "Broker gateway reconnect required");
        _parts.status.show(user_text, StatusKind::Error, REFUSAL_NOTICE);
        Q_EMIT _parts.selection.monitor_stop_requested(true);
        _indicators(ServerStatus::Connected, ServerStatus::Disconnected);
        if (fresh)
            _parts.monitor_errors.schedule_trade_proxy_reconnect(FRESH_SESSION_RECONNECT);
        return;
    }
    const RemoteConnectFailure failure = classify_remote_connect_error(error.toLower());
    const QString text = failure.message + " Support code: " + failure.support_code;
    _runtime(attempt.account_id, failure.container_status, failure.mt5_status, text);
    _title(attempt, failure.message + " (" + failure.support_code + ")");
    _parts.status.show(text, StatusKind::Error, REFUSAL_NOTICE);
    Q_EMIT _parts.selection.monitor_stop_requested(true);
    const bool container_only =
        failure.container_status == "connected" && failure.mt5_status != "connected";
    _indicators(container_only ? ServerStatus::Connected : ServerStatus::Disconnected,
                ServerStatus::Disconnected);
    if (failure.container_status == "disconnected" ||
        trade_monitor_error_kind(error) == TradeMonitorErrorKind::Proxy)
        _parts.monitor_errors.schedule_trade_proxy_reconnect(TradeMonitorErrors::RECONNECT_DELAY);
    Q_EMIT connect_finished(false);
}

void BrokerSessionController::close_broker_gateway_socket(const TradeSessionId& session) {
    if (is_broker_gateway_session(session))
        _parts.road->close_session(session);
}

void BrokerSessionController::_drop_current_session() {
    const TradeConnectionContext current = _parts.selection.connection();
    if (is_broker_gateway_session(current.session))
        _parts.road->close_session(current.session);
    _parts.selection.set_connection({});
    _parts.state.queue_state("mt5_proxy_session", QString());
}

void BrokerSessionController::_title(const Attempt& attempt, const QString& state) {
    _parts.selection.set_window_title(attempt.label + " -> " + state);
}

bool BrokerSessionController::_title_is(const QString& state) const {
    return _parts.selection.window_title() == _label + " -> " + state;
}

bool BrokerSessionController::_title_is_recoverys() const {
    return !_recovery_state.isEmpty() && _label_generation == _generation &&
           _title_is(_recovery_state);
}

void BrokerSessionController::_recovery_title(const QString& state) {
    _recovery_state = state;
    _title({.label = _label}, state);
}

// Once the session of the selected account is lost, the title stops claiming it: recovery opens
// another. Only a title that tells of a connected session, or one that recovery wrote, is taken
// over; one that tells of a refusal or a failure of the connect keeps its text.
void BrokerSessionController::_title_session_lost(std::int64_t account_id) {
    if (!session_result_wanted(static_cast<std::int64_t>(_label_generation), account_id))
        return;
    if (_title_is_recoverys() || _title_is("Connected") || _title_is("Warming up..."))
        _recovery_title("Opening broker session...");
}

// The session that recovery worked on is in use again: ready to trade, or still warming up.
void BrokerSessionController::_title_session_back() {
    if (_recovery_state.isEmpty())
        return;
    if (!_title_is_recoverys()) {
        _recovery_state.clear();
        return;
    }
    const TradeSessionId session = _parts.selection.connection().session;
    if (!is_broker_gateway_session(session) || !_parts.road->socket_connected(session))
        return;
    if (!_parts.road->trade_ready(session)) {
        _recovery_title("Warming up...");
        return;
    }
    _title({.label = _label}, "Connected");
    _recovery_state.clear();
}

void BrokerSessionController::_runtime(std::int64_t account_id, const QString& container,
                                       const QString& mt5, const QString& message) {
    _parts.selection.update_remote_account_runtime_status(account_id, container, mt5, message);
}

void BrokerSessionController::_indicators(ServerStatus proxy, ServerStatus meta_trader) {
    _parts.selection.set_trade_connection_states(proxy, meta_trader);
}

} // namespace morvane
