// The one trade account that the window trades with, and its connection. There is always a
// selection: every failure falls back to the data-only source. Everything here runs on the GUI
// thread; a refused trade may be reported from a worker and is acted on in the GUI thread.
#pragma once

#include "base/core/json.h"
#include "data/servers/server_choice_policy.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/account_trading.h"
#include "trading/accounts/trade_engine.h"
#include "trading/accounts/trading_backend.h"
#include "trading/model/release_gates.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace morvane {

class BrokerGateway;
class Clock;
class DemoEngine;
class DemoAccountRepository;
class LinkedAccountRepository;
class StateRepository;
class StatusMessages;

// Opens the connection of a selected remote or broker account, on workers of its own, and hands
// the connection to `AccountSelection::set_connection` when it stands.
class AccountConnector {
public:
    virtual ~AccountConnector() = default;
    virtual void connect_selected_trade_account_via_proxy(const Json& account,
                                                          const QString& label) = 0;
    // Closes the command and stream sockets of a gateway session, and forgets it.
    virtual void close_broker_gateway_socket(const TradeSessionId& session) = 0;
};

struct AccountSelectionParts {
    StateRepository& state;
    DemoAccountRepository& demo_accounts;
    LinkedAccountRepository& linked_accounts;
    std::shared_ptr<DemoEngine> demo_engine;
    std::shared_ptr<BrokerGateway> gateway;
    StatusMessages& status;
    const Clock& clock;
    ReleaseGates gates;
};

// The accounts manager's sections, as the callers name them.
inline const QString MANAGER_SECTION_DEMO = "demo";
inline const QString MANAGER_SECTION_REMOTE = "remote";
inline const QString MANAGER_SECTION_BROKER = "broker";
inline const QString MANAGER_SECTION_TARNIX = "tarnix";

class AccountSelection : public QObject {
    Q_OBJECT

public:
    static constexpr Millis GATE_NOTICE_DURATION = 9000ms;
    static constexpr Millis REFUSAL_NOTICE_DURATION = 12000ms;

    explicit AccountSelection(AccountSelectionParts parts);

    // The account chosen in an earlier run, as far as the release switch still admits it. Nothing
    // is connected yet: `reapply` does that, once the docks exist.
    void start();

    // Without a connector a remote or broker account stays unconnected.
    void set_connector(AccountConnector* connector) { _connector = connector; }
    // The symbols that a remote or broker account is known to trade; empty for all.
    using CachedSymbols = std::function<QStringList(const SelectedTradeAccount&)>;
    using SymbolResolver = std::function<QString(const QString& system_symbol)>;
    void set_symbol_lookups(CachedSymbols cached, SymbolResolver resolve);

    ReleaseGates gates() const { return _parts.gates; }

    // The cached selection; `get_selected_trade_account_state` reads the store again.
    const SelectedTradeAccount& selection() const { return _selection; }
    TradeAccountKey get_selected_trade_account_state();
    SelectedTradeAccount set_selected_trade_account_state(const QString& key, bool persist = true);
    // Empty while the selection cannot trade.
    MonitorAccountKey monitor_account_key() const;

    // Selecting.
    void select_morvane();
    void select_demo(const QString& account_no);
    void select_remote(std::int64_t account_id);
    void select_broker(std::int64_t account_id);
    void select_tarnix_placeholder(bool open_manager_if_missing = false);
    void select_by_key(const QString& key);
    // Emits `manager_requested` when the release switch admits the section.
    void open_trade_accounts_manager(const QString& initial_section = MANAGER_SECTION_REMOTE);
    // For the manager: the selection to preselect in a section, empty for none.
    QString manager_preselection(const QString& section);

    // The connection of the selected account.
    const TradeConnectionContext& connection() const { return _connection; }
    // For the connect path. An empty context drops the connection.
    void set_connection(const TradeConnectionContext& connection);
    // What the charts trade on: empty while a remote or broker account holds a demo session.
    TradeConnectionContext proxy_chart_connection() const;
    ServerStatus proxy_server_status() const { return _proxy_status; }
    ServerStatus meta_trader_status() const { return _mt_status; }
    void set_trade_connection_states(ServerStatus proxy_server, ServerStatus meta_trader);
    QString window_title() const { return _title; }
    // For the connect path: the account's label and how far its connection got.
    void set_window_title(const QString& title) { _set_title(title); }

    // The questions that the trading parts ask. None fails.
    bool can_trade() const;
    QString unavailable_message() const;
    bool can_trade_symbol(const QString& symbol) const;
    QString symbol_unavailable_message(const QString& symbol) const;
    bool requires_proxy() const;
    std::int64_t local_account_id() const;
    bool is_proxy_connected() const;

    // Release switch.
    void notify_trade_account_gate(GateNotice notice);
    bool apply_trade_account_gate_plan(const TradeAccountGatePlan& plan);

    // Remote and broker accounts' state as the connect path finds it.
    void update_remote_account_runtime_status(std::int64_t account_id,
                                              const QString& container_status,
                                              const QString& mt5_status,
                                              const QString& message = {});
    QString remote_account_not_connected_message() const;
    // For trade commands: refuses one of a remote or broker account without a session of its own.
    // Safe to call from any thread; what it changes is changed on the GUI thread.
    SessionRefused session_refusal();
    bool reject_remote_trade_without_mt5(std::int64_t account_id = 0, Millis status_duration = 0ms,
                                         std::optional<TradeSessionId> session_override = {});

    // Invalidates the trade history of the previous account, without touching the connection.
    void reset_trade_history_runtime_state() { Q_EMIT trade_history_reset(); }

Q_SIGNALS:
    // After every switch, with the new normal key. Menus and the dock mark it.
    void selection_changed(const morvane::SelectedTradeAccount& selection);
    void connection_changed(const morvane::TradeConnectionContext& connection);
    void trade_connection_changed(morvane::ServerStatus proxy_server,
                                  morvane::ServerStatus meta_trader);
    void title_changed(const QString& title);
    // The live trades monitor follows these two.
    void monitor_start_requested();
    void monitor_stop_requested(bool clear_lines);
    // The trade history: answers for the old account are stale; a demo pick wants fresh ones.
    void trade_history_reset();
    void trade_history_refresh_requested();
    // A stored account was changed here; the lists redraw without selecting again.
    void accounts_changed();
    // The manager may open; `preselect` is the key to show in it, or empty.
    void manager_requested(const QString& section, const QString& preselect);

private:
    void _rebuild_runtime();
    void _persist(const TradeAccountKey& key);
    void _set_title(const QString& title);
    void _clear_selected_trade_backend_runtime();
    void _refuse_on_gui_thread(std::int64_t account_id, Millis duration, TradeSessionId session);

    AccountSelectionParts _parts;
    AccountConnector* _connector = nullptr;
    CachedSymbols _cached_symbols;
    SymbolResolver _resolve_symbol;

    SelectedTradeAccount _selection;
    TradingBackend _backend;
    TradeConnectionContext _connection;
    ServerStatus _proxy_status = ServerStatus::Disconnected;
    ServerStatus _mt_status = ServerStatus::Disconnected;
    QString _title;
};

} // namespace morvane
