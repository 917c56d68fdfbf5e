/*
 * Answers order entry's questions through one lookup by chart id, which walks the open panels
 * again at each call, so no panel pointer is kept between calls.
 */
#include "app/shell/ui/panel_order_charts.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"

namespace morvane {

ChartPanel* PanelOrderCharts::panel_by_chart_id(int chart_id) const {
    // Zero and negative ids match nothing, not even a panel that itself reports such an id.
    if (chart_id <= 0)
        return nullptr;
    for (ChartPanel* panel : _panels.all()) {
        if (panel && panel->chart_id() == chart_id)
            return panel;
    }
    return nullptr;
}

std::optional<QString> PanelOrderCharts::symbol(int chart_id) const {
    const ChartPanel* panel = panel_by_chart_id(chart_id);
    return panel ? std::optional(panel->symbol()) : std::nullopt;
}

// A chart that is not open and a chart without a price both give 0.
double PanelOrderCharts::last_price(int chart_id) const {
    const ChartPanel* panel = panel_by_chart_id(chart_id);
    const std::optional<LastPrice> last = panel ? panel->last_price() : std::nullopt;
    return last ? last->price : 0.0;
}

void PanelOrderCharts::clear_parallel_draft(int chart_id) {
    if (ChartPanel* panel = panel_by_chart_id(chart_id))
        panel->clear_parallel_trade_draft();
}

} // namespace morvane
