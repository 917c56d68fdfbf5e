/*
 * Links money management's risk/reward boxes to the open panels. Lookups by chart id go through
 * PanelOrderCharts, while the search by symbol walks the panels itself. On both paths a panel
 * counts only while it has a view, since the view draws and removes the boxes.
 */
#include "app/shell/ui/panel_auto_rr_charts.h"

#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/panel_order_charts.h"
#include "app/workspace/ui/open_panels.h"
#include "chart/trade_marks/auto_rr_policy.h"
#include "chart/view/ui/native_chart_view.h"

namespace morvane {
namespace {

AutoRrMeta meta_of(const AutoRrIdentity& identity) {
    return {identity.uid,    identity.ticket, identity.account_key,
            identity.symbol, identity.side,   identity.open_time};
}

} // namespace

// The name is trimmed and put in upper case as in charts_of, so a result from here can be passed
// there and match.
std::optional<QString> PanelAutoRrCharts::chart_symbol(int chart_id) const {
    const ChartPanel* panel = _charts.panel_by_chart_id(chart_id);
    if (!panel || !panel->view())
        return std::nullopt;
    return panel->symbol().trimmed().toUpper();
}

std::vector<int> PanelAutoRrCharts::charts_of(const QString& symbol) const {
    const QString name = symbol.trimmed().toUpper();
    std::vector<int> charts;
    for (const ChartPanel* panel : _panels.all()) {
        if (panel && panel->view() && panel->symbol().trimmed().toUpper() == name)
            charts.push_back(panel->chart_id());
    }
    // Sorted by chart id, so the answer does not depend on the order of the panels: ids found as
    // 7, 3 come back as 3, 7.
    std::ranges::sort(charts);
    return charts;
}

// False covers both a chart that is not open and a view that did not create the box; the caller
// cannot tell them apart.
bool PanelAutoRrCharts::create_auto_rr(int chart_id, double entry, double sl, int candles,
                                       const AutoRrIdentity& identity) {
    const ChartPanel* panel = _charts.panel_by_chart_id(chart_id);
    return panel && panel->view() &&
           panel->view()->create_auto_rr(entry, sl, candles, meta_of(identity));
}

void PanelAutoRrCharts::remove_auto_rr(int chart_id, const AutoRrIdentity& identity) {
    const ChartPanel* panel = _charts.panel_by_chart_id(chart_id);
    if (!panel || !panel->view())
        return;
    const AutoRrMeta meta = meta_of(identity);
    panel->view()->remove_auto_rr(&meta);
}

} // namespace morvane
