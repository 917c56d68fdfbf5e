// The open chart panels as money management sees them: where a position's risk/reward box can be
// drawn, and the charts that draw and remove it.
#pragma once

#include "trading/orders/money/auto_rr_ports.h"

namespace morvane {

class PanelOrderCharts;
class OpenPanels;

class PanelAutoRrCharts final : public AutoRrCharts {
public:
    PanelAutoRrCharts(const OpenPanels& panels, const PanelOrderCharts& charts)
        : _panels(panels), _charts(charts) {}

    std::optional<QString> chart_symbol(int chart_id) const override;
    std::vector<int> charts_of(const QString& symbol) const override;
    bool create_auto_rr(int chart_id, double entry, double sl, int candles,
                        const AutoRrIdentity& identity) override;
    void remove_auto_rr(int chart_id, const AutoRrIdentity& identity) override;

private:
    const OpenPanels& _panels;
    const PanelOrderCharts& _charts;
};

} // namespace morvane
