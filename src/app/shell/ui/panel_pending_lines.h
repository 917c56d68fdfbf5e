// The pending-order sync's view of the charts: the open panels and their symbols, the trade lines
// manager that draws the orders, and the holds of just-cancelled orders.
#pragma once

#include "trading/orders/pending/pending_order_sync.h"

namespace morvane {

class TradeHolds;
class TradeLinesHost;
class TradeRaysManager;

class PanelPendingLines final : public PendingOrderLineSync {
public:
    PanelPendingLines(const TradeLinesHost& host, TradeRaysManager& lines, TradeHolds& holds)
        : _host(host), _lines(lines), _holds(holds) {}

    std::vector<ChartShowing> charts() const override;
    void draw_line(const PendingOrderState& state, const QString& account_key,
                   std::optional<Millis> delay) override;
    void remove_line(const QString& client_tag, Ticket ticket, const QString& account_key) override;
    void prune(const QString& account_key) override;
    bool cancel_hold_active(const QString& client_tag, Ticket ticket, const QString& symbol,
                            const QString& account_key) override;

private:
    const TradeLinesHost& _host;
    TradeRaysManager& _lines;
    TradeHolds& _holds;
};

} // namespace morvane
