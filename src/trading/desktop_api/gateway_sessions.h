// The registry of connected broker gateway sessions, by session key ("broker-gateway:" and the
// gateway's session id), and every operation that the rest of the program asks of them. Made once
// by the composition root; all operations may be called from any thread, and none throws.
#pragma once

#include "base/core/clock.h"
#include "trading/desktop_api/gateway_bundle.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/desktop_api/session_open.h"
#include "trading/model/trade_result.h"
#include "trading/model/trade_session.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace morvane {

inline const QString BROKER_GATEWAY_SESSION_PREFIX = "broker-gateway:";

// The waits of the socket layer. Tests shorten the long ones.
struct GatewayTimings {
    Millis keepalive_interval = 30s;
    Millis status_timeout = 5s;
    Millis ack_timeout = 2s;
    Millis warmup_wait = 2s;
    Millis duplicate_window = 3s;
    Millis reconnect_spacing = 1200ms;
    Millis light_reconnect_timeout = 8s;
    Millis default_command_timeout = 45s;
};

struct GatewayConnectRequest {
    QString socket_url;
    Millis timeout = 20s;
    QString stream_url;
    QString command_url;
    QString reconnect_url;
    QString reconnect_token;
    QString symbol = "EURUSD";
    QString expected_session_id;
    QString expected_session_uuid;
    QString expected_session_epoch;
    QString expected_client_instance_id;
    QString expected_broker_slug;
    QString expected_trading_account;
    Millis wait_ready{0};
};

// The connect request that a session open or reconnect result leads to.
GatewayConnectRequest connect_request_for(const BrokerGatewayOpenSessionResult& opened,
                                          const QString& symbol, Millis timeout, Millis wait_ready);

// What a later connect needs to resume the session. The socket URLs carry no query or fragment,
// so no ticket reaches the stored record; the reconnect token must be stored protected.
struct GatewayReconnectMetadata {
    QString session_id;
    QString session_key;
    QString session_uuid;
    QString session_epoch;
    QString client_instance_id;
    QString reconnect_url;
    QString reconnect_token;
    QString broker_slug;
    QString trading_account;
    QString socket_url;
    QString stream_url;
    QString command_url;
    QString stream_symbol;
    std::int64_t updated_at_ms = 0;
};

// The outcome of a command: ok, the reply, the error text, and for a failure whether the command
// may have been carried out.
struct GatewayCallResult {
    bool ok = false;
    Json reply = Json::object();
    QString error;
    Delivery delivery = Delivery::NotSent;
};

struct GatewayProbeResult {
    bool ok = false;
    BrokerGatewayConnectionStatus status;
    QString error;
};

QString gateway_session_key(const QString& id);
QString raw_gateway_session_id(const QString& session);

class GatewaySessions {
public:
    GatewaySessions(const Clock& clock, GatewayUrls urls, GatewayTimings timings = {});
    // Closes every session and waits for all threads.
    ~GatewaySessions();
    GatewaySessions(const GatewaySessions&) = delete;
    GatewaySessions& operator=(const GatewaySessions&) = delete;

    const GatewayUrls& urls() const { return _urls; }

    // Blocking, for worker threads: the session key, or why not.
    Result<QString> connect_broker_gateway_socket(const GatewayConnectRequest& request);
    void close_broker_gateway_socket(const QString& session);
    // Closes everything and joins every thread; later connects fail.
    void shutdown();

    std::optional<GatewayReconnectMetadata>
    broker_gateway_session_reconnect_metadata(const QString& session) const;
    BrokerGatewayConnectionStatus broker_gateway_connection_status(const QString& session) const;
    bool broker_gateway_socket_connected(const QString& session) const;
    GatewayProbeResult broker_gateway_probe_status(const QString& session, Millis timeout = 5s);

    // A trade command: keys `session` and `token` removed, warm-up wait and duplicate guard for
    // commands that change the account. Blocks until the answer or a deadline.
    GatewayCallResult broker_gateway_proxy_call(const QString& session, const Json& request,
                                                Millis timeout = 45s,
                                                const std::stop_token& stop = {});

