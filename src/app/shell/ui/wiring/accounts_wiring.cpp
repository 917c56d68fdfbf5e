#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/theming/ui/center_on_main.h"
#include "data/auth/credentials.h"
#include "trading/accounts/position_display_policy.h"
#include "trading/accounts/ui/accounts_dock_view.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/accounts/ui/trade_accounts_dialog.h"

#include <QDesktopServices>
#include <QDockWidget>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace morvane {
namespace {

// The manager built in one turn and not yet shown; null once shown or gone.
using ComingManager = std::shared_ptr<QPointer<TradeAccountsDialog>>;

// Builds the manager in this turn and shows it in the next, so that neither turn holds the window
// for both. Until it shows, a further request opens no second manager: the one coming shows as
// first asked, as the window-modal manager would have kept the trader from asking again.
void open_trade_accounts_manager(Services& s, const ComingManager& coming, const QString& section,
                                 const QString& preselect) {
    if (*coming)
        return;
    auto* dialog = new TradeAccountsDialog(
        {.demo_accounts = s.store->demo_accounts(),
         .workers = s.workers,
         .clock = s.clock,
         .site_base = s.site.get_auth_base_url(),
         .desktop_token = [&s] { return get_desktop_token(s.store->state()); },
         .linked = LinkedAccountTabParts{
             .linked_accounts = s.store->linked_accounts(),
             .workers = s.workers,
             .clock = s.clock,
             .gateway_urls = s.gateway_urls,
             .site_base = s.site.get_auth_base_url(),
             .desktop_token = [&s] { return get_desktop_token(s.store->state()); },
             .client_instance_id = s.settings.get_broker_gateway_client_instance_id(),
             .probe_password = s.settings.get_relay_probe_password(),
             .gateway_tester = s.gateway_tester,
             .open_url = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); },
             .test_add_passed =
                 [&s](std::int64_t account_id) { s.broker_sessions.test_add_passed(account_id); }}},
        &s.window, section, s.gates.remote_broker_disabled);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!preselect.isEmpty())
        dialog->set_current_selection_key(preselect);
    QObject::connect(dialog, &TradeAccountsDialog::accounts_changed, &s.trade_accounts_menu,
                     [&s] { s.trade_accounts_menu.refresh_trade_accounts_menu(); });
    QObject::connect(dialog, &TradeAccountsDialog::selection_requested, &s.trade_account,
                     [&s](const QString& key) { s.trade_account.select_by_key(key); });
    QObject::connect(dialog, &QDialog::finished, &s.trade_accounts_menu,
                     [&s] { s.trade_accounts_menu.refresh_trade_accounts_menu(); });
    *coming = dialog;
    // The dialog is the timer's context: a window gone in between takes the call with it.
    QTimer::singleShot(0, dialog, [&s, coming, dialog] {
        coming->clear();
        if (s.window.is_closing()) {
            dialog->deleteLater();
            return;
        }
        center_on_main(*dialog, s.window);
        dialog->open();
    });
}

QWidget* build_accounts_dock(Services& s) {
    auto* view = new AccountsDockView(s.trade_account, s.store->demo_accounts(),
                                      s.store->linked_accounts(), s.theme.mode());
    QObject::connect(&s.theme, &CurrentTheme::changed, view, &AccountsDockView::apply_theme);
    QPointer<AccountsDockView> guarded(view);
    s.trade_accounts_menu.set_dock_refresh([guarded](const CachedAccounts& accounts) {
        if (guarded)
            guarded->show_trade_accounts(accounts);
    });
    // Building the dock redraws the lists, and selects nothing again.
    s.trade_accounts_menu.refresh_trade_accounts_menu(false);
    return view;
}

QWidget* build_live_trades_dock(Services& s) {
    auto* view = new LiveTradesView(s.live_book, s.trade_account, s.theme.mode());
    view->set_time_zone([&s] { return s.settings.get_time_zone(); });
    view->set_display_rows([&s](std::vector<PositionRow> rows) {
        return broker_sanitize_live_positions_for_display(
            std::move(rows), s.trade_account.selection(), s.trade_account.connection().session,
            *s.broker_gateway);
    });
    view->set_trade_math([&s](const QString& symbol) {
        const auto math = s.live_trades_math.math_for(symbol);
        if (!math)
            return Json::object();
        return Json{{"digits", math->digits},
                    {"point", math->point},
                    {"trade_tick_size", math->tick_size()},
                    {"tick_size", math->tick_size()}};
    });
    view->set_close_in_flight(
        [&s](Ticket ticket) { return s.position_actions.close_in_flight(ticket); });
    view->set_close_request([&s](Ticket ticket, const QString& symbol) {
        s.position_actions.request_position_close(ticket, symbol, "live");
    });
    // A close from a chart's line shows on this button as well, and a failed one frees it again.
    QObject::connect(&s.position_actions, &PositionActions::close_in_flight_changed, view,
                     &LiveTradesView::refresh_live_trades_window_soon);
    QObject::connect(&s.theme, &CurrentTheme::changed, view, &LiveTradesView::apply_theme);
    QObject::connect(&s.live_book, &LiveBook::changed, view,
                     &LiveTradesView::refresh_live_trades_window_soon);
    QObject::connect(&s.live_book, &LiveBook::quotes_changed, view,
                     &LiveTradesView::refresh_live_trades_quote_pl_cells);
    s.live_trades.set_account_values_wanted();
    return view;
}

} // namespace

