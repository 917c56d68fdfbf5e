// The check before every command of a broker account, and the blocking reconnect that it falls back
// on. A command must not travel over a dead session, over a session of another login, or over one
// that does not yet know the broker's clock. Both run on the command's worker; on the GUI thread a
// broker account's command fails at once rather than wait there. What the window holds is read and
// changed on the GUI thread, by posted calls, and a new connection is taken only while no newer
// connect began and the selection still names the account.
#pragma once

#include "base/core/result.h"
#include "base/core/time_units.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/commands/broker_gateway.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_session.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace morvane {

class BrokerTime;
class Clock;
class GatewayRefusals;
class GatewayRoad;
class LinkedAccountRepository;
class StateRepository;

inline const QString BROKER_GATEWAY_CONNECTING = "broker gateway secure session is connecting";
inline const QString BROKER_ACCOUNT_ID_MISSING = "broker account id is not available";
inline const QString BROKER_ACCOUNT_METADATA_MISSING = "broker account metadata is not available";
inline const QString BROKER_GATEWAY_SOCKET_RECONNECT_FAILED =
    "broker gateway socket reconnect failed";
inline const QString BROKER_GATEWAY_RECONNECT_SUPERSEDED =
    "broker gateway reconnect was superseded: the trade account changed meanwhile";

// What the window holds, as the GUI thread sees it.
struct GatewayCommandView {
    bool broker_selected = false;
    std::int64_t selected_account_id = 0;
    TradeConnectionContext current;
    bool attempt_in_flight = false; // A connect or a background recovery is running.
    std::int64_t generation = 0;
    MonitorAccountKey monitor_key;
    QString stream_symbol = "EURUSD"; // The broker's name of the primary chart's symbol.
};

// What a blocking reconnect leaves for the window to show.
struct GatewayReconnected {
    std::int64_t account_id = 0;
    TradeSessionId session;
    QString broker_time_error; // Empty when the broker's clock is known.
    bool broker_time_transient = false;
    bool update_ui = false;
};

// The window's side. Every call is made on the GUI thread.
class GatewayCommandHost {
public:
    virtual ~GatewayCommandHost() = default;
    virtual GatewayCommandView view() const = 0;
    // Takes the connection while `generation` is still the newest and the selection still names
    // its account; false, with nothing changed, otherwise.
    virtual bool adopt_connection(const TradeConnectionContext& connection,
                                  std::int64_t generation) = 0;
    virtual void clear_connection() = 0;
    virtual void show_reconnected(const GatewayReconnected& reconnected) = 0;
    // The inputs of a session open of the account, as the connect reads them; none when the
    // window leaves that to the check.
    virtual std::optional<GatewayAccountInputs> account_inputs(const Json& /*account*/,
                                                               const QString& /*symbol*/) {
        return std::nullopt;
    }
};

struct GatewayCommandParts {
    std::shared_ptr<GatewayRoad> road;
    std::shared_ptr<std::recursive_mutex> reconnect_lock;
    GatewayRefusals& refusals;
    BrokerTime& broker_time;
    StateRepository& state;
    LinkedAccountRepository& accounts;
    const Clock& clock;
    std::function<QString()> desktop_token;
    std::function<QString()> client_instance_id;
    // Whether a status probe finds the session active; blocks up to the time-out.
    std::function<bool(const TradeSessionId& session, Millis timeout)> probe_active;
    // The login that the session's status names; empty when it names none.
    std::function<QString(const TradeSessionId& session)> session_login;
};

class GatewayCommandCheck {
public:
    static constexpr Millis ATTEMPT_WAIT = 8000ms;
    static constexpr Millis ATTEMPT_LOOK = 50ms;
    static constexpr Millis PROBE_TIMEOUT = 5s;
    static constexpr int RESUME_TIMEOUT_S = 8;
    static constexpr int OPEN_TIMEOUT_S = 20;
    static constexpr Millis SOCKET_TIMEOUT = 20s;
    static constexpr Millis READY_WAIT = 4000ms;
    // How long a worker waits for the GUI thread to answer.
    static constexpr Millis GUI_WAIT = 5000ms;

    explicit GatewayCommandCheck(GatewayCommandParts parts) : _parts(std::move(parts)) {}

    // By the GUI thread, once the window's side exists, and again with nulls before it goes: posted
    // calls then find nothing and the commands fail.
    void bind(QObject* gui_context, GatewayCommandHost* host);

    Result<TradeConnectionContext>
    ensure_broker_gateway_socket_connected(const TradeConnectionContext& given,
                                           const QString& broker_symbol, StatusUpdates updates,
                                           const std::stop_token& stop);
    Result<TradeConnectionContext> reconnect_broker_gateway_blocking(std::int64_t account_id,
                                                                     const QString& broker_symbol,
                                                                     StatusUpdates updates,
                                                                     const std::stop_token& stop);

    // Whether the session may carry the account's commands; any thread.
    bool broker_gateway_session_matches_account(const TradeSessionId& session,
                                                std::int64_t account_id,
                                                const GatewayCommandView& view);

private:
    // Runs `call` with the host on the GUI thread and waits for its answer; none when nothing is
    // bound, the GUI thread does not answer in time or the command is cancelled.
    template <class T>
    std::optional<T> _on_gui(std::function<T(GatewayCommandHost&)> call,
                             const std::stop_token& stop);
    bool _on_gui_thread() const;
    bool _connected_gateway(const TradeSessionId& session) const;
    void _discard_broker_gateway_session_if_current(const TradeSessionId& session,
                                                    const std::stop_token& stop);
    Result<TradeConnectionContext> _blocking(std::int64_t account_id, const QString& symbol,
                                             bool update_ui, const std::stop_token& stop);

    // Shared with the calls posted to the GUI thread, which may run after the check is gone.
    struct Link {
        std::mutex mutex;
        QPointer<QObject> context;
        GatewayCommandHost* host = nullptr;
    };

    GatewayCommandParts _parts;
    const std::shared_ptr<Link> _link = std::make_shared<Link>();
};

// The transport's gateway with the check and the reconnect in its place once a check is set; the
// rest is passed on. Any thread.
class CheckedGateway final : public BrokerGateway {
public:
    explicit CheckedGateway(std::shared_ptr<BrokerGateway> inner);
    void set_check(std::shared_ptr<GatewayCommandCheck> check);

    TradeEngineResult<Json> proxy_call(const TradeSessionId& session, const Json& request,
                                       Millis timeout, const std::stop_token& stop) override;
    bool socket_connected(const TradeSessionId& session) const override;
    Result<TradeConnectionContext> ensure_socket_connected(const TradeConnectionContext& connection,
                                                           const QString& symbol,
                                                           StatusUpdates updates,
                                                           const std::stop_token& stop) override;
    Result<TradeConnectionContext> reconnect(std::int64_t account_id, const QString& symbol,
                                             StatusUpdates updates,
                                             const std::stop_token& stop) override;
    bool error_needs_reconnect(const Error& error) const override;
    Result<> ensure_required_broker_time_context() override;
    bool broker_time_error_is_transient(const Error& error) const override;
    std::vector<PositionRow>
    enrich_time_fields(std::vector<PositionRow> positions,
                       const MonitorAccountKey& account_key) const override;

private:
    std::shared_ptr<GatewayCommandCheck> _current_check() const;

    const std::shared_ptr<BrokerGateway> _inner;
    mutable std::mutex _mutex;
    std::shared_ptr<GatewayCommandCheck> _check;
};

// Whether a broker-time error says that the session serves another account.
bool broker_gateway_error_is_account_scope(const QString& text);

} // namespace morvane
