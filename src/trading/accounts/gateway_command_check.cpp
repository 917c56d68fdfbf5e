/*
 * Decides which session may carry a broker account's command, and brings one up when none fits.
 * The check first tries the window's session, then the command's own, and tests login and broker
 * time before it hands one back. The reconnect looks once more for a usable session, resumes or
 * opens one, connects its sockets and offers the connection to the window. Both reach the window
 * through _on_gui, so they need a bound host and a GUI thread that handles posted calls.
 * CheckedGateway routes its two connection calls here once a check is set.
 */
#include "trading/accounts/gateway_command_check.h"

#include "base/core/clock.h"
#include "data/storage/linked_account_repository.h"
#include "data/storage/state_repository.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_error_texts.h"
#include "trading/desktop_api/gateway_sessions.h"

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <thread>

namespace morvane {
namespace {

constexpr int GATEWAY_PORT = 443;

// Compared as substrings with lowercased text, so an entry with a capital letter would never
// match.
const QStringList ACCOUNT_SCOPE_WORDS{"metamanager_account_not_found", "meta manager account",
                                      "metamanager account",
                                      "trade_command_rejected_scope_mismatch", "scope_mismatch"};
// A resume answered with one of these leaves the stored record useless.
const QStringList RECORD_GONE_CODES{"SESSION_NOT_FOUND", "SESSION_NOT_ACTIVE",
                                    "SESSION_EPOCH_MISMATCH", "SESSION_DEVICE_MISMATCH",
                                    "SESSION_RECONNECT_TOKEN_INVALID"};

// Fills the gaps of a connection: a blank host becomes BROKER_GATEWAY_HOST and port 0 becomes 443,
// while port 8443 stays. The account id is passed apart, so the caller decides which account the
// result names.
TradeConnectionContext gateway_connection(const TradeConnectionContext& of,
                                          std::int64_t account_id) {
    return {.host = of.host.trimmed().isEmpty() ? BROKER_GATEWAY_HOST : of.host,
            .port = of.port > 0 ? of.port : GATEWAY_PORT,
            .session = of.session.trimmed(),
            .account_id = account_id};
}

} // namespace

bool broker_gateway_error_is_account_scope(const QString& text) {
    const QString lower = text.toLower();
    for (const QString& word : ACCOUNT_SCOPE_WORDS)
        if (lower.contains(word))
            return true;
    return false;
}

// The lock changes context and host as a pair, so a worker about to post never sees one without
// the other.
void GatewayCommandCheck::bind(QObject* gui_context, GatewayCommandHost* host) {
    const std::lock_guard lock(_link->mutex);
    _link->context = gui_context;
    _link->host = host;
}

bool GatewayCommandCheck::_on_gui_thread() const {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Gives none both for a missing host and for an answer that did not come, so callers cannot tell
// the two apart.
template <class T>
std::optional<T> GatewayCommandCheck::_on_gui(std::function<T(GatewayCommandHost&)> call,
                                              const std::stop_token& stop) {
    // A call posted from the GUI thread to itself could not run while this function waits for it,
    // so it runs directly. The mutex is held meanwhile and is not recursive: such a call must not
    // come back to bind or _on_gui.
    if (_on_gui_thread()) {
        const std::lock_guard lock(_link->mutex);
        if (!_link->host)
            return std::nullopt;
        return call(*_link->host);
    }
    // Shared, because the posted call may run after this wait has ended and still needs a promise
    // to set.
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> future = answer->get_future();
    {
        // Held across the post, so that bind cannot take the context away between the test and
        // invokeMethod.
        const std::lock_guard lock(_link->mutex);
        if (!_link->context || !_link->host)
            return std::nullopt;
        QMetaObject::invokeMethod(
            _link->context.data(),
            [link = _link, answer, call = std::move(call)] {
                // Looked up again when the call runs, since the host may have been unbound while
                // the call was queued. The lock is released before the call; bind runs on this
                // same thread and so cannot come in between.
                GatewayCommandHost* host = nullptr;
                {
                    const std::lock_guard lock(link->mutex);
                    host = link->host;
                }
                // Without a host no value is set. The waiting worker holds the promise too, so the
                // future does not break; the wait just runs to its deadline and gives none.
                if (host)
                    answer->set_value(call(*host));
            },
            Qt::QueuedConnection);
    }
    const Millis deadline = _parts.clock.monotonic() + GUI_WAIT;
    // Waits in steps of 50 ms, so that a stop request is noticed within about one step instead of
    // after the full 5000 ms.
    while (future.wait_for(ATTEMPT_LOOK) != std::future_status::ready) {
        if (stop.stop_requested() || _parts.clock.monotonic() > deadline)
            return std::nullopt;
    }
    return future.get();
}

bool GatewayCommandCheck::_connected_gateway(const TradeSessionId& session) const {
    return is_broker_gateway_session(session) && _parts.road->socket_connected(session);
}

// Says no only on proof of another account; whatever is unknown counts as a match. With a cached
// login of 5012, a session that reports 5012 or nothing passes, and one that reports 5013 fails.
bool GatewayCommandCheck::broker_gateway_session_matches_account(const TradeSessionId& session,
                                                                 std::int64_t account_id,
                                                                 const GatewayCommandView& view) {
    if (!is_broker_gateway_session(session))
        return false;
    const std::int64_t id = account_id > 0 ? account_id : view.selected_account_id;
    if (id <= 0)
        return true;
    // For the window's own session the stored account id can settle the matter before logins are
    // compared: a stored 7 against an asked 9 is a mismatch. A stored 0 says nothing, and the
    // login decides.
    if (session.trimmed() == view.current.session.trimmed() && view.current.account_id > 0 &&
        view.current.account_id != id)
        return false;
    // A failed read and a missing entry both become an empty object, which names no login and
    // therefore passes below.
    const auto cached = _parts.accounts.get_broker_account_cache(id);
    const Json account = cached && cached->has_value() ? **cached : Json::object();
    const QString expected = first_text(account, {"login", "account_number", "account_no"});
    if (expected.isEmpty())
        return true;
    const QString actual = _parts.session_login ? _parts.session_login(session).trimmed()
                                                : _parts.road->session_trading_account(session);
    return actual.isEmpty() || actual == expected;
}

// Closes the session in any case, but clears the window's connection only while it names that
// session or none. If A is closed while the window already holds B, then B and the stored session
// stay as they are.
void GatewayCommandCheck::_discard_broker_gateway_session_if_current(const TradeSessionId& session,
                                                                     const std::stop_token& stop) {
    if (session.trimmed().isEmpty())
        return;
    _parts.road->close_session(session);
    // Copied for the posted call, which must not rely on the caller's reference still being valid
    // when it runs.
    const QString closed = session.trimmed();
    (void)_on_gui<bool>(
        [closed, &state = _parts.state](GatewayCommandHost& host) {
            const QString current = host.view().current.session.trimmed();
            if (!current.isEmpty() && current != closed)
                return false;
            host.clear_connection();
            // Queued: this runs on the GUI thread, which must not wait for another writer.
            state.queue_state("mt5_proxy_session", QString());
            return true;
        },
        stop);
}

// The caller must send its command over the returned connection, which need not be the one it
// gave.
Result<TradeConnectionContext> GatewayCommandCheck::ensure_broker_gateway_socket_connected(
    const TradeConnectionContext& given, const QString& broker_symbol, StatusUpdates updates,
    const std::stop_token& stop) {
    const auto view =
        _on_gui<GatewayCommandView>([](GatewayCommandHost& host) { return host.view(); }, stop);
    if (!view)
        return fail(BROKER_GATEWAY_CONNECTING);
    // Stands before the thread test, so that commands of other accounts pass unchanged even on the
    // GUI thread.
    if (!view->broker_selected)
        return given;
    // A command never waits on the GUI thread.
    if (_on_gui_thread())
        return fail(BROKER_GATEWAY_CONNECTING);
    const std::int64_t account_id = view->selected_account_id;
    // A command issued for an account that the trader has left since travels over no session.
    if (given.account_id > 0 && given.account_id != account_id)
        return fail(BROKER_GATEWAY_RECONNECT_SUPERSEDED);

    std::optional<TradeConnectionContext> candidate;
    // The window's session comes first, since it may have been renewed after the command was
    // issued. The command's own session is only the second choice.
    if (_connected_gateway(view->current.session))
        candidate = gateway_connection(view->current, view->current.account_id);
    else if (_connected_gateway(given.session))
        candidate = gateway_connection(given, given.account_id);
    if (!candidate)
        return reconnect_broker_gateway_blocking(account_id, broker_symbol, updates, stop);
    // The mismatched session is closed and dropped from the window first, so the reconnect does
    // not start from it.
    if (!broker_gateway_session_matches_account(candidate->session, account_id, *view)) {
        _discard_broker_gateway_session_if_current(candidate->session, stop);
        return reconnect_broker_gateway_blocking(account_id, broker_symbol, updates, stop);
    }
    const Result<Json> context = _parts.broker_time.ensure_required(view->monitor_key, true);
    if (!context) {
        const QString error = context.error().message;
        // This catches a wrong account that the login comparison let through for want of a known
        // login.
        if (broker_gateway_error_is_account_scope(error)) {
            _discard_broker_gateway_session_if_current(candidate->session, stop);
            return reconnect_broker_gateway_blocking(account_id, broker_symbol, updates, stop);
        }
        // A passing lack of the broker's clock does not hold the command back; a lasting one fails
        // it below.
        if (broker_time_error_is_transient(Json(error)))
            return *candidate;
        return fail(error.trimmed().isEmpty() ? BROKER_TIME_REQUIRED_ERROR : error);
    }
    // A connection that names no account takes the selected one: id 0 with account 7 selected goes
    // out as 7.
    if (candidate->account_id <= 0)
        candidate->account_id = account_id;
    return *candidate;
}

// Refuses the GUI thread before anything else, because the work behind it sleeps, takes the
// reconnect lock and waits for the gateway.
Result<TradeConnectionContext> GatewayCommandCheck::reconnect_broker_gateway_blocking(
    std::int64_t account_id, const QString& broker_symbol, StatusUpdates updates,
    const std::stop_token& stop) {
    if (_on_gui_thread())
        return fail(BROKER_GATEWAY_CONNECTING);
    return _blocking(account_id, broker_symbol, updates == StatusUpdates::On, stop);
}

// Failures before the adoption step leave the window's connection as it was. From that step on, a
// failure can also mean that the new session was taken but the broker's clock is lacking.
Result<TradeConnectionContext> GatewayCommandCheck::_blocking(std::int64_t account_id,
                                                              const QString& symbol, bool update_ui,
                                                              const std::stop_token& stop) {
    // Each view is a snapshot that ages while this worker waits, so it is read again after the
    // sleep and after the lock.
    const auto read_view = [&] {
        return _on_gui<GatewayCommandView>([](GatewayCommandHost& host) { return host.view(); },
                                           stop);
    };
    auto view = read_view();
    if (!view)
        return fail(BROKER_GATEWAY_CONNECTING);
    if (account_id <= 0)
        account_id = view->selected_account_id;
    if (account_id <= 0)
        return fail(BROKER_ACCOUNT_ID_MISSING);
    // An account with a recorded refusal stops here, before a session is resumed or opened, and
    // gets the last refusal's text.
    if (_parts.refusals.reconnect_blocked(account_id))
        return fail(broker_gateway_user_auth_reject_message(_parts.refusals.state().last_error));

    // The window's session is taken as it stands only when it may carry this account's commands:
    // a connect that lands meanwhile may be that of another account the trader chose.
    const auto usable =
        [&](const GatewayCommandView& seen) -> std::optional<TradeConnectionContext> {
        if (!_connected_gateway(seen.current.session) ||
            !broker_gateway_session_matches_account(seen.current.session, account_id, seen))
            return std::nullopt;
        return gateway_connection(seen.current, seen.current.account_id);
    };

    // A connect or recovery under way may bring the session itself.
    const Millis wait_until = _parts.clock.monotonic() + ATTEMPT_WAIT;
    // Looks at most 160 times (8000 ms in steps of 50 ms) and takes a usable session at once, even
    // if the attempt still counts as running.
    while (view->attempt_in_flight) {
        if (const auto current = usable(*view))
            return *current;
        if (_parts.clock.monotonic() >= wait_until || stop.stop_requested())
            break;
        std::this_thread::sleep_for(ATTEMPT_LOOK);
        view = read_view();
        if (!view)
            return fail(BROKER_GATEWAY_CONNECTING);
    }
    // The other attempt outlasted the wait or the command was cancelled; no second attempt is
    // started beside it.
    if (view->attempt_in_flight)
        return fail(BROKER_GATEWAY_CONNECTING);

    // Held until the function returns, so a second worker that waited here finds the first one's
    // session at the next look and opens none. The GUI thread must not block on this lock, as the
    // posted calls below would then go unanswered.
    const std::lock_guard hold(*_parts.reconnect_lock);
    view = read_view();
    if (!view)
        return fail(BROKER_GATEWAY_CONNECTING);
    // Remembered so that the replaced session can be closed once the window holds the new one.
    const TradeConnectionContext previous = view->current;
    if (const auto current = usable(*view))
        return *current;
    // A session opened now could not be taken: the trader chose another account.
    if (!view->broker_selected || view->selected_account_id != account_id)
        return fail(BROKER_GATEWAY_RECONNECT_SUPERSEDED);
    // A probe of the session's status may bring its sockets back.
    if (is_broker_gateway_session(previous.session) && !_connected_gateway(previous.session) &&
        _parts.probe_active && _parts.probe_active(previous.session, PROBE_TIMEOUT))
        if (const auto current = usable(*view))
            return *current;

    const auto cached = _parts.accounts.get_broker_account_cache(account_id);
    if (!cached || !cached->has_value())
        return fail(BROKER_ACCOUNT_METADATA_MISSING);
    const Json& account = **cached;
    const QString symbol_asked = symbol.trimmed().toUpper();
    // The account is read as the connect reads it, on the GUI thread; without a window that
    // reads it, here.
    std::optional<GatewayAccountInputs> read =
        _on_gui<std::optional<GatewayAccountInputs>>(
            [account, symbol_asked](GatewayCommandHost& host) {
                return host.account_inputs(account, symbol_asked);
            },
            stop)
            .value_or(std::nullopt);
    // An unanswered post and a host that leaves the reading to the check both end in the fallback.
    // There an empty symbol gives way to the window's stream symbol: nothing asked with EURUSD
    // streaming opens for EURUSD.
    GatewayAccountInputs inputs =
        read ? std::move(*read)
             : GatewayAccountInputs::of_account(
                   account, symbol_asked.isEmpty() ? view->stream_symbol : symbol_asked,
                   _parts.desktop_token ? _parts.desktop_token() : QString(),
                   _parts.client_instance_id ? _parts.client_instance_id() : QString());
    inputs.request.timeout_s = OPEN_TIMEOUT_S;
    const SessionOpenRequest& request = inputs.request;
    // Inputs that cannot work are caught before the gateway is asked, and apart from an unreadable
    // password they are recorded like a refusal by the gateway.
    if (const QString problem = inputs.error(); !problem.isEmpty()) {
        // A store that cannot turn the password back is no refusal of the gateway.
        if (problem == BROKER_GATEWAY_PASSWORD_UNREADABLE)
            return fail(problem);
        _parts.refusals.record_auth_rejected(account_id, problem);
        return fail(broker_gateway_user_auth_reject_message(problem));
    }
    const QString open_url = inputs.session_open_url;

    // Resume the stored session; the record goes only when the gateway no longer knows it.
    BrokerGatewayOpenSessionResult opened;
    const Json record = load_broker_gateway_reconnect_state(_parts.state, account_id);
    const QString record_login = first_text(record, {"trading_account"});
    const QString token = as_text(field(record, "reconnect_token"));
    // A record needs a token and a login that is missing or equal to the requested one. A record
    // of 5012 is passed over when 5013 is requested, and a full open follows.
    if (!record.empty() && !token.isEmpty() &&
        (record_login.isEmpty() || record_login == request.trading_account)) {
        opened = _parts.road->resume_session(
            first_text(record, {"reconnect_url"}),
            {.session_id = first_text(record, {"session_id"}),
             .session_epoch = first_text(record, {"session_epoch"}),
             .client_instance_id = request.client_instance_id.isEmpty()
                                       ? first_text(record, {"client_instance_id"})
                                       : request.client_instance_id,
             .reconnect_token = token,
             .session_open_url = open_url,
             .timeout_s = RESUME_TIMEOUT_S,
             .expected_broker_slug = request.broker_slug,
             .expected_trading_account = request.trading_account},
            stop);
        // Other failures keep the record for a later attempt. The code is trimmed and uppercased
        // first, so " session_not_found" matches too.
        if (!opened.ok && RECORD_GONE_CODES.contains(opened.reason_code.trimmed().toUpper()))
            clear_broker_gateway_reconnect_state(_parts.state, account_id);
    }
    // Reached after a failed resume and also when none was tried; the latter counts on a fresh
    // result not being ok.
    if (!opened.ok) {
        opened = _parts.road->open_session(open_url, request, stop);
        if (!opened.ok) {
            const QString error = broker_gateway_open_session_error(opened);
            // Only refused or missing credentials are recorded against the account. Other errors
            // just fail this command, and the next one may try again.
            if (broker_gateway_error_is_auth_rejected(error) ||
                broker_gateway_error_is_credentials_required(error)) {
                _parts.refusals.record_auth_rejected(account_id, error);
                return fail(broker_gateway_user_auth_reject_message(error));
            }
            return fail(error);
        }
    }
    const Result<QString> key = _parts.road->connect_sockets(
        connect_request_for(opened, request.symbol, SOCKET_TIMEOUT, READY_WAIT));
    // A blank key counts as a failure as well, since it could not name a session.
    if (!key || key->trimmed().isEmpty())
        return fail(!key && !key.error().message.trimmed().isEmpty()
                        ? key.error().message
                        : BROKER_GATEWAY_SOCKET_RECONNECT_FAILED);
    const TradeConnectionContext next{.host = BROKER_GATEWAY_HOST,
                                      .port = GATEWAY_PORT,
                                      .session = key->trimmed(),
                                      .account_id = account_id};

    // The connection changes on the GUI thread, and only while nothing newer took over.
    const auto adopted = _on_gui<bool>(
        [next, generation = view->generation](GatewayCommandHost& host) {
            // The generation is the one read under the lock. If it was 4 and the sessions now
            // report 5, the host declines.
            return host.adopt_connection(next, generation);
        },
        stop);
    // No answer counts as a refusal, and the session just opened is closed rather than left
    // without an owner.
    if (!adopted || !*adopted) {
        _parts.road->close_session(next.session);
        return fail(BROKER_GATEWAY_RECONNECT_SUPERSEDED);
    }
    // Closed only after the new session is taken. When both keys are equal, closing the old one
    // would end the session now in use.
    if (is_broker_gateway_session(previous.session) && previous.session != next.session)
        _parts.road->close_session(previous.session);
    // Refusals and stored values change only after the adoption. A key with "::" in it is stored
    // as an empty session, while host and port are stored as usual.
    _parts.refusals.reset(account_id);
    (void)_parts.state.set_state("mt5_proxy_host", next.host);
    (void)_parts.state.set_state("mt5_proxy_port", QString::number(next.port));
    (void)_parts.state.set_state("mt5_proxy_session",
                                 next.session.contains("::") ? QString() : next.session);
    if (const auto metadata = _parts.road->reconnect_metadata(next.session))
        remember_broker_gateway_reconnect_state(_parts.state, _parts.clock, account_id, *metadata);

    GatewayReconnected shown{
        .account_id = account_id, .session = next.session, .update_ui = update_ui};
    const Result<Json> context = _parts.broker_time.ensure_required(view->monitor_key, true);
    if (!context) {
        // The window tells success by an empty error text, so a blank message is replaced.
        const QString message = context.error().message.trimmed().isEmpty()
                                    ? BROKER_TIME_REQUIRED_ERROR
                                    : context.error().message;
        shown.broker_time_error = message;
        shown.broker_time_transient = broker_time_error_is_transient(Json(message));
    }
    (void)_on_gui<bool>(
        [shown](GatewayCommandHost& host) {
            host.show_reconnected(shown);
            // The value means nothing, but _on_gui passes a result on through a promise and cannot
            // take a call that returns void.
            return true;
        },
        stop);
    // The session stays in the window although this command fails, so a later command can find it
    // there and test the clock again.
    if (!shown.broker_time_error.isEmpty() && !shown.broker_time_transient)
        return fail(shown.broker_time_error);
    return next;
}

CheckedGateway::CheckedGateway(std::shared_ptr<BrokerGateway> inner) : _inner(std::move(inner)) {}

void CheckedGateway::set_check(std::shared_ptr<GatewayCommandCheck> check) {
    const std::lock_guard lock(_mutex);
    _check = std::move(check);
}

// Hands out its own reference, so the check outlives a set_check during a long call, and the mutex
// is not held while that call blocks.
std::shared_ptr<GatewayCommandCheck> CheckedGateway::_current_check() const {
    const std::lock_guard lock(_mutex);
    return _check;
}

TradeEngineResult<Json> CheckedGateway::proxy_call(const TradeSessionId& session,
                                                   const Json& request, Millis timeout,
                                                   const std::stop_token& stop) {
    return _inner->proxy_call(session, request, timeout, stop);
}

bool CheckedGateway::socket_connected(const TradeSessionId& session) const {
    return _inner->socket_connected(session);
}

// Until a check is set, or after it is set to null, the inner gateway answers instead.
Result<TradeConnectionContext>
CheckedGateway::ensure_socket_connected(const TradeConnectionContext& connection,
                                        const QString& symbol, StatusUpdates updates,
                                        const std::stop_token& stop) {
    if (const auto check = _current_check())
        return check->ensure_broker_gateway_socket_connected(connection, symbol, updates, stop);
    return _inner->ensure_socket_connected(connection, symbol, updates, stop);
}

Result<TradeConnectionContext> CheckedGateway::reconnect(std::int64_t account_id,
                                                         const QString& symbol,
                                                         StatusUpdates updates,
                                                         const std::stop_token& stop) {
    if (const auto check = _current_check())
        return check->reconnect_broker_gateway_blocking(account_id, symbol, updates, stop);
    return _inner->reconnect(account_id, symbol, updates, stop);
}

bool CheckedGateway::error_needs_reconnect(const Error& error) const {
    return _inner->error_needs_reconnect(error);
}

Result<> CheckedGateway::ensure_required_broker_time_context() {
    return _inner->ensure_required_broker_time_context();
}

bool CheckedGateway::broker_time_error_is_transient(const Error& error) const {
    return _inner->broker_time_error_is_transient(error);
}

std::vector<PositionRow>
CheckedGateway::enrich_time_fields(std::vector<PositionRow> positions,
                                   const MonitorAccountKey& account_key) const {
    return _inner->enrich_time_fields(std::move(positions), account_key);
}

} // namespace morvane
