#include "trading/desktop_api/gateway_sessions.h"

#include "base/core/text.h"
#include "trading/desktop_api/gateway_internals.h"
#include "trading/desktop_api/gateway_link.h"
#include "trading/desktop_api/wire_form.h"
#include "trading/model/trade_traces.h"

#include <QRandomGenerator>
#include <QUrl>

namespace morvane {
namespace {

const QString NOT_CONNECTED = "broker gateway socket is not connected";

QString random_hex(int digits) {
    QString text;
    while (text.size() < digits)
        text += QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
    return text.left(digits);
}

QString tail(const QString& text, int count) {
    return text.right(count);
}

// Without query and fragment: the tickets travel there.
QString without_query(const QString& url) {
    QUrl parsed(url);
    if (!parsed.isValid() || url.isEmpty())
        return url;
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString security_mismatch(const QString& label) {
    return "broker gateway security mismatch: " + label;
}

struct Expected {
    QString session_id;
    QString session_uuid;
    QString session_epoch;
    QString client_instance_id;
    QString broker_slug;
    QString trading_account;
};

QString validate_hello(const Json& hello, const QString& role, const Expected& expected) {
    const QString said_role = first_text(hello, {"connection_type", "role"}).toUpper();
    if (!said_role.isEmpty() && said_role != role)
        return security_mismatch("socket role");
    const struct {
        const char* label;
        const QString& value;
        JsonKeys keys;
    } checks[] = {
        {"session_id", expected.session_id, {"session_id"}},
        {"session_uuid", expected.session_uuid, {"session_uuid"}},
        {"session_epoch", expected.session_epoch, {"session_epoch", "epoch"}},
        {"client_instance_id", expected.client_instance_id, {"client_instance_id"}},
        {"broker_slug", expected.broker_slug, {"broker_slug"}},
        {"trading_account", expected.trading_account, {"trading_account", "account"}},
    };
    for (const auto& check : checks) {
        const QString want = check.value.trimmed();
        if (want.isEmpty())
            continue;
        if (payload_text(hello, check.keys) != want)
            return security_mismatch(check.label);
    }
    return {};
}

struct OpenedLine {
    Json hello;
};

Result<OpenedLine> open_line(GatewayLink& link, GatewayLine line, const GatewayUrls& urls,
                             const QString& url_text, Millis timeout) {
    const QString url = url_text.trimmed();
    if (url.isEmpty())
        return fail("socket URL is empty");
    auto pinned = urls.pinned_ca_file_for_url(url);
    if (!pinned)
        return fail(pinned.error().message);
    WebSocketRequest request{
        .url = QUrl(url), .connect_timeout = timeout, .pinned_ca_file = *pinned};
    auto hello_text = link.open(line, request, timeout);
    if (!hello_text) {
        link.close_line(line);
        return fail(text_or(hello_text.error().message, hello_text.error().reason_code()));
    }
    auto hello = read_wire_frame(*hello_text);
    if (!hello) {
        link.close_line(line);
        return fail(hello.error().message);
    }
    if (!hello->is_object() || field(*hello, "ok") != true) {
        link.close_line(line);
        return fail("socket did not confirm the connection");
    }
    return OpenedLine{std::move(*hello)};
}

} // namespace

QString gateway_session_key(const QString& id) {
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return BROKER_GATEWAY_SESSION_PREFIX + random_hex(32);
    if (trimmed.startsWith(BROKER_GATEWAY_SESSION_PREFIX))
        return trimmed;
    return BROKER_GATEWAY_SESSION_PREFIX + trimmed;
}

QString raw_gateway_session_id(const QString& session) {
    QString text = session.trimmed();
    if (text.startsWith(BROKER_GATEWAY_SESSION_PREFIX))
        text = text.mid(BROKER_GATEWAY_SESSION_PREFIX.size()).trimmed();
    return text;
}

GatewayConnectRequest connect_request_for(const BrokerGatewayOpenSessionResult& opened,
                                          const QString& symbol, Millis timeout,
                                          Millis wait_ready) {
    return {.socket_url = opened.socket_url,
            .timeout = timeout,
            .stream_url = opened.stream_url,
            .command_url = opened.command_url,
            .reconnect_url = opened.reconnect_url,
            .reconnect_token = opened.reconnect_token,
            .symbol = symbol,
            .expected_session_id = opened.session_id,
            .expected_session_uuid = opened.session_uuid,
            .expected_session_epoch = opened.session_epoch,
            .expected_client_instance_id = opened.client_instance_id,
            .expected_broker_slug = opened.broker_slug,
            .expected_trading_account = opened.trading_account,
            .wait_ready = wait_ready};
}

BrokerGatewaySocketBundle::BrokerGatewaySocketBundle(const Clock& clock_, GatewayIdentity identity_,
                                                     std::unique_ptr<GatewayLink> link_)
    : clock(clock_), identity(std::move(identity_)), link(std::move(link_)) {}

BrokerGatewaySocketBundle::~BrokerGatewaySocketBundle() {
    mark_stopped();
    if (link)
        link->stop();
}

GatewaySessions::GatewaySessions(const Clock& clock, GatewayUrls urls, GatewayTimings timings)
    : _clock(clock), _urls(std::move(urls)), _timings(timings) {}

GatewaySessions::~GatewaySessions() {
    shutdown();
}

void GatewaySessions::shutdown() {
    std::map<QString, BundlePtr> sessions;
    {
        const std::lock_guard lock(_lock);
        _shut_down = true;
        sessions.swap(_sessions);
    }
    for (auto& [key, bundle] : sessions)
        _close_bundle(*bundle);
    sessions.clear();
    for (;;) {
        std::vector<Job> jobs;
        {
            const std::lock_guard lock(_jobs_lock);
            jobs.swap(_jobs);
        }
        if (jobs.empty())
            break;
        for (Job& job : jobs)
            job.thread.join();
    }
}

void GatewaySessions::_post(std::function<void()> job) {
    _reap_jobs();
    const std::lock_guard lock(_jobs_lock);
    {
        const std::lock_guard registry(_lock);
        if (_shut_down)
            return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    _jobs.push_back({std::thread([job = std::move(job), done] {
                         job();
                         *done = true;
                     }),
                     done});
}

void GatewaySessions::_reap_jobs() {
    std::vector<Job> finished;
    {
        const std::lock_guard lock(_jobs_lock);
        for (auto it = _jobs.begin(); it != _jobs.end();) {
            if (*it->done) {
                finished.push_back(std::move(*it));
                it = _jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Job& job : finished)
        job.thread.join();
}

int GatewaySessions::running_threads() const {
    int running = GatewayLink::alive();
    const std::lock_guard lock(_jobs_lock);
    for (const Job& job : _jobs)
        running += *job.done ? 0 : 1;
    return running;
}

int GatewaySessions::registered_sessions() const {
    const std::lock_guard lock(_lock);
    return static_cast<int>(_sessions.size());
}

GatewaySessions::BundlePtr GatewaySessions::_bundle_for(const QString& session) const {
    const QString key = gateway_session_key(session.isEmpty() ? QString(" ") : session);
    const std::lock_guard lock(_lock);
    const auto found = _sessions.find(key);
    return found == _sessions.end() ? nullptr : found->second;
}

Result<QString>
GatewaySessions::connect_broker_gateway_socket(const GatewayConnectRequest& request) {
    {
        const std::lock_guard lock(_lock);
        if (_shut_down)
            return fail("broker gateway is shut down");
    }
    auto bundle = _connect_bundle(request);
    if (!bundle)
        return fail(bundle.error());
    _register(*bundle);
    if (request.wait_ready > 0ms) {
        const GatewayReadiness readiness = wait_bundle_trade_ready(**bundle, request.wait_ready);
        magic_trace_log("bgw_connect_ready_wait",
                        {{"session_tail", tail((*bundle)->identity.session_key, 16)},
                         {"ready", readiness.ready},
                         {"warmup_state", readiness.state},
                         {"warmup_missing", readiness.to_json()["missing"]},
                         {"warmup_elapsed_ms", readiness.elapsed_ms},
                         {"wait_ready_s", request.wait_ready.count() / 1000.0}});
    }
    return (*bundle)->identity.session_key;
}

Result<GatewaySessions::BundlePtr>
GatewaySessions::_connect_bundle(const GatewayConnectRequest& request) {
    if (request.command_url.trimmed().isEmpty() || request.stream_url.trimmed().isEmpty())
        return fail("broker gateway requires both command and stream socket URLs");
    const Millis timeout = request.timeout <= 0ms ? 20s : std::max(request.timeout, Millis(20));
    auto link = std::make_unique<GatewayLink>();
    auto command = open_line(*link, GatewayLine::Command, _urls, request.command_url, timeout);
    if (!command)
        return fail(text_or(command.error().message, "broker gateway command socket failed"));
    const Json& hello = command->hello;
    const Expected expected{request.expected_session_id,    request.expected_session_uuid,
                            request.expected_session_epoch, request.expected_client_instance_id,
                            request.expected_broker_slug,   request.expected_trading_account};
    if (const QString mismatch = validate_hello(hello, "COMMAND", expected); !mismatch.isEmpty()) {
        link->stop();
        return fail(mismatch);
    }
    GatewayIdentity identity{
        .session_key = gateway_session_key(payload_text(hello, {"session_id"})),
        .session_id = payload_text(hello, {"session_id"}),
        .session_uuid = payload_text(hello, {"session_uuid"}),
        .session_epoch = payload_text(hello, {"session_epoch", "epoch"}),
        .client_instance_id = payload_text(hello, {"client_instance_id"}),
        .reconnect_url = request.reconnect_url.trimmed(),
        .reconnect_token = request.reconnect_token.trimmed(),
        .socket_url = request.socket_url.trimmed(),
        .stream_url = request.stream_url.trimmed(),
        .command_url = request.command_url.trimmed(),
        .broker_slug = payload_text(hello, {"broker_slug"}),
        .trading_account = payload_text(hello, {"trading_account", "account"}),
    };
    auto bundle =
        std::make_shared<BrokerGatewaySocketBundle>(_clock, std::move(identity), std::move(link));
    {
        const std::lock_guard lock(_memory_lock);
        _last_error_status.erase(bundle->identity.session_key);
    }
    bundle->session_connected_at_ms = bundle->now_ms();
    bundle->session_connected_perf_ms = bundle->perf_ms();
    apply_broker_status_payload(*bundle, hello, GatewayLine::Command);
    _attach_handlers(bundle);
    bundle->link->start_keepalive(_timings.keepalive_interval);

    auto stream = open_line(*bundle->link, GatewayLine::Stream, _urls, request.stream_url, timeout);
    if (!stream) {
        const QString error =
            text_or(stream.error().message, "broker gateway stream socket failed");
        bundle->stream_last_error.set(error);
        _remember_error(*bundle);
        _close_bundle(*bundle);
        return fail(error);
    }
    const GatewayIdentity& id = bundle->identity;
    const Expected stream_expected{
        payload_text(hello, {"session_id"}),
        text_or(id.session_uuid, request.expected_session_uuid),
        text_or(id.session_epoch, request.expected_session_epoch),
        text_or(id.client_instance_id, request.expected_client_instance_id),
        text_or(id.broker_slug, request.expected_broker_slug),
        text_or(id.trading_account, request.expected_trading_account)};
    if (const QString mismatch = validate_hello(stream->hello, "STREAM", stream_expected);
        !mismatch.isEmpty()) {
        bundle->security_last_error.set(mismatch);
        bundle->stream_last_error.set(mismatch);
        _remember_error(*bundle);
        _close_bundle(*bundle);
        return fail(mismatch);
    }
    apply_broker_status_payload(*bundle, stream->hello, GatewayLine::Stream);
    const QString symbol = text_or(request.symbol.trimmed().toUpper(), "EURUSD");
    bundle->stream_symbol.set(symbol);
    send_stream_subscribe(*bundle, symbol);
    return bundle;
}

void GatewaySessions::_register(const BundlePtr& bundle) {
    BundlePtr replaced;
    {
        const std::lock_guard lock(_lock);
        if (_shut_down) {
            replaced = bundle;
        } else {
            BundlePtr& slot = _sessions[bundle->identity.session_key];
            replaced = std::exchange(slot, bundle);
        }
    }
    // Closed outside the lock, so that no thread waits on a link under it.
    if (replaced)
        _close_bundle(*replaced);
}

bool GatewaySessions::_take_over(const BundlePtr& old, const BundlePtr& next) {
    BundlePtr replaced;
    {
        const std::lock_guard lock(_lock);
        const auto found = _sessions.find(old->identity.session_key);
        if (_shut_down || found == _sessions.end() || found->second != old)
            return false;
        replaced = std::exchange(found->second, next);
    }
    _close_bundle(*replaced);
    return true;
}

void GatewaySessions::close_broker_gateway_socket(const QString& session) {
    BundlePtr bundle;
    {
        const std::lock_guard lock(_lock);
        const auto found = _sessions.find(gateway_session_key(session));
        if (found == _sessions.end())
            return;
        bundle = std::move(found->second);
        _sessions.erase(found);
    }
    _close_bundle(*bundle);
}

void GatewaySessions::_close_bundle(BrokerGatewaySocketBundle& bundle) {
    bundle.mark_stopped();
    fail_command_waiters(bundle, NOT_CONNECTED);
    if (!bundle.link->on_link_thread())
        bundle.link->stop();
}

void GatewaySessions::_remember_error(const BrokerGatewaySocketBundle& bundle,
                                      const QString& error) {
    const QString text = text_or(error.trimmed(), bundle.error_text());
    if (text.isEmpty())
        return;
    const std::lock_guard lock(_memory_lock);
    _last_error_status[bundle.identity.session_key] = remembered_gateway_status(bundle, text);
}

void GatewaySessions::_drop_bundle(const BundlePtr& bundle) {
    // A bundle that is closed already was replaced or dropped, and its error remembered then.
    if (bundle->stopped)
        return;
    _remember_error(*bundle);
    std::size_t waiting = 0;
    {
        const std::lock_guard lock(bundle->command_reader_lock);
        waiting = bundle->command_waiters.size();
    }
    magic_trace_log("bgw_socket_drop",
                    {{"session_tail", tail(bundle->identity.session_key, 16)},
                     {"error", bundle->error_text()},
                     {"stream_error", bundle->stream_last_error.get()},
                     {"command_error", bundle->command_last_error.get()},
                     {"session_error", bundle->session_last_error.get()},
                     {"session_status", bundle->session_status.get()},
                     {"broker_status", bundle->broker_status.get()},
                     {"stream_event_last_type", bundle->stream_event.last_type.get()},
                     {"command_waiters", waiting}});
    {
        const std::lock_guard lock(_lock);
        const auto found = _sessions.find(bundle->identity.session_key);
        if (found != _sessions.end() && found->second == bundle)
            _sessions.erase(found);
    }
    _close_bundle(*bundle);
}

void GatewaySessions::_detach_stream(BrokerGatewaySocketBundle& bundle) {
    const std::lock_guard lock(bundle.stream_lock);
    bundle.link->close_line(GatewayLine::Stream);
}

bool GatewaySessions::_light_reconnect(const BundlePtr& bundle, const QString& reason) {
    const std::lock_guard lock(bundle->reconnect_lock);
    if (bundle->stopped)
        return false;
    const std::int64_t now = bundle->perf_ms();
    const std::int64_t last = bundle->reconnect_last_attempt_perf_ms;
    if (last >= 0 && now - last < _timings.reconnect_spacing.count())
        return false;
    bundle->reconnect_last_attempt_perf_ms = now;
    const GatewayIdentity& id = bundle->identity;
    if (id.reconnect_url.isEmpty() || id.reconnect_token.isEmpty())
        return false;
    const int seconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(_timings.light_reconnect_timeout).count());
    const BrokerGatewayOpenSessionResult resumed = reconnect_broker_gateway_session(
        _urls, id.reconnect_url,
        {.session_id = text_or(id.session_id, raw_gateway_session_id(id.session_key)),
         .session_epoch = id.session_epoch,
         .client_instance_id = id.client_instance_id,
         .reconnect_token = id.reconnect_token,
         .session_open_url = id.reconnect_url,
         .timeout_s = seconds,
         .expected_broker_slug = id.broker_slug,
         .expected_trading_account = id.trading_account});
    if (!resumed.ok) {
        bundle->session_last_error.set(text_or(text_or(resumed.error, resumed.reason_code),
                                               "broker gateway reconnect failed"));
        return false;
    }
    GatewayConnectRequest request =
        connect_request_for(resumed, text_or(bundle->stream_symbol.get(), "EURUSD"),
                            _timings.light_reconnect_timeout, 0ms);
    request.expected_broker_slug = text_or(resumed.broker_slug, id.broker_slug);
    request.expected_trading_account = text_or(resumed.trading_account, id.trading_account);
    auto next = _connect_bundle(request);
    if (!next) {
        bundle->session_last_error.set(
            text_or(next.error().message, "broker gateway socket reconnect failed"));
        return false;
    }
    if ((*next)->identity.session_key != id.session_key) {
        // Another session is no continuation of this one: the caller drops this bundle.
        _close_bundle(**next);
        bundle->session_last_error.set("broker gateway reconnect answered another session");
        return false;
    }
    if (!_take_over(bundle, *next)) {
        // The session was closed or replaced meanwhile; a closed session never comes back.
        _close_bundle(**next);
        return false;
    }
    magic_trace_log("bgw_socket_light_reconnect_ok",
                    {{"session_tail", tail(id.session_key, 16)},
                     {"next_session_tail", tail((*next)->identity.session_key, 16)},
                     {"reason", reason}});
    return true;
}

void GatewaySessions::_on_command_failure(const std::weak_ptr<BrokerGatewaySocketBundle>& weak,
                                          const QString& error, const QString& reason) {
    _post([this, weak, error, reason] {
        const BundlePtr bundle = weak.lock();
        if (!bundle || bundle->stopped)
            return;
        const QString text = text_or(error, "broker gateway command response failed");
        bundle->command_last_error.set(text);
        fail_command_waiters(*bundle, text);
        if (!_light_reconnect(bundle, reason))
            _drop_bundle(bundle);
    });
}

void GatewaySessions::_on_stream_failure(const std::weak_ptr<BrokerGatewaySocketBundle>& weak,
                                         const QString& error) {
    _post([this, weak, error] {
        const BundlePtr bundle = weak.lock();
        if (!bundle || bundle->stopped)
            return;
        {
            const std::lock_guard lock(bundle->stream_lock);
            bundle->stream_last_error.set(error);
        }
        if (!_light_reconnect(bundle, "stream_reader"))
            _detach_stream(*bundle);
    });
}

void GatewaySessions::_on_dead_session(const std::weak_ptr<BrokerGatewaySocketBundle>& weak) {
    _post([this, weak] {
        if (const BundlePtr bundle = weak.lock(); bundle && !bundle->stopped)
            _drop_bundle(bundle);
    });
}

void GatewaySessions::_run_keepalive(const std::weak_ptr<BrokerGatewaySocketBundle>& weak) {
    _post([this, weak] {
        const BundlePtr bundle = weak.lock();
        if (!bundle || bundle->stopped)
            return;
        // One probe at a time: the next period starts when this one is answered.
        bundle->link->stop_keepalive();
        const ProbeOutcome probe = status_probe(*this, bundle, _timings.status_timeout);
        if (bundle->stopped)
            return;
        if (probe.ok) {
            bundle->link->start_keepalive(_timings.keepalive_interval);
            return;
        }
        bundle->command_last_error.set(text_or(probe.error, "broker gateway status probe failed"));
        if (!_light_reconnect(bundle, "command_keepalive"))
            _drop_bundle(bundle);
    });
}

void GatewaySessions::_attach_handlers(const BundlePtr& bundle) {
    const std::weak_ptr<BrokerGatewaySocketBundle> weak = bundle;
    BrokerGatewaySocketBundle* raw = bundle.get(); // The bundle outlives its link's thread.
    bundle->link->set_handlers({
        .frame =
            [this, weak, raw](GatewayLine line, const QString& frame) {
                if (raw->stopped)
                    return;
                if (line == GatewayLine::Command) {
                    const FrameOutcome outcome = handle_command_frame(*raw, frame);
                    raw->note_frame();
                    if (!outcome.ok)
                        _on_command_failure(weak, outcome.error, outcome.reason);
                    return;
                }
                const StreamOutcome outcome = handle_stream_frame(*raw, frame);
                raw->note_frame();
                switch (outcome) {
                case StreamOutcome::Folded:
                    break;
                case StreamOutcome::Undecodable:
                    _detach_stream(*raw);
                    break;
                case StreamOutcome::SessionDead:
                    _on_dead_session(weak);
                    break;
                }
            },
        .closed =
            [this, weak, raw](GatewayLine line, const NetError& error) {
                if (raw->stopped)
                    return;
                const QString text = text_or(error.message, error.reason_code());
                if (line == GatewayLine::Command) {
                    const QString shown = format_socket_transport_error(text);
                    raw->command_last_error.set(shown);
                    fail_command_waiters(*raw, shown);
                    _on_command_failure(weak, shown, "command_reader");
                } else if (error.kind == NetFailure::TooLarge) {
                    // An undecodable frame: the line stays detached, as for bad JSON.
                    const std::lock_guard lock(raw->stream_lock);
                    raw->stream_last_error.set("bad stream payload: " + text);
                } else {
                    _on_stream_failure(weak, text);
                }
            },
        .keepalive = [this, weak] { _run_keepalive(weak); },
    });
}

std::optional<GatewayReconnectMetadata>
GatewaySessions::broker_gateway_session_reconnect_metadata(const QString& session) const {
    const BundlePtr bundle = _bundle_for(session);
    if (!bundle)
        return std::nullopt;
    const GatewayIdentity& id = bundle->identity;
    return GatewayReconnectMetadata{
        .session_id = text_or(id.session_id, raw_gateway_session_id(id.session_key)),
        .session_key = id.session_key,
        .session_uuid = id.session_uuid,
        .session_epoch = id.session_epoch,
        .client_instance_id = id.client_instance_id,
        .reconnect_url = id.reconnect_url,
        .reconnect_token = id.reconnect_token,
        .broker_slug = id.broker_slug,
        .trading_account = id.trading_account,
        .socket_url = without_query(id.socket_url),
        .stream_url = without_query(id.stream_url),
        .command_url = without_query(id.command_url),
        .stream_symbol = bundle->stream_symbol.get(),
        .updated_at_ms = _clock.now_ms()};
}

BrokerGatewayConnectionStatus
GatewaySessions::broker_gateway_connection_status(const QString& session) const {
    if (const BundlePtr bundle = _bundle_for(session))
        return bundle_connection_status(*bundle);
    const std::lock_guard lock(_memory_lock);
    const auto found = _last_error_status.find(gateway_session_key(session));
    return found == _last_error_status.end() ? not_connected_gateway_status() : found->second;
}

bool GatewaySessions::broker_gateway_socket_connected(const QString& session) const {
    const BundlePtr bundle = _bundle_for(session);
    if (!bundle || bundle->stopped)
        return false;
    const std::int64_t now = bundle->now_ms();
    return bundle->command_fresh(now) && bundle->stream_fresh(now) && bundle->session_live();
}

GatewayProbeResult GatewaySessions::broker_gateway_probe_status(const QString& session,
                                                                Millis timeout) {
    const BundlePtr bundle = _bundle_for(session);
    if (!bundle)
        return {false, broker_gateway_connection_status(session), NOT_CONNECTED};
    const ProbeOutcome probe = status_probe(*this, bundle, timeout);
    if (probe.ok)
        return {true, broker_gateway_connection_status(session), {}};
    bundle->command_last_error.set(probe.error);
    if (!_light_reconnect(bundle, "probe_status"))
        _drop_bundle(bundle);
    return {false, broker_gateway_connection_status(session),
            text_or(probe.error, "broker gateway status probe failed")};
}

GatewayAccountTest test_broker_gateway_account(GatewaySessions& sessions,
                                               const QString& session_open_url,
                                               const SessionOpenRequest& request,
                                               const std::stop_token& stop) {
    GatewayAccountTest test;
    test.opened = open_broker_gateway_session(sessions.urls(), session_open_url, request, stop);
    if (!test.opened.ok) {
        test.sockets = fail(test.opened.error, test.opened.reason_code);
        return test;
    }
    GatewayConnectRequest connect = connect_request_for(test.opened, request.symbol, 20s, 0ms);
    connect.reconnect_url.clear();
    connect.reconnect_token.clear();
    const auto key = sessions.connect_broker_gateway_socket(connect);
    if (!key) {
        test.sockets = fail(key.error());
        return test;
    }
    sessions.close_broker_gateway_socket(*key);
    test.sockets = {};
    return test;
}

} // namespace morvane
