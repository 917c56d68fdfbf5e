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
#include "trading/accounts/gateway_monitor_values.h"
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
    virtual BrokerGatewayConnectionStatus connection_status(const TradeSessionId& session) const {
        (void)session;
        return not_connected_gateway_status();
    }
    // Asks the gateway over the command socket; blocks up to `timeout`.
    virtual GatewayProbeResult probe_status(const TradeSessionId& session, Millis timeout) {
        (void)session;
        (void)timeout;
        return {.status = not_connected_gateway_status(),
                .error = "broker gateway socket is not connected"};
    }
};

std::shared_ptr<GatewayRoad> make_gateway_road(std::shared_ptr<GatewaySessions> sessions,
                                               GatewayUrls urls);

// The session of an account's last connect from its reconnect record, when the gateway still
// knows it; nothing when the record names another login, has no token, or the gateway refuses it.
// Blocks up to `timeout_s`.
BrokerGatewayOpenSessionResult resume_broker_gateway_session_from_record(
    GatewayRoad& road, const Json& record, const QString& session_open_url,
    const SessionOpenRequest& open, int timeout_s, const std::stop_token& stop);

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

inline const QString BROKER_GATEWAY_RECONNECT_CANCELLED = "broker gateway reconnect cancelled";
inline const QString BROKER_GATEWAY_RECONNECT_FAILED = "broker gateway reconnect failed";
inline const QString BROKER_GATEWAY_RECONNECT_TIMED_OUT =
    "broker gateway reconnect attempt timed out";
inline const QString BROKER_ACCOUNT_ID_UNAVAILABLE = "broker account id is not available";
inline const QString BROKER_ACCOUNT_METADATA_UNAVAILABLE =
    "broker account metadata is not available";

// What a session open of a broker account takes from its cached record and the settings.
struct GatewayAccountInputs {
    QString session_open_url;
    SessionOpenRequest request;
    // The store holds a password that it cannot turn back.
    bool password_unreadable = false;

    // Empty when the account can be opened: else the refusal payload for missing data, or the
    // store's text for a password it cannot read.
    QString error() const;

    // The inputs read from the account's cached record, with the stream asked under `symbol`.
    static GatewayAccountInputs of_account(const Json& account, const QString& symbol,
                                           const QString& client_token,
                                           const QString& client_instance_id);
};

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
    // The cached broker account of an id, when there is one.
    std::function<std::optional<Json>(std::int64_t account_id)> broker_account;
};

// The counters of automatic recovery, in memory only.
struct GatewayRecoveryCounters {
    int attempt = 0; // The last counted attempt, 0 to 5.
    bool exhausted = false;
    EpochMillis next_ms = 0; // The earliest next attempt; 0 for none.
    std::uint64_t token = 0; // Moves on with every reset, watchdog and connect.
    bool in_flight = false;
};

class BrokerSessionController final : public QObject, public AccountConnector {
    Q_OBJECT

public:
    static constexpr Millis READY_CHECK_INTERVAL = 150ms;
    static constexpr Millis READY_CHECK_LIMIT = 6000ms;
    static constexpr Millis SOCKET_TIMEOUT = 20s;
    static constexpr Millis READY_WAIT = 4000ms;
    static constexpr int RECOVERY_FAST_ATTEMPTS = 5;
    static constexpr Millis RECOVERY_FAST_DELAY = 5000ms;
    static constexpr Millis RECOVERY_SILENT_DELAY = 60000ms;
    static constexpr Millis RECOVERY_ATTEMPT_TIMEOUT = 5000ms;
    static constexpr Millis RECOVERY_STEP_TIMEOUT = 5s;
    static constexpr Millis RECOVERY_READY_WAIT = 3000ms;

    explicit BrokerSessionController(BrokerSessionParts parts);

    void connect_selected_trade_account_via_proxy(const Json& account,
                                                  const QString& label) override;
    void close_broker_gateway_socket(const TradeSessionId& session) override;

    bool connect_in_flight() const { return _in_flight_account_id != 0; }
    // Moves on with every connect and every change of the selection.
    std::int64_t generation() const { return static_cast<std::int64_t>(_generation); }
    // Whether a session opened under `generation` for the account may become the connection:
    // nothing newer started, and the selection still names that account.
    bool session_result_wanted(std::int64_t generation, std::int64_t account_id) const;
    // Held for the whole of a run by everything that opens or resumes a gateway session.
    std::shared_ptr<std::recursive_mutex> reconnect_lock() const { return _reconnect_lock; }

