// Every long-lived object of the program, in the order of construction: each may use those above
// it. Only the wiring sees this; a feature's own classes name what they need.
#pragma once

#include "app/panel/session_times_source.h"
#include "app/preferences/ui/appearance_controller.h"
#include "app/preferences/ui/general_settings_controller.h"
#include "app/preferences/ui/sessions_controller.h"
#include "app/preferences/ui/shared_switches.h"
#include "app/shell/connection_states.h"
#include "app/shell/data_server_link.h"
#include "app/shell/feed_monitor.h"
#include "app/shell/shutdown_sequence.h"
#include "app/shell/symbols/tradable_symbols.h"
#include "app/shell/ui/history_apply_steps.h"
#include "app/shell/ui/kept_drawing_boxes.h"
#include "app/shell/ui/latency_test_host.h"
#include "app/shell/ui/lines_follow_up.h"
#include "app/shell/ui/main_window.h"
#include "app/shell/ui/panel_auto_rr_charts.h"
#include "app/shell/ui/panel_order_charts.h"
#include "app/shell/ui/panel_pending_lines.h"
#include "app/shell/ui/panel_trade_lines.h"
#include "app/shell/ui/pending_order_lines.h"
#include "app/shell/ui/quote_line_steps.h"
#include "app/shell/ui/stream_reducer_lookups.h"
#include "app/shell/ui/symbols/selected_symbol_account.h"
#include "app/shell/ui/symbols/symbol_mapping.h"
#include "app/shell/ui/trade_accounts_menu.h"
#include "app/shell/ui/workstation.h"
#include "app/support/ui/public_messages_check.h"
#include "app/update/ui/update_checks.h"
#include "app/workspace/active_symbols.h"
#include "app/workspace/drawings/local_drawings.h"
#include "app/workspace/reply_plan_selection.h"
#include "app/workspace/ui/alerts/alert_announcer.h"
#include "app/workspace/ui/alerts/panel_alerts.h"
#include "app/workspace/ui/chart_sync.h"
#include "app/workspace/ui/open_panels.h"
#include "app/workspace/ui/panel_host.h"
#include "app/workspace/ui/plan_selector.h"
#include "app/workspace/ui/quote_lines.h"
#include "app/workspace/ui/replay/replay_window_host.h"
#include "app/workspace/ui/tray_icon.h"
#include "app/workspace/ui/workspace.h"
#include "base/core/file_writer.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/theming/current_theme.h"
#include "chart/alerts/alert_controller.h"
#include "chart/alerts/ui/alert_sound_player.h"
#include "data/feeds/catalog/symbol_catalog_sync.h"
#include "data/feeds/dp_chart_feed.h"
#include "data/feeds/dp_control_session.h"
#include "data/loading/chart_loading.h"
#include "data/servers/server_manager.h"
#include "data/settings/settings.h"
#include "data/settings/settings_file.h"
#include "data/storage/candle_store.h"
#include "trading/accounts/broker_live_gateway.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_command_check.h"
#include "trading/accounts/gateway_command_host.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/live_apply_steps_chain.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/partial_close_holds.h"
#include "trading/accounts/session_stream_fold.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/trade_monitor_errors.h"
#include "trading/desktop_api/gateway_sessions.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/history/broker_history_clock.h"
#include "trading/history/level_traces.h"
#include "trading/history/trade_history.h"
#include "trading/lines/chart_trade_sync_holds.h"
#include "trading/lines/classic_latency.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_sync_bursts.h"
#include "trading/lines/ui/gateway_trade_lines.h"
#include "trading/lines/ui/trade_line_steps.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/live_follow_up.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/money/money_management_steps.h"
#include "trading/orders/order_entry.h"
#include "trading/orders/pending/pending_order_drags.h"
#include "trading/orders/pending/pending_order_edits.h"
#include "trading/orders/pending/pending_order_sync.h"
#include "trading/orders/position_actions.h"
#include "trading/orders/selected_account_source.h"

namespace morvane {

class BrokerGatewayTester;
class DemoEngine;

// Constructors start nothing: the workstation starts things once all is wired.
struct Services {
    explicit Services(const Environment& environment);

    // Shared by all.
    const Clock& clock;
    Scheduler& scheduler;
    const std::shared_ptr<CandleStore> store;
    const Site site;
    const ReleaseGates gates;
    // Saves the settings files; it outlives those that save through it.
    FileWriter settings_writer;
    SettingsFile settings_file;
    Settings settings;
    CurrentTheme theme;
    StatusMessages status;
    AlertSoundPlayer alert_sounds;
    Workers workers;
    ShutdownSequence shutdown;

    // Market data.
    ServerManager servers;
    ConnectionStates connections;
    SymbolCatalogSync catalog_sync;
    DataServerLink data_server;
    DpChartFeed feed;
    DpControlSession control;
    FeedMonitor feed_monitor;
    SessionTimesSource session_times;

    // Symbols.
    ActiveSymbols symbols;
    TradableSymbols tradable_symbols;
    SymbolMapping symbol_mapping;