    // Both follow the symbol when another one is given, with a subscribe posted to the link.
    std::vector<BrokerGatewayStreamEvent>
    broker_gateway_drain_stream_events(const QString& session, const QString& symbol = {},
                                       int limit = 1000);
    StreamSnapshotCopy broker_gateway_stream_snapshot(const QString& session,
                                                      const QString& symbol = {});

    // Threads that run now: each bundle's link and each background job. For tests.
    int running_threads() const;
    int registered_sessions() const;

private:
    friend struct GatewayCommands;
    friend struct GatewayStream;
    using BundlePtr = std::shared_ptr<BrokerGatewaySocketBundle>;

    BundlePtr _bundle_for(const QString& session) const;
    Result<BundlePtr> _connect_bundle(const GatewayConnectRequest& request);
    // Puts `next` in the place of `old` while `old` is still the registered one; false, with
    // nothing changed, once it was closed, dropped or replaced.
    bool _take_over(const BundlePtr& old, const BundlePtr& next);
    void _register(const BundlePtr& bundle);
    void _close_bundle(BrokerGatewaySocketBundle& bundle);
    void _drop_bundle(const BundlePtr& bundle);
    bool _light_reconnect(const BundlePtr& bundle, const QString& reason);
    void _remember_error(const BrokerGatewaySocketBundle& bundle, const QString& error = {});
    void _detach_stream(BrokerGatewaySocketBundle& bundle);

    // What happens off the link's thread after a failure there.
    void _post(std::function<void()> job);
    void _reap_jobs();
    void _on_command_failure(const std::weak_ptr<BrokerGatewaySocketBundle>& bundle,
                             const QString& error, const QString& reason);
    void _on_stream_failure(const std::weak_ptr<BrokerGatewaySocketBundle>& bundle,
                            const QString& error);
    void _on_dead_session(const std::weak_ptr<BrokerGatewaySocketBundle>& bundle);
    void _run_keepalive(const std::weak_ptr<BrokerGatewaySocketBundle>& bundle);
    void _attach_handlers(const BundlePtr& bundle);

    GatewayCallResult _command_on_bundle(const BundlePtr& bundle, Json request, Millis timeout,
                                         const std::stop_token& stop);
    // Refuses an identical change of the same account within the window; kept per broker and
    // account, so that a reconnect does not forget it.
    bool _reserve_mutation_send(const BrokerGatewaySocketBundle& bundle,
                                const QString& fingerprint);

    const Clock& _clock;
    GatewayUrls _urls;
    GatewayTimings _timings;

    mutable std::recursive_mutex _lock;
    std::map<QString, BundlePtr> _sessions;
    bool _shut_down = false;

    mutable std::mutex _memory_lock;
    std::map<QString, BrokerGatewayConnectionStatus> _last_error_status;

    std::mutex _mutation_lock;
    std::map<QString, std::map<QString, std::int64_t>> _mutation_recent;

    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    mutable std::mutex _jobs_lock;
    std::vector<Job> _jobs;
};

// The test of a new broker account: opens a session, connects its two sockets without a reconnect
// token and closes them at once, so that no session stays connected. Blocking.
struct GatewayAccountTest {
    BrokerGatewayOpenSessionResult opened;
    Result<> sockets; // Not tried when the session did not open.
};
GatewayAccountTest test_broker_gateway_account(GatewaySessions& sessions,
                                               const QString& session_open_url,
                                               const SessionOpenRequest& request,
                                               const std::stop_token& stop = {});

// The fingerprint by which the duplicate guard knows a repeated change; empty for a value that is
// not a map.
QString mutation_fingerprint(const Json& request);
QString command_name(const Json& request);
bool command_is_status(const QString& name);
bool command_is_mutating(const QString& name);
bool command_requires_warmup(const Json& request);
// The text shown for a gateway's error.
QString format_gateway_error(const Json& error);
QString format_socket_transport_error(const QString& raw);

} // namespace morvane
