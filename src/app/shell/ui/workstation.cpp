/*
 * Owns the services and takes them through their life: build, wire, start, shut down, destroy.
 * Wiring comes before starting, so that signals sent during the start find their handlers. The
 * wiring functions keep references to the one Services object, which therefore has to outlive the
 * shutdown steps they add.
 */
#include "app/shell/ui/workstation.h"

#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/platform/app_info.h"
#include "chart/plot/ui/coverage_fill.h"

namespace morvane {

Workstation::Workstation(const Environment& environment)
    : _services(std::make_unique<Services>(environment)) {
    _wire();
    _start();
}

Workstation::~Workstation() {
    // The steps hold references into the services, so they run while the services still exist.
    _services->shutdown.run();
    _services.reset();
    // What the window's painting kept on this thread goes with it.
    plot::release_fill_memory();
}

MainWindow& Workstation::window() {
    return _services->window;
}

// Handlers of one signal run in this order.
void Workstation::_wire() {
    Services& s = *_services;
    wire_window(s);
    wire_data_servers(s);
    wire_feeds(s);
    wire_loading(s);
    wire_workspace(s);
    wire_preferences(s);
    wire_tool_templates(s);
    wire_chart_sync(s);
    wire_symbols(s);
    wire_status(s);
    wire_alerts(s);
    wire_replay(s);
    wire_trade_account(s);
    wire_live_trades(s);
    wire_demo_engine(s);
    wire_quote_lines(s);
    wire_trade_marks(s);
    wire_trade_history(s);
    wire_updates(s);
    wire_support(s);
    wire_broker_gateway(s);
    wire_broker_sessions(s);
    wire_order_entry(s);
    wire_trade_lines(s);
    wire_pending_orders(s);
}

void Workstation::_start() {
    Services& s = *_services;
    s.catalog_sync.sync_symbols_from_server();
    // Feed and control get their address before the servers, the feed monitor and the restored
    // charts come to life.
    s.feed.set_api_base_url(s.data_server.api_base_url());
    s.control.set_api_base_url(s.data_server.api_base_url());
    s.servers.start();
    s.feed_monitor.start();
    s.workspace.restore_snapshot();
    s.trade_accounts_menu.refresh_trade_accounts_menu();
    s.update_checks.start(CHECK_PUBLIC_MESSAGE);
}

} // namespace morvane