    // The window and its charts.
    MainWindow window;
    TrayIcon tray;
    OpenPanels panels;
    PanelHost panel_host;
    ChartSync chart_sync;
    ChartLoading loading;
    ReplayWindowHost replay;
    Workspace workspace;
    PlanSelector plan_selector;
    ReplyPlanSelection reply_plan;
    QuoteLines quote_lines;

    // Price alerts.
    AlertController alerts;
    AlertAnnouncer alert_announcer;
    PanelAlerts panel_alerts;

    // Updates and the site's notices.
    UpdateChecks update_checks;
    PublicMessagesCheck public_messages;

    // The user's settings, as applied to the charts.
    AppearanceController appearance;
    SessionsController sessions;
    SharedSwitches switches;
    GeneralSettingsController general_settings;

    // Trading. Shared, since a trade command's worker may outlive the shutdown.
    const std::shared_ptr<DemoEngine> demo_engine;
    // Nothing opens a session while the release gates keep broker accounts off.
    const std::shared_ptr<GatewaySessions> gateway_sessions;
    // The broker's clock of each account, kept for the life of the window.
    const std::shared_ptr<BrokerTime> broker_time;
    // Trade commands of a broker account pass its check before they go out.
    const std::shared_ptr<CheckedGateway> checked_gateway;
    const std::shared_ptr<BrokerGateway> broker_gateway;
    const GatewayUrls gateway_urls;
    // The trade accounts manager's test of a broker account; null while broker accounts are off.
    const std::shared_ptr<BrokerGatewayTester> gateway_tester;
    const TradeClient trade_client;
    AccountSymbolMaps account_symbol_maps;
    AccountSelection trade_account;
    SelectedSymbolAccount symbol_account;
    LiveBook live_book;
    LiveTradesMonitor live_trades;
    GatewayRefusals gateway_refusals;
    TradeMonitorErrors trade_monitor_errors;
    // Connects a selected remote or broker account; the release switch keeps it idle.
    BrokerSessionController broker_sessions;
    // The trades monitor's side of a broker gateway session; attached only with broker accounts on.
    BrokerLiveGateway live_gateway;
    TradeAccountsMenu trade_accounts_menu;

    // Closed trades, the history of each position's levels, and the provisional order records.
    LevelTraces level_traces;
    ClassicLatency classic_latency;
    TradeHistory trade_history;
    HistoryApplySteps history_steps;
    // A broker account's deal times on the broker's clock.
    BrokerHistoryClock history_broker_clock;
    // Order entry, on the selected account.
    LocalTradeMath order_math;
    SelectedAccountSource order_account;
    PanelOrderCharts order_charts;
    LiveFollowUp order_follow_up;
    PendingOrderStates pending_orders;
    OrderEntry order_entry;
    PositionActions position_actions;
    PositionManagementStore managed_positions;
    // A symbol's figures for new money-management records, read once a symbol: a pass may take in
    // many positions of a few symbols.
    LocalTradeMath managed_math;
    // The figures that Live Trades shows prices by, read once a symbol: every redraw of a big book
    // asked the store again for each of its symbols, on the GUI thread.
    LocalTradeMath live_trades_math;
    // What the selected account says of a symbol, for new money-management records.
    AccountSymbolMath managed_symbol_math;
    MoneyManagement money_management;
    LocalDrawings local_drawings;
    KeptDrawingBoxes kept_drawing_boxes;
    PanelAutoRrCharts auto_rr_charts;
    PendingOrderDrags pending_drags;
    MoneyManagementSteps money_management_steps;
    // The trade lines on the charts.
    TradeHolds trade_holds;
    PanelTradeLines trade_lines_host;
    ChartTradeSyncHolds trade_sync_holds;
    TradeRaysManager trade_rays;
    TradeLineSteps trade_line_steps;
    LinesFollowUp lines_follow_up;
    // Polled pending orders in order entry's records, their lines for a drag, and the lines of a
    // gateway session's stream.
    PolledPendingRecords pending_records;
    PanelPendingOrderLines pending_order_lines;
    GatewayTradeLines gateway_trade_lines;
    TradeSyncBursts trade_sync_bursts;
    // The pending orders' records kept in step with the polls, and their edits from the book.
    PanelPendingLines pending_lines;
    PendingOrderSync pending_sync;
    PendingOrderEdits pending_edits;

    QuoteLineSteps quote_line_steps;

    // Partial closes held on display, and a gateway session's stream folded into the live book.
    PartialCloseHolds broker_partial_close_holds;
    PartialHoldSteps partial_hold_steps;
    ShellStreamLookups stream_lookups;
    GatewayStreamReducer stream_reducer;
    SessionStreamFold stream_fold;
    const std::shared_ptr<GatewayCommandCheck> gateway_check;
    SelectionCommandHost gateway_command_host;

    // What each applied live trades poll is followed by, in this order.
    LiveApplyStepsChain live_steps;

    // The opt-in self-test of the order latency trace.
    WorkstationLatencyTestHost latency_test_host{
        {trade_account, *gateway_sessions, *broker_time, order_entry, panels}};
    LatencySelfTest latency_self_test{latency_test_host, classic_latency, scheduler};
};

} // namespace morvane
