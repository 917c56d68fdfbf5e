// A failed live trades poll of a relay or demo session: what kind of failure it is, what the
// indicators and the account's status say, one notice per failure and 12 s, and for a lost
// connection the session dropped and a reconnect booked. The GUI thread only.
#pragma once

#include "base/core/scheduler.h"
#include "base/core/time_units.h"
#include "trading/accounts/live_apply_steps.h"

#include <QObject>
#include <functional>

namespace morvane {

class AccountConnector;
class AccountSelection;
class BrokerGateway;
class Clock;
class GatewayRefusals;
class LinkedAccountRepository;
class LiveGateway;

enum class TradeMonitorErrorKind { Proxy, MetaTrader, Other };

TradeMonitorErrorKind trade_monitor_error_kind(const QString& error);
QString trade_monitor_error_kind_name(TradeMonitorErrorKind kind); // "proxy", "mt5", "other"
// "Title: message", lines joined by " — "; empty when nothing is left to show.
QString trade_monitor_notice_text(const QString& title, const QString& message);

inline const QString TRADE_MONITOR_PROXY_NOTICE_TITLE = "Proxy disconnected";
inline const QString TRADE_MONITOR_PROXY_NOTICE_MESSAGE =
    "Trying to reconnect to Proxy / MetaTrader\u2026";
inline const QString REMOTE_CONTAINER_OFFLINE_TEXT =
    "The remote container is not reachable right now.";
inline const QString REMOTE_METATRADER_NOT_CONNECTED_TEXT =
    "MetaTrader is not connected for this remote account. Open the Remote Accounts page on the "
    "website.";

struct TradeMonitorErrorParts {
    AccountSelection& selection;
    LinkedAccountRepository& accounts;
    const BrokerGateway& gateway;
    GatewayRefusals& refusals;
    const Clock& clock;
    Scheduler& scheduler;
    // Shows a notice on the charts for the given time.
    std::function<void(const QString& text, Millis duration)> toast;
    // The primary chart's symbol, "EURUSD" when there is none.
    std::function<QString()> chart_symbol;
};

class TradeMonitorErrors final : public QObject, public LiveApplySteps {
    Q_OBJECT

public:
    static constexpr Millis NOTICE_REPEAT_AFTER = 12000ms;
    static constexpr Millis PROXY_NOTICE_DURATION = 9000ms;
    static constexpr Millis RECONNECT_DELAY = 2500ms;
    static constexpr Millis BUSY_RECONNECT_DELAY = 1200ms;
    static constexpr Millis MIN_RECONNECT_DELAY = 900ms;

    explicit TradeMonitorErrors(TradeMonitorErrorParts parts);

    // Without these, a lost connection of a relay or broker account is only dropped.
    void set_connector(AccountConnector* connector) { _connector = connector; }
    void set_gateway_recovery(LiveGateway* recovery) { _recovery = recovery; }
    // Whether a connect of the selected account is running.
    void set_connect_in_flight(std::function<bool()> in_flight) {
        _connect_in_flight = std::move(in_flight);
    }

    void handle_trade_monitor_error(const QString& error, const MonitorAccountKey& key) override;
    void notify_trade_monitor_event(const QString& title, const QString& message,
                                    Millis timeout = 8000ms);
    void schedule_trade_proxy_reconnect(Millis delay = RECONNECT_DELAY);
    // After a successful connect of the selected account.
    void reset();

    EpochMillis reconnect_booked_at() const { return _reconnect_next_ms; }

private:
    bool _session_alive() const;
    bool _gateway_busy() const;
    void _run_booked_attempt(Millis delay);

    TradeMonitorErrorParts _parts;
    AccountConnector* _connector = nullptr;
    LiveGateway* _recovery = nullptr;
    std::function<bool()> _connect_in_flight;
    QString _last_notice_key;
    EpochMillis _last_notice_ms = 0;
    EpochMillis _reconnect_next_ms = 0;
};

} // namespace morvane
