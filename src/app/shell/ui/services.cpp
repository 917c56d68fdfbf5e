#include "app/shell/ui/services.h"

#include "trading/accounts/trade_texts.h"
#include "trading/model/trade_session.h"

#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/gateway_account_tester.h"
#include "app/shell/ui/top_bar.h"
#include "base/core/files.h"
#include "base/core/text.h"
#include "data/auth/credentials.h"
#include "data/loading/symbol_precision.h"
#include "trading/accounts/account_gateway.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"

#include <thread>

namespace morvane {
namespace {

TokenProvider saved_token(CandleStore& store) {
    return [&store] { return get_desktop_token(store.state()); };
}

Workspace::PanelFactory panel_factory(Services& s) {
    return [&s](const QStringList& symbols, QWidget& parent) {
        return new ChartPanel(symbols, s.theme.mode(), s.clock, s.scheduler, s.session_times,
                              &parent);
    };
}

// The figures of the data server's symbol metadata that the charts go by.
LocalTradeMath::ChartMetadata chart_metadata_of(const ChartLoading& loading) {
    return [&loading](const QString& symbol) {
        return loading.symbol_precision().chart_symbol_metadata_for(symbol);
    };
}

} // namespace

Services::Services(const Environment& environment)
    : clock(environment.clock),
      scheduler(environment.scheduler),
      store(environment.store),
      site(environment.site),
      gates(environment.gates),
      settings_file(settings_writer),
      settings(store->state(), environment.profile),
      theme(settings_file.get_theme_mode()),
      status(clock),
      servers(store->state(), site, get_desktop_token(store->state()), scheduler),
      connections(scheduler),
      catalog_sync(store->symbols(), store->state(), saved_token(*store), scheduler),
      data_server(servers, catalog_sync, connections),
      feed(store->candles(), saved_token(*store), clock, scheduler),
      control(saved_token(*store), clock, scheduler),
      feed_monitor([this] { return feed.get_stats(); }, clock, scheduler),
      session_times(clock, settings_writer, site.api_base_url()),
      symbols(store->symbols(), store->state()),
      tradable_symbols(store->state(), workers),
      symbol_mapping(status),
      window(theme, scheduler, gates),
      tray(window, make_red_dot_icon()),
      panel_host(panels),
      chart_sync(store, panels, scheduler),
      loading(panel_host, feed, control, *store, settings, clock, scheduler),
      replay(window, panels, status, theme, store, feed, loading, scheduler, workers),
      workspace(*store, symbols, panels, window.workspace_area(), loading, panel_factory(*this)),
      plan_selector(window.top_bar().plan_combo(), workspace),
      reply_plan(store->state()),
      quote_lines(panels, store->state()),
      alerts(store->alerts(), clock),
      alert_announcer(alert_sounds, settings, tray, status, clock, scheduler),
      panel_alerts(panels, alerts, store->candles(), window),
      update_checks(site.get_auth_base_url(), data_dir(), saved_token(*store), settings_file, tray,
                    scheduler),
      public_messages(site.get_auth_base_url(), saved_token(*store), workers, clock),
      appearance(store->state(), panels, theme, status),
      sessions(settings, store->candles(), panels, theme, status, settings_writer),
      switches(store->state()),
      general_settings(settings, feed, panels, theme, status, clock),
      demo_engine(std::make_shared<DemoEngine>(store->db_path(), clock)),
      gateway_sessions(std::make_shared<GatewaySessions>(clock, GatewayUrls(environment.gateway))),
      broker_time(std::make_shared<BrokerTime>(clock)),
      checked_gateway(std::make_shared<CheckedGateway>(
          gates.remote_broker_disabled ? make_detached_gateway()
                                       : make_session_gateway(gateway_sessions))),
      broker_gateway(make_account_gateway(checked_gateway, broker_time)),
      gateway_urls(environment.gateway),
      gateway_tester(gates.remote_broker_disabled ? nullptr
                                                  : make_gateway_account_tester(gateway_sessions)),
      trade_client(demo_engine, TradeTransport(broker_gateway), clock),
      account_symbol_maps(store->symbol_mappings()),
      trade_account({.state = store->state(),
                     .demo_accounts = store->demo_accounts(),
                     .linked_accounts = store->linked_accounts(),
                     .demo_engine = demo_engine,
                     .gateway = broker_gateway,
                     .status = status,
                     .clock = clock,
                     .gates = gates}),
      symbol_account(trade_account, account_symbol_maps, trade_client),
      live_trades({.selection = trade_account,
                   .book = live_book,
                   .client = trade_client,
                   .symbol_maps = account_symbol_maps,
                   .linked_accounts = store->linked_accounts(),
                   .workers = workers,
                   .clock = clock,
                   .scheduler = scheduler}),
      gateway_refusals(clock),
      trade_monitor_errors(
          {.selection = trade_account,
           .accounts = store->linked_accounts(),
           .gateway = *broker_gateway,
           .refusals = gateway_refusals,
           .clock = clock,
           .scheduler = scheduler,
           .toast = [this](const QString& text,
                           Millis duration) { status.show_chart_panel_toast(text, {}, duration); },
           .chart_symbol =
               [this] { return text_or(panels.primary_chart_symbol().trimmed(), "EURUSD"); }}),
      broker_sessions(
          {.selection = trade_account,
           .state = store->state(),
           .refusals = gateway_refusals,
           .monitor_errors = trade_monitor_errors,
           .broker_time = *broker_time,
           .client = trade_client,
           .status = status,
           .workers = workers,
           .scheduler = scheduler,
           .clock = clock,
           .road = make_gateway_road(gateway_sessions, GatewayUrls(environment.gateway)),
           .desktop_token = saved_token(*store),
           .client_instance_id =
               [this] { return settings.get_broker_gateway_client_instance_id(); },
           .relay_password = settings.get_relay_probe_password(),
           .chart_symbol = [this] { return panels.primary_chart_symbol(); },
           .broker_symbol =
               [this](std::int64_t account_id, const QString& symbol) {
                   return account_symbol_maps
                       .get_account_symbol_map(
                           selected_mapping_scope(trade_account.selection(), account_id))
                       .resolve_trade_symbol(symbol);
               },
           .broker_account = [this](std::int64_t account_id) -> std::optional<Json> {
               auto cached = store->linked_accounts().get_broker_account_cache(account_id);
               return cached ? *cached : std::nullopt;
           }}),
      live_gateway(broker_sessions, *broker_time),
      trade_accounts_menu(window.menus(), window.commands(), trade_account, store->demo_accounts(),
                          store->linked_accounts()),
      level_traces(store->state(), clock,
                   [this](EpochMillis time) {
                       return format_trade_time_text(double(time), settings.get_time_zone());
                   }),
      classic_latency(clock),
      trade_history({.selection = trade_account,
                     .state = store->state(),
                     .demo = demo_engine,
                     .client = trade_client,
                     .symbol_maps = account_symbol_maps,
                     .traces = level_traces,
                     .workers = workers,
                     .clock = clock,
                     .scheduler = scheduler}),
      history_steps(trade_history, level_traces, classic_latency),
      history_broker_clock(*broker_time),
      order_math(store->symbols(), demo_engine, chart_metadata_of(loading)),
      order_account({trade_account, live_book, trade_client, account_symbol_maps,
                     store->linked_accounts(), order_math, trade_account.session_refusal()}),
      order_charts(panels),
      order_follow_up(live_trades, &live_book),
      order_entry(
          {.clock = clock,
           .scheduler = scheduler,
           .workers = workers,
           .status = status,
           .state = store->state(),
           .local_math = order_math,
           .pending = pending_orders,
           .gates = gates,
           .sleep = [](Millis pause) { std::this_thread::sleep_for(pause); },
           .alert_last_price =
               [this](const QString& symbol) { return alerts.last_price(symbol).value_or(0.0); }}),
      position_actions({workers, status, store->state(), order_math, pending_orders}),
      managed_positions(store->state()),
      managed_math(store->symbols(), demo_engine, chart_metadata_of(loading),
                   LocalTradeMath::Reading::OncePerSymbol, &clock),
      live_trades_math(store->symbols(), demo_engine, chart_metadata_of(loading),
                       LocalTradeMath::Reading::OncePerSymbol, &clock),
      managed_symbol_math(workers, managed_math),
      money_management({clock, scheduler, store->state(), managed_positions, managed_math,
                        position_actions, [this] { return trade_account.monitor_account_key(); },
                        &status, [this] { return trade_account.selection().is_broker(); }}),
      local_drawings(store->state()),
      kept_drawing_boxes(chart_sync.persistence(), local_drawings),
      auto_rr_charts(panels, order_charts),
      pending_drags({clock, scheduler, workers, status, pending_orders,
                     [this] { return trade_account.monitor_account_key(); }}),
      money_management_steps(money_management),
      trade_holds(clock),
      trade_lines_host({panels, theme, store->symbols(), demo_engine, trade_account, order_account,
                        workers, live_book, pending_orders, position_actions, store->state(),
                        status, live_trades, trade_holds}),
      trade_sync_holds(clock),
      trade_rays(clock, scheduler, trade_lines_host, trade_lines_host),
      trade_line_steps(trade_rays, trade_lines_host, classic_latency),
      lines_follow_up(order_follow_up, trade_rays, trade_holds),
      pending_records(clock, pending_orders),
      pending_order_lines({trade_lines_host, trade_rays, trade_sync_holds,
                           [this] { live_book.notify_changed(); },
                           [this] { trade_sync_bursts.kick_sync_burst(); }}),
      gateway_trade_lines({trade_rays, trade_line_steps, trade_holds, classic_latency, live_book}),
      trade_sync_bursts(
          {scheduler,
           [this] { return is_broker_gateway_session(trade_account.connection().session); },
           [this] { live_trades.schedule_live_trades_poll(true, true); }}),
      pending_lines(trade_lines_host, trade_rays, trade_holds),
      pending_sync({clock, pending_orders, live_book}),
      pending_edits({clock, workers, status, pending_orders,
                     [this] { return trade_account.monitor_account_key(); }}),
      quote_line_steps(quote_lines),
      broker_partial_close_holds(clock),
      partial_hold_steps(broker_partial_close_holds,
                         [this](const QString& key, Ticket ticket) {
                             return trade_holds.visual_open_hold_active(key, ticket);
                         }),
      stream_lookups(account_symbol_maps, trade_account, order_math, trade_holds),
      stream_reducer({clock, *broker_time, broker_partial_close_holds, stream_lookups}),
      stream_fold(gateway_sessions, stream_reducer),
      gateway_check(std::make_shared<GatewayCommandCheck>(GatewayCommandParts{
          .road = make_gateway_road(gateway_sessions, GatewayUrls(environment.gateway)),
          .reconnect_lock = broker_sessions.reconnect_lock(),
          .refusals = gateway_refusals,
          .broker_time = *broker_time,
          .state = store->state(),
          .accounts = store->linked_accounts(),
          .clock = clock,
          .desktop_token = saved_token(*store),
          .client_instance_id = [this] { return settings.get_broker_gateway_client_instance_id(); },
          .probe_active =
              [sessions = gateway_sessions](const TradeSessionId& session, Millis timeout) {
                  const GatewayProbeResult probe =
                      sessions->broker_gateway_probe_status(session, timeout);
                  return probe.ok && !probe.status.server_session_dead;
              },
          .session_login =
              [sessions = gateway_sessions](const TradeSessionId& session) {
                  return sessions->broker_gateway_connection_status(session).trading_account;
              }})),
      gateway_command_host({.selection = trade_account,
                            .sessions = broker_sessions,
                            .book = live_book,
                            .accounts = store->linked_accounts()},
                           gateway_check),
      live_steps({&trade_holds, &history_steps, &trade_line_steps, &pending_sync,
                  &money_management_steps, &quote_line_steps, &trade_monitor_errors,
                  &partial_hold_steps}) {
    position_actions.set_partial_close_holds(&broker_partial_close_holds);
    checked_gateway->set_check(gateway_check);
    live_gateway.set_stream_fold(&stream_fold);
}

} // namespace morvane
