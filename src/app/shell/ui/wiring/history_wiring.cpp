#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "app/support/trading_diagnostics.h"
#include "app/support/ui/trading_diagnostics_dialog.h"
#include "base/core/files.h"
#include "base/core/guarded_call.h"
#include "base/core/text.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/loading_events.h"
#include "trading/accounts/trade_texts.h"
#include "trading/history/history_overlays.h"
#include "trading/history/ui/trade_history_view.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QUrl>
#include <memory>

namespace morvane {
namespace {

// A drag or a drawing on any chart holds the history's redraw back.
bool chart_interaction_active(const OpenPanels& panels) {
    const bool held = QApplication::mouseButtons().testFlag(Qt::LeftButton);
    for (int slot = 0; slot < panels.count(); ++slot) {
        const NativeChartView* view = panels.view_at(slot);
        if (view && (view->has_blocking_chart_interaction() ||
                     (view->has_active_chart_interaction() && held)))
            return true;
    }
    return false;
}

// Every chart gets the closed trades of its symbol, or loses them all while they are off. No list
// is replaced during a drag on a chart: the window's deferred redraw comes back here at its end.
void refresh_history_chart_overlays(Services& s, TradeHistoryView& view) {
    if (s.panels.count() == 0)
        return;
    if (!view.show_on_chart()) {
        for (int slot = 0; slot < s.panels.count(); ++slot) {
            if (NativeChartView* chart = s.panels.view_at(slot))
                chart->clear_history_trade_overlays();
        }
        return;
    }
    if (chart_interaction_active(s.panels)) {
        view.refresh_window(true);
        return;
    }
    const bool light = s.theme.mode() == ThemeMode::Light;
    for (int slot = 0; slot < s.panels.count(); ++slot) {
        const ChartPanel* panel = s.panels.at(slot);
        NativeChartView* chart = s.panels.view_at(slot);
        if (!panel || !chart)
            continue;
        guarded_call("draw the closed trades on a chart", [&] {
            chart->set_history_trade_overlays(trade_history_overlays_for_symbol(
                s.trade_history.rows(), panel->symbol(), view.selected_trade_id(),
                s.trade_history.rr_candles(), light));
        });
    }
}

// How long after the first chart shows its bars the Trade History window is built, hidden.
constexpr Millis HISTORY_BUILT_AHEAD_AFTER = 1s;

QWidget* build_trade_history_dock(Services& s) {
    auto* view =
        new TradeHistoryView(s.trade_history, s.trade_account, s.scheduler, s.theme.mode());
    view->set_time_zone([&s] { return s.settings.get_time_zone(); });
    view->set_chart_interaction([&s] { return chart_interaction_active(s.panels); });
    QObject::connect(&s.theme, &CurrentTheme::changed, view, &TradeHistoryView::apply_theme);
    QObject::connect(view, &TradeHistoryView::chart_overlays_changed, view,
                     [&s, view] { refresh_history_chart_overlays(s, *view); });
    // A chart that has its bars again draws the trades of its symbol, as do panels opened later.
    QObject::connect(&s.loading.events(), &LoadingEvents::chart_rendered, view, [&s, view] {
        if (view->show_on_chart())
            refresh_history_chart_overlays(s, *view);
    });
    return view;
}

TradingReportState trading_report_state(Services& s) {
    TradingReportState state{.selection = s.trade_account.selection(),
                             .data_server_status =
                                 connection_state_text(s.connections.data_server()),
                             .positions = s.live_book.positions(),
                             .pending_orders = s.live_book.pending_orders()};
    if (const TradeConnectionContext& connection = s.trade_account.connection();
        !connection.session.isEmpty() || !connection.host.isEmpty())
        state.connection = connection;
    if (const MonitorAccountKey key = s.trade_account.monitor_account_key(); !key.isEmpty())
        state.monitor_account_key = key;
    for (ChartPanel* panel : s.panels.all()) {
        if (panel)
            state.panels.push_back({panel->chart_id(), panel->symbol(), panel->timeframe()});
    }
    return state;
}

void open_trade_tools_report(Services& s) {
    auto* dialog = new TradeToolsReportDialog(
        {.workers = s.workers,
         .prompts = std::make_shared<MessageBoxes>(s.window),
         .clock = s.clock,
         .reports_folder = QDir(data_dir()).filePath(TRADE_TOOLS_REPORTS_FOLDER),
         .open_folder =
             [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }},
        s.store->db_path(), trade_tools_report_context(trading_report_state(s)), &s.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace

// Closed trades, and the history of each position's levels, follow the selected account and the
// live trades monitor.
void wire_trade_history(Services& s) {
    TradeHistory& history = s.trade_history;
    // Runs before the selection is applied again, so that its first fetch takes this range.
    history.apply_startup_pref();
    QObject::connect(&s.trade_account, &AccountSelection::trade_history_reset, &history,
                     [&history] { history.reset(); });
    QObject::connect(&s.trade_account, &AccountSelection::trade_history_refresh_requested, &history,
                     [&history] { history.refresh(); });
    s.window.docks().register_dock(EdgeDock::TradeHistory,
                                   [&s] { return build_trade_history_dock(s); });
    // Built at its first showing, the window made, styled and filled its table in the turn that
    // showed it. It is built ahead in a turn of its own once the window shows a chart, and then
    // follows the trades while hidden, a few hundred rows a turn.
    auto first_chart = std::make_shared<QMetaObject::Connection>();
    *first_chart = QObject::connect(
        &s.loading.events(), &LoadingEvents::chart_rendered, &s.window, [&s, first_chart] {
            QObject::disconnect(*first_chart);
            s.scheduler.after(HISTORY_BUILT_AHEAD_AFTER, &s.window, [&s] {
                if (!s.window.is_closing())
                    s.window.docks().build_ahead(EdgeDock::TradeHistory);
            });
        });
    s.window.commands().bind(Command::TradeHistory,
                             [&s] { s.window.docks().show_dock(EdgeDock::TradeHistory); });
    QObject::connect(&s.window.docks(), &EdgeDocks::dock_shown, &history, [&s](EdgeDock key) {
        if (key != EdgeDock::TradeHistory)
            return;
        if (auto* view = qobject_cast<TradeHistoryView*>(s.window.docks().dock(key)->widget()))
            view->refresh_window();
        s.trade_history.refresh();
    });
    // A stop-loss or take-profit that order entry changed is in the position's trace at once, not
    // only from the next poll. It goes into the trace of the account the modify was sent for: the
    // trader may have switched since, and the same ticket can be another account's position. The
    // polled positions name the position only while that account is still the one selected.
    QObject::connect(&s.position_actions, &PositionActions::levels_modified, &history,
                     [&s](Ticket ticket, const QString&, std::optional<double> sl,
                          std::optional<double> tp, const QString& account_key) {
                         const bool selected = account_key == s.trade_account.monitor_account_key();
                         s.level_traces.record_trade_level_modify_result(
                             account_key,
                             selected ? s.live_book.positions() : std::span<const PositionRow>(),
                             ticket, sl, tp);
                     });
    // A connect of a relay or broker account redraws the window, and one that went through loads
    // the account's closed trades once the window exists: once it has been shown, since it may be
    // built ahead of that.
    QObject::connect(&s.broker_sessions, &BrokerSessionController::connect_finished, &history,
                     [&s](bool succeeded) {
                         QDockWidget* dock = s.window.docks().dock(EdgeDock::TradeHistory);
                         auto* view =
                             dock ? qobject_cast<TradeHistoryView*>(dock->widget()) : nullptr;
                         if (!view || !view->shown_once())
                             return;
                         view->refresh_window();
                         if (succeeded)
                             s.trade_history.schedule_auto_refresh(
                                 "connect", TradeHistory::CONNECT_REFRESH_DELAY);
                     });
    s.window.commands().bind(Command::TradeToolsReport, [&s] { open_trade_tools_report(s); });
    // It sends one real order to whatever account is connected, so only when asked for.
    if (parse_switch(qEnvironmentVariable("MORVANE_CLASSIC_LATENCY_AUTOTEST")).value_or(false))
        s.latency_self_test.schedule();
}

} // namespace morvane
