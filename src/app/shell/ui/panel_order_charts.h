// The open chart panels as order entry sees them: by chart id, with their symbol and last price.
#pragma once

#include "trading/orders/order_entry_ports.h"

namespace morvane {

class ChartPanel;
class OpenPanels;

class PanelOrderCharts final : public OrderCharts {
public:
    explicit PanelOrderCharts(const OpenPanels& panels) : _panels(panels) {}

    // The first open panel with the id; null for none.
    ChartPanel* panel_by_chart_id(int chart_id) const;

    std::optional<QString> symbol(int chart_id) const override;
    double last_price(int chart_id) const override;
    void clear_parallel_draft(int chart_id) override;

private:
    const OpenPanels& _panels;
};

} // namespace morvane