    // The inputs of a session open of the account, the stream under the broker's symbol.
    GatewayAccountInputs broker_gateway_account_inputs(const Json& account,
                                                       const QString& symbol = {}) const;
    // Upper case: the given symbol, else the primary chart's, else "EURUSD", then mapped to the
    // broker's name for the account.
    QString stream_symbol(std::int64_t account_id, const QString& symbol = {}) const;
    // The account passed Test/Add in the accounts manager: a stop after refusals is lifted.
    void test_add_passed(std::int64_t account_id);

    // The session's status for the monitors; a session without sockets reads as disconnected.
    GatewayStripStatus broker_gateway_current_status(const TradeSessionId& session) const;
    GatewayStripStatus broker_gateway_recovery_monitor_status(GatewayStripStatus status) const;
    void set_broker_gateway_monitor_panels(const GatewayStripStatus& status, bool visible = true);
    void clear_broker_gateway_monitor_panels();

    // Recovery of a lost session: counted tries 5 s apart, then one silent try every 60 s.
    GatewayRecoveryCounters recovery_counters() const;
    bool recovery_in_flight() const { return _recovery_in_flight; }
    void reset_broker_gateway_reconnect_state();
    void broker_gateway_reconnect_failed(const QString& error, int attempt = 0,
                                         bool silent_retry = false,
                                         std::optional<GatewayStripStatus> status = {},
                                         std::optional<Millis> next_delay = {});
    // Starts one background attempt when the counters and the refusal state allow it. An id of
    // 0 is the selected account's.
    void maybe_start_broker_gateway_reconnect(std::int64_t account_id = 0,
                                              const QString& symbol = {});

Q_SIGNALS:
    // For every open chart panel.
    void monitor_values_changed(const morvane::GatewayMonitorValues& values);
    void monitor_cleared();
    // A forced live trades poll, now.
    void live_poll_requested();
    // A connect of the selected account came to its end: a relay answered, or a gateway session
    // is ready to trade. A gateway connect that failed, still warms up or lacks the broker's clock
    // does not.
    void connect_finished(bool succeeded);
    // What the live trades window tells in place of its rows.
    void live_trades_error(const QString& message);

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
    void _on_proxy_connect_finished(const Attempt& attempt, Outcome outcome);
    void _finish_success(const Attempt& attempt, const QString& session);
    void _finish_broker_time(const Attempt& attempt, const Result<Json>& context);
    void _finish_gateway_success(const Attempt& attempt);
    void _finish_failure(const Attempt& attempt, const QString& error);
    void _finish_broker_gateway_ready_after_connect(const Attempt& attempt, Millis deadline);
    void _drop_current_session();
    void _title(const Attempt& attempt, const QString& state);
    bool _title_is(const QString& state) const;
    bool _title_is_recoverys() const;
    void _recovery_title(const QString& state);
    void _title_session_lost(std::int64_t account_id);
    void _title_session_back();
    void _runtime(std::int64_t account_id, const QString& container, const QString& mt5,
                  const QString& message);
    void _indicators(ServerStatus proxy, ServerStatus meta_trader);

    struct Recovery {
        std::uint64_t token = 0;
        std::uint64_t generation = 0;
        std::uint64_t worker = 0;
        std::int64_t account_id = 0;
        int number = 0;
        bool silent = false;
        TradeSessionId previous;
    };
    struct RecoveryOutcome {
        bool ok = false;
        QString session;
        QString error;
    };
    void _start_recovery_worker(const Recovery& recovery, GatewayAccountInputs inputs,
                                Json reconnect_state);
    void _finish_recovery(const Recovery& recovery, RecoveryOutcome outcome);
    void _recovery_watchdog(const Recovery& recovery);
    void _on_block(std::int64_t account_id, const QString& user_text);
    std::optional<GatewayStripStatus> _status_of(const TradeSessionId& session) const;
    void _book_forced_poll(Millis delay);
    void _book_next_try(Millis delay);

    BrokerSessionParts _parts;
    std::uint64_t _generation = 0;
    QString _selected_key;
    // The label that the last connect titled the window with, and under which generation.
    QString _label;
    std::uint64_t _label_generation = 0;
    // What recovery last told in the title of the selected account's lost session; empty when
    // the title is the connect flow's.
    QString _recovery_state;
    std::int64_t _in_flight_account_id = 0;
    bool _in_flight_gateway = false;
    std::stop_source _running;
    const std::shared_ptr<std::recursive_mutex> _reconnect_lock =
        std::make_shared<std::recursive_mutex>();

    int _reconnect_attempt = 0;
    bool _reconnect_exhausted = false;
    EpochMillis _reconnect_next_ms = 0;
    std::uint64_t _reconnect_token = 0;
    bool _recovery_in_flight = false;
    std::uint64_t _recovery_worker = 0;
    std::uint64_t _last_recovery_worker = 0;
};

} // namespace morvane
