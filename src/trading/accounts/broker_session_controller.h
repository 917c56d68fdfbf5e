// Connecting the selected remote or broker account: a broker account opens (or reuses) a session
// at the broker gateway and connects its two sockets; a remote account logs in at its relay. Both
// run on workers, and every step is told in the window title, the status bar, the indicators and
// the account's runtime status. Every connect has a generation, and a result is applied only while
// it is the newest and the selection still names its account; any other is dropped, and a session
// that it opened is closed. The GUI thread only.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "base/core/time_units.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/desktop_api/gateway_sessions.h"
#include "trading/desktop_api/session_open.h"

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace morvane {

class BrokerTime;
class Clock;
class GatewayRefusals;
class Scheduler;
class StateRepository;
class StatusMessages;
class TradeClient;
class TradeMonitorErrors;
class Workers;

// The transport's side of a gateway connect. Any thread.
class GatewayRoad {
public:
    virtual ~GatewayRoad() = default;
    virtual BrokerGatewayOpenSessionResult open_session(const QString& session_open_url,
                                                        const SessionOpenRequest& request,
                                                        const std::stop_token& stop) = 0;
    // The session key.
    virtual Result<QString> connect_sockets(const GatewayConnectRequest& request) = 0;
    virtual void close_session(const TradeSessionId& session) = 0;
    virtual bool socket_connected(const TradeSessionId& session) const = 0;
    virtual bool trade_ready(const TradeSessionId& session) const = 0;
    virtual BrokerGatewayOpenSessionResult resume_session(const QString& reconnect_url,
                                                          const SessionReconnectRequest& request,
                                                          const std::stop_token& stop) = 0;
    virtual std::optional<GatewayReconnectMetadata>
    reconnect_metadata(const TradeSessionId& session) const = 0;
    // The login that the gateway holds the session for; empty when it does not say.
    virtual QString session_trading_account(const TradeSessionId& session) const = 0;
};

std::shared_ptr<GatewayRoad> make_gateway_road(std::shared_ptr<GatewaySessions> sessions,
                                               GatewayUrls urls);

// Where a relay account is reached over TCP: `proxy_host` (a "host:port" there wins when the port
// is one), else `ip_address`, and `proxy_port`, else 8900.
struct RelayTarget {
    QString host;
    int port = 8900;
};
RelayTarget relay_target_of(const Json& account);

inline const QString BROKER_GATEWAY_CONNECT_CANCELLED = "broker gateway connect cancelled";
inline const QString BROKER_GATEWAY_METADATA_INCOMPLETE = "broker gateway metadata is incomplete";
inline const QString BROKER_GATEWAY_PASSWORD_UNREADABLE =
    "The stored password of this broker account cannot be read. Unlock the system keyring, or "
    "run Test/Add again.";

struct BrokerSessionParts {
    AccountSelection& selection;
    StateRepository& state;
    GatewayRefusals& refusals;
    TradeMonitorErrors& monitor_errors;
    BrokerTime& broker_time;
    const TradeClient& client;
    StatusMessages& status;
    Workers& workers;
    Scheduler& scheduler;
    const Clock& clock;
    std::shared_ptr<GatewayRoad> road;
    std::function<QString()> desktop_token;
    std::function<QString()> client_instance_id;
    // Stands in for the password at a relay, whose terminal uses its own login.
    QString relay_password;
    // The primary chart's symbol, empty when there is none.
    std::function<QString()> chart_symbol;
    // The broker's name of a chart symbol for the account, as its commands map it.
    std::function<QString(std::int64_t account_id, const QString& symbol)> broker_symbol;
};

class BrokerSessionController final : public QObject, public AccountConnector {
    Q_OBJECT

public:
    static constexpr Millis READY_CHECK_INTERVAL = 150ms;
    static constexpr Millis READY_CHECK_LIMIT = 6000ms;
    static constexpr Millis SOCKET_TIMEOUT = 20s;
    static constexpr Millis READY_WAIT = 4000ms;

    explicit BrokerSessionController(BrokerSessionParts parts);

    void connect_selected_trade_account_via_proxy(const Json& account,
                                                  const QString& label) override;
    void close_broker_gateway_socket(const TradeSessionId& session) override;

    bool connect_in_flight() const { return _in_flight_account_id != 0; }
    std::int64_t generation() const { return static_cast<std::int64_t>(_generation); }
    // Held for the whole of a run by everything that opens or resumes a gateway session.
    std::shared_ptr<std::recursive_mutex> reconnect_lock() const { return _reconnect_lock; }

Q_SIGNALS:
    // The connect of the selected account ended, as the account was still wanted.
    void connect_finished(bool succeeded);

private:
    struct Attempt {
        std::uint64_t generation = 0;
        std::int64_t account_id = 0;
        bool gateway = false;
        QString label;
        QString host;
        int port = 0;
    };
    struct Outcome {
        bool ok = false;
        QString session;
        QString error;
    };

    void _connect_gateway(const Json& account, const Attempt& attempt);
    void _connect_relay(const Json& account, Attempt attempt);
    bool _reuse(const Attempt& attempt, const TradeConnectionContext& noted, const Json& account);
    bool _still_wanted(const Attempt& attempt) const;
    void _finish(const Attempt& attempt, Outcome outcome);
    void _finish_success(const Attempt& attempt, const QString& session);
    void _finish_gateway_ready(const Attempt& attempt);
    void _finish_failure(const Attempt& attempt, const QString& error);
    void _ready_check(const Attempt& attempt, Millis remaining);
    void _drop_current_session();
    void _title(const Attempt& attempt, const QString& state);
    void _runtime(std::int64_t account_id, const QString& container, const QString& mt5,
                  const QString& message);
    void _indicators(ServerStatus proxy, ServerStatus meta_trader);
    QString _stream_symbol(std::int64_t account_id) const;

    BrokerSessionParts _parts;
    std::uint64_t _generation = 0;
    std::int64_t _in_flight_account_id = 0;
    bool _in_flight_gateway = false;
    std::stop_source _running;
    const std::shared_ptr<std::recursive_mutex> _reconnect_lock =
        std::make_shared<std::recursive_mutex>();
};

} // namespace morvane
