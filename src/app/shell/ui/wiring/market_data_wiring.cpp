/*
 * Joins the server list, the feeds and the control reports to the widgets that show them. The
 * server panel and the server manager talk through signals in both directions: picks, additions
 * and refreshes go to the manager, and the list and active address come back. A changed API
 * address is passed on to its users in one handler, and clock and live line reports are spread
 * over the open panels. Servers and feeds each add their stop to the shutdown sequence.
 */
#include "app/panel/candle_countdown.h"
#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/status_line.h"
#include "app/shell/ui/wiring/wiring.h"
#include "data/servers/ui/server_panel.h"

namespace morvane {
namespace {

// Subtracted from the corner, so the panel ends 8 pixels left of it and 6 above it.
constexpr QPoint SERVER_PANEL_GAP(8, 6);

// It opens above the speed label, which was pressed.
void toggle_server_panel(ServerPanel& panel, ServerManager& servers, const StatusLine& line) {
    if (panel.isVisible()) {
        panel.hide();
        return;
    }
    // An empty list asks for a refresh; servers that arrive later reach the open panel through
    // servers_updated.
    if (servers.servers().empty())
        servers.refresh_from_server();
    panel.update_servers(servers.servers());
    panel.set_active_base_url(servers.get_current_base_url());
    // Worked in screen coordinates. With the corner at (1000, 700) and a panel of 300 by 200,
    // whose bottomRight is (299, 199), the panel moves to (693, 495).
    const QPoint corner = line.mapToGlobal(line.rect().topRight());
    panel.move(corner - panel.rect().bottomRight() - SERVER_PANEL_GAP);
    panel.show();
}

} // namespace

void wire_data_servers(Services& s) {
    // The window is the parent and deletes the panel. The panel is also the receiver of the
    // speed_pressed connection, so the captured pointer is not used after that.
    auto* panel = new ServerPanel(&s.window);
    // The signal below reports only later changes, so the present theme is applied by hand.
    panel->apply_theme(s.theme.mode());
    QObject::connect(&s.theme, &CurrentTheme::changed, panel, &ServerPanel::apply_theme);
    QObject::connect(&s.servers, &ServerManager::servers_updated, panel,
                     &ServerPanel::update_servers);
    QObject::connect(&s.servers, &ServerManager::server_selected, panel,
                     &ServerPanel::set_active_base_url);
    QObject::connect(panel, &ServerPanel::refresh_requested, &s.servers,
                     &ServerManager::refresh_from_server);
    QObject::connect(panel, &ServerPanel::server_add_requested, &s.servers,
                     &ServerManager::add_local_server);
    QObject::connect(panel, &ServerPanel::server_row_selected, &s.servers,
                     &ServerManager::select_manual);
    QObject::connect(&s.window.status_line(), &StatusLine::speed_pressed, panel, [&s, panel] {
        toggle_server_panel(*panel, s.servers, s.window.status_line());
    });
    s.shutdown.add(ShutdownStage::Servers, [&s] { s.servers.stop(); });
}

void wire_feeds(Services& s) {
    // These two get the present address at once; the feed and the control reports get theirs here
    // only when it changes.
    s.session_times.set_api_base_url(s.data_server.api_base_url());
    s.panel_host.set_api_base_url(s.data_server.api_base_url());
    QObject::connect(&s.data_server, &DataServerLink::api_base_changed, &s.panels,
                     [&s](const QString& api_base_url) {
                         s.session_times.set_api_base_url(api_base_url);
                         s.panel_host.set_api_base_url(api_base_url);
                         s.feed.set_api_base_url(api_base_url);
                         s.control.set_api_base_url(api_base_url);
                     });
    QObject::connect(&s.feed, &ChartFeed::provider_state_changed, &s.data_server,
                     &DataServerLink::on_chart_provider_state);

    // A snapshot repeats the last time record, which a countdown would take for the present.
    QObject::connect(
        &s.control, &ControlReports::snapshot_changed, &s.panels,
        [&s, handed = std::optional<StorageTime>()](const ControlSnapshot& snapshot) mutable {
            // The lambda remembers the last record it handed out. Records A, A, none, B move the
            // countdowns twice, at the first A and at B.
            if (!snapshot.storage_time || snapshot.storage_time == handed)
                return;
            handed = snapshot.storage_time;
            for (ChartPanel* panel : s.panels.all())
                panel->countdown().update_candle_countdown_clock(*handed);
        });
    QObject::connect(&s.feed_monitor, &FeedMonitor::live_line_sampled, &s.panels,
                     [&s](LiveLineState state) {
                         for (ChartPanel* panel : s.panels.all())
                             panel->set_global_live_line_state(state);
                     });

    // The monitor and the catalog sync are stopped ahead of the feed and the control reports.
    s.shutdown.add(ShutdownStage::Feeds, [&s] {
        s.feed_monitor.stop();
        s.catalog_sync.stop();
        s.feed.stop();
        s.control.stop();
    });
}

} // namespace morvane
