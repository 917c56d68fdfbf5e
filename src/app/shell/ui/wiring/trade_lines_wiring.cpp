#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/orders/pending/pending_order_policy.h"

namespace morvane {

namespace {

int chart_id_at(const OpenPanels& panels, int slot) {
    const ChartPanel* panel = panels.at(slot);
    return panel ? panel->chart_id() : slot + 1;
}

} // namespace

// Positions and pending orders of the selected account stand on the charts as trade lines.
void wire_trade_lines(Services& s) {
    s.trade_rays.set_pending_source(&s.trade_lines_host);
    s.trade_rays.set_sync_suspension(
        [&s](int chart_id) { return s.trade_sync_holds.is_suspended(chart_id); });
    s.trade_rays.set_drag_port(&s.trade_lines_host);
    s.trade_rays.set_latency_trace(&s.classic_latency);
    // Polled pending orders become order entry's records; a drag of one of their lines goes to
    // order entry's drag flow.
    s.trade_line_steps.set_pending_records(&s.pending_records);
    s.trade_line_steps.set_holds(&s.trade_holds);
    s.trade_holds.set_comment_tag_reader(&pending_client_tag_from_comment);
    s.pending_drags.set_lines(&s.pending_order_lines);
    // A gateway session's stream moves the lines before its book is applied.
    s.live_gateway.set_fast_trade_visuals(&s.gateway_trade_lines);
    // A trade command is followed by a burst of polls.
    s.lines_follow_up.set_sync_bursts(&s.trade_sync_bursts);
    s.trade_lines_host.set_sync_bursts(&s.trade_sync_bursts);
    s.classic_latency.set_line_removal(&s.trade_line_steps);
    // Order entry's follow-up reaches the lines first, then the live trades.
    s.order_entry.set_follow_up(&s.lines_follow_up);
    s.position_actions.set_follow_up(&s.lines_follow_up);
    QObject::connect(&s.chart_sync.persistence(), &DrawingsPersistence::trade_positions_changed,
                     &s.trade_rays, &TradeRaysManager::handle_trade_positions_changed);

    // A new view, after a layout or workspace change, and a chart that shows another symbol get
    // the lines that belong there at once.
    QObject::connect(&s.panels, &OpenPanels::view_attached, [&s](int slot, NativeChartView* view) {
        const int chart_id = chart_id_at(s.panels, slot);
        QObject::connect(view, &NativeChartView::trade_tool_mode_changed, &s.trade_rays,
                         [&s, chart_id](const QString& mode, bool active) {
                             s.trade_sync_holds.on_trade_tool_mode_changed(chart_id, mode, active);
                         });
        s.trade_rays.schedule_chart_flush(chart_id, {}, 0ms);
    });
    QObject::connect(&s.panels, &OpenPanels::selection_changed, &s.trade_rays,
                     [&s](int slot, const QString&, const QString&) {
                         s.trade_rays.schedule_chart_flush(chart_id_at(s.panels, slot), {}, 0ms);
                     });
    // The money texts follow the symbols' figures that the catalog brings.
    QObject::connect(&s.catalog_sync, &SymbolCatalogSync::synced, &s.trade_rays,
                     [&s] { s.trade_rays.symbol_metadata_changed(); });
    // The entry lines take the theme's accent.
    QObject::connect(&s.theme, &CurrentTheme::changed, &s.trade_rays, [&s](ThemeMode) {
        for (const int chart_id : s.trade_lines_host.open_chart_ids())
            s.trade_rays.schedule_chart_flush(chart_id, {}, 0ms);
    });
}

} // namespace morvane
