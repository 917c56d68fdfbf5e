/*
 * Wires order entry, position actions, money management and the pending order drags to each other
 * and to the charts. Orders start from a panel's trade panel or from gestures in its view; both
 * end in order entry under a chart id. Opened positions and changed levels then flow to money
 * management, which gets its clock, symbol figures and preferred chart through callbacks set here.
 * The collaborators are set before the signals that use them are connected, and panels are wired
 * as they are announced, so this has to run before the panels open.
 */
#include "app/panel/trade_ui_store.h"
#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/trade_panel.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/theming/ui/center_on_main.h"
#include "base/theming/ui/form_widgets.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/accounts/broker_time.h"
#include "trading/orders/ui/money_management_dialog.h"

#include <QScreen>
#include <algorithm>

namespace morvane {
namespace {

// Any type other than Limit and Stop counts as Market.
RiskOrderType risk_order_type(TradeType type) {
    if (type == TradeType::Limit)
        return RiskOrderType::Limit;
    return type == TradeType::Stop ? RiskOrderType::Stop : RiskOrderType::Market;
}

// Each panel's trade panel comes back as it was left, and trades once an account can trade.
void wire_trade_panel(Services& s, ChartPanel& panel) {
    // Read once and captured by value: this panel's stored state and its classic orders stay under
    // the id it had on opening.
    const int chart_id = panel.chart_id();
    StateRepository& state = s.store->state();
    // Restored before trade_ui_changed is connected, so the restore is not written back through
    // that connection.
    panel.trade_panel().set_trade_ui_state(load_trade_ui_state(state, chart_id));
    // Only the starting value; enable_trading sets it again at each change of the account
    // selection.
    panel.trade_panel().set_trading_enabled(s.order_entry.can_trade());
    QObject::connect(
        &panel, &ChartPanel::trade_ui_changed, &s.order_entry,
        [&state, chart_id](const TradeUiState& ui) { store_trade_ui_state(state, chart_id, ui); });
    QObject::connect(
        &panel, &ChartPanel::trade_action_requested, &s.order_entry,
        [&s, chart_id](const TradePanelAction& action) {
            // An action without a chart price is sent with an expected price of 0.0.
            s.order_entry.request_classic_order(
                chart_id, {.symbol = action.symbol,
                           .side = action.side,
                           .volume = action.volume,
                           .trade_type = risk_order_type(action.trade_type),
                           .expected_price = action.chart_price ? action.chart_price->price : 0.0});
        });
}

void open_money_management(Services& s) {
    // Read anew at each opening. A failed read ends in a message, and no dialog is built, since
    // *loaded holds settings only on success.
    const Result<MoneyManagementSettings> loaded = load_money_management_settings(s.store->state());
    if (!loaded) {
        MessageBoxes(s.window).critical("Money Management",
                                        "Failed to open Money Management dialog.\n\n" +
                                            loaded.error().message);
        return;
    }
    auto* dialog = new MoneyManagementDialog(*loaded, s.store->state(), s.status, &s.window);
    // A window without a screen skips the limit. The size is settled before centring, so that the
    // dialog is centred as it will be shown.
    if (const QScreen* screen = s.window.screen())
        dialog->fit_within(screen->availableGeometry());
    center_on_main(*dialog, s.window);
    show_modal(dialog);
}

// Buy, Sell and the chart's trade tools are offered while the selection can trade.
void enable_trading(Services& s) {
    for (ChartPanel* panel : s.panels.all()) {
        if (panel)
            panel->trade_panel().set_trading_enabled(s.order_entry.can_trade());
    }
}

RiskOrderType risk_order_type(const QString& name) {
    // Spaces and case do not count: " Limit " gives Limit. An empty or unknown name gives Market.
    const QString type = name.trimmed().toLower();
    return type == "limit"  ? RiskOrderType::Limit
           : type == "stop" ? RiskOrderType::Stop
                            : RiskOrderType::Market;
}

// The chart's trading gestures go to order entry under the panel's chart id at the time.
void wire_chart_trades(Services& s, int slot, NativeChartView& view) {
    // Asked at each gesture, not once, so a changed chart id is followed. Without a panel in the
    // slot the id falls back to the slot's number plus one: slot 0 gives chart 1.
    const auto chart_id = [&s, slot] {
        const ChartPanel* panel = s.panels.at(slot);
        return panel ? panel->chart_id() : slot + 1;
    };
    QObject::connect(&view, &NativeChartView::magic_trade_requested, &s.order_entry,
                     [&s, chart_id](double entry, double stop, const QString& type) {
                         // An entry of 0 or less means that no entry was given: 0 becomes nullopt,
                         // while 1.105 is passed on. The stop goes through unchanged.
                         s.order_entry.request_magic_trade(
                             chart_id(), entry > 0 ? std::optional(entry) : std::nullopt, stop,
                             risk_order_type(type));
                     });
    QObject::connect(
        &view, &NativeChartView::parallel_trade_requested, &s.order_entry,
        [&s, chart_id](double stop) { s.order_entry.request_parallel_trade(chart_id(), stop); });
    // No chart id is added here; the signal's arguments go to the drags as they are.
    QObject::connect(&view, &NativeChartView::pending_order_set_requested, &s.pending_drags,
                     &PendingOrderDrags::request_place_from_chart);
}

// The buttons on a chart's trade lines: a position's close, partial closes, stop to entry and
// level cancels, and a pending order's cancel.
void wire_trade_line_actions(Services& s, NativeChartView& view) {
    QObject::connect(&view, &NativeChartView::trade_line_action_requested, &s.position_actions,
                     [&s](std::int64_t ticket, const QString& symbol, const QString& action) {
                         s.position_actions.on_trade_line_action(ticket, symbol, action);
                     });
    QObject::connect(&view, &NativeChartView::pending_order_cancel_requested, &s.position_actions,
                     [&s](const QString& client_tag, std::int64_t ticket, const QString& symbol) {
                         // The values are tidied before the request: a ticket of -1 becomes 0, "
                         // eurusd " becomes "EURUSD". The last argument tells a cancel on the
                         // chart from one in the dock, which sends "panel".
                         s.position_actions.request_pending_order_cancel(
                             client_tag.trimmed(), std::max<std::int64_t>(ticket, 0),
                             symbol.trimmed().toUpper(), "chart");
                     });
}

} // namespace

void wire_order_entry(Services& s) {
    s.order_entry.set_account_source(&s.order_account);
    s.order_entry.set_charts(&s.order_charts);
    s.order_entry.set_follow_up(&s.order_follow_up);
    s.order_entry.set_latency(&s.classic_latency);
    s.position_actions.set_account_source(&s.order_account);
    s.position_actions.set_follow_up(&s.order_follow_up);
    // Both ways lead to the records: a new position is registered on opening, and one whose levels
    // were modified is registered after that.
    QObject::connect(&s.order_entry, &OrderEntry::position_opened, &s.money_management,
                     &MoneyManagement::register_opened);
    QObject::connect(&s.position_actions, &PositionActions::levels_modified, &s.money_management,
                     &MoneyManagement::register_after_level_modify);
    s.money_management.set_auto_rr(&s.auto_rr_charts, &s.kept_drawing_boxes);
    s.managed_symbol_math.set_account_source(&s.order_account);
    s.money_management.set_symbol_math(&s.managed_symbol_math);
    // New records read their symbols' figures again once the catalog has stored new ones.
    QObject::connect(&s.catalog_sync, &SymbolCatalogSync::synced, &s.money_management, [&s] {
        // Both sources of figures have to be told, or one would go on with the old metadata.
        s.managed_math.metadata_changed();
        s.managed_symbol_math.metadata_changed();
    });
    // Boxes and records of a broker's positions go by the broker's clock, and stand on the chart
    // that the position's lines prefer.
    s.money_management.set_broker_clock(
        {.chart_time =
             [&s](EpochSeconds open_time, const QString& account) {
                 // The account goes along with the time, because the broker's clock is looked up
                 // per account.
                 return s.broker_time->position_time_for_chart(double(open_time), account);
             },
         .has_offset =
             [&s](const QString& account) {
                 return broker_time_context_has_offset(s.broker_time->current_context(account));
             }});
    s.money_management.set_preferred_chart(
        [&s](Ticket ticket, const QString& account, const QString& symbol) {
            // A ticket of 0 or less has no snapshot to look up, so the choice is made with an
            // empty list of holding charts.
            const std::vector<int> holding =
                ticket > 0 ? s.trade_rays.get_position_snapshot(ticket, account).chart_ids
                           : std::vector<int>{};
            return s.trade_line_steps.preferred_chart_id(ticket, account, symbol, holding);
        });
    // Shown means that the snapshot names at least one chart; a ticket of 0 or less never counts
    // as shown.
    s.money_management.set_position_shown([&s](Ticket ticket, const QString& account) {
        return ticket > 0 && !s.trade_rays.get_position_snapshot(ticket, account).chart_ids.empty();
    });
    // The link back: money management asks the line steps for a preferred chart, and they ask it
    // which chart manages a uid.
    s.trade_line_steps.set_managed_chart(
        [&s](const QString& uid) { return s.money_management.managed_chart(uid); });
    // A position that a gateway's stream brings between polls is registered and gets its box at
    // once, after its lines are drawn.
    s.gateway_trade_lines.set_auto_rr(
        [&s](const MonitorAccountKey& account, const std::vector<PositionRow>& positions) {
            // The arguments change places here: the stream gives the account first, money
            // management takes the positions first.
            s.money_management.apply_broker_stream_positions(positions, account);
        });
    s.pending_drags.set_account_source(&s.order_account);
    // One report serves two users in a fixed order: the trade rays take the whole payload first,
    // then the drags take its shapes.
    QObject::connect(&s.chart_sync.persistence(), &DrawingsPersistence::drawings_reported,
                     &s.pending_drags,
                     [&s](int chart_id, const QString& symbol, const QString&,
                          const drawings::DrawingsPayload& payload) {
                         s.trade_rays.handle_drawings_changed(chart_id, symbol, payload);
                         s.pending_drags.process_drawings(chart_id, symbol, payload.shapes);
                     });
    // Wired per view, so a view attached later gets its own connections; the slot is kept to find
    // the panel at the time of a gesture.
    QObject::connect(&s.panels, &OpenPanels::view_attached, &s.order_entry,
                     [&s](int slot, NativeChartView* view) {
                         wire_chart_trades(s, slot, *view);
                         wire_trade_line_actions(s, *view);
                     });
    QObject::connect(&s.trade_account, &AccountSelection::selection_changed, &s.order_entry,
                     [&s] { enable_trading(s); });
    QObject::connect(&s.panels, &OpenPanels::panel_opened,
                     [&s](int, ChartPanel* panel) { wire_trade_panel(s, *panel); });
    s.window.commands().bind(Command::MoneyManagement, [&s] { open_money_management(s); });
}

} // namespace morvane