// The account chosen in an earlier run, as far as the release switch still admits it. It is
// connected again once the docks exist.
void wire_trade_account(Services& s) {
    AccountSelection& selection = s.trade_account;
    selection.set_symbol_lookups(
        [&s](const SelectedTradeAccount& account) {
            return s.tradable_symbols.cached_symbols_for_account(account);
        },
        [&s](const QString& symbol) { return s.symbol_account.resolve_trade_symbol(symbol); });
    s.symbol_mapping.set_account(&s.symbol_account);
    QObject::connect(&selection, &AccountSelection::selection_changed, &s.symbol_mapping,
                     [&s] { s.symbol_mapping.set_account(&s.symbol_account); });
    // The account's trades and orders may now belong to other charts.
    QObject::connect(&s.symbol_mapping, &SymbolMapping::edited, &s.live_trades, [&s] {
        s.live_book.notify_changed();
        s.live_trades.schedule_live_trades_poll(true);
    });
    QObject::connect(&selection, &AccountSelection::selection_changed, &s.chart_sync,
                     [&s](const SelectedTradeAccount& selected) {
                         s.chart_sync.persistence().set_active_account_key(
                             selected.monitor_account_key().value_or(QString()));
                     });
    QObject::connect(&selection, &AccountSelection::trade_connection_changed, &s.connections,
                     [&s](ServerStatus proxy, ServerStatus meta_trader) {
                         s.connections.set_trade_connection(proxy, meta_trader);
                     });
    QObject::connect(&selection, &AccountSelection::title_changed, &s.window,
                     [&s](const QString& title) { s.window.setWindowTitle(title); });
    QObject::connect(&selection, &AccountSelection::manager_requested, &s.window,
                     [&s, coming = std::make_shared<QPointer<TradeAccountsDialog>>()](
                         const QString& section, const QString& preselect) {
                         open_trade_accounts_manager(s, coming, section, preselect);
                     });

    WindowCommands& commands = s.window.commands();
    commands.bind(Command::DataOnlyAccount, [&selection] { selection.select_morvane(); });
    commands.bind(Command::DemoAccounts,
                  [&selection] { selection.open_trade_accounts_manager(MANAGER_SECTION_DEMO); });
    if (!s.gates.remote_broker_disabled) {
        commands.bind(Command::RemoteAccounts, [&selection] {
            selection.open_trade_accounts_manager(MANAGER_SECTION_REMOTE);
        });
        commands.bind(Command::BrokerAccounts, [&selection] {
            selection.open_trade_accounts_manager(MANAGER_SECTION_BROKER);
        });
    }
    s.window.docks().register_dock(EdgeDock::Accounts, [&s] { return build_accounts_dock(s); });
    selection.start();
}

void wire_live_trades(Services& s) {
    // The prices' digits follow the figures that the catalog brings, from the next redraw on.
    QObject::connect(&s.catalog_sync, &SymbolCatalogSync::synced, &s.live_trades,
                     [&s] { s.live_trades_math.metadata_changed(); });
    s.live_trades.set_primary_symbol([&s] { return s.panels.primary_chart_symbol(); });
    s.live_trades.set_apply_steps(&s.live_steps);
    s.window.docks().register_dock(EdgeDock::LiveTrades,
                                   [&s] { return build_live_trades_dock(s); });
    // The hidden shortcut: opening the dock also forces a poll, as the edge tab does.
    s.window.commands().bind(Command::LiveTrades,
                             [&s] { s.window.docks().show_dock(EdgeDock::LiveTrades); });
    QObject::connect(&s.window.docks(), &EdgeDocks::dock_shown, &s.live_trades, [&s](EdgeDock key) {
        if (key == EdgeDock::LiveTrades)
            s.live_trades.schedule_live_trades_poll(true);
    });
    s.shutdown.add(ShutdownStage::TradeConnection,
                   [&s] { s.live_trades.stop_live_trades_monitor(); });
}

} // namespace morvane
