/*
 * Gives the pending-order code its access to the charts: the host names the open charts, the line
 * manager draws, removes and prunes lines, and the holds tell whether a cancel is still held.
 */
#include "app/shell/ui/panel_pending_lines.h"

#include "trading/lines/trade_holds.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"

namespace morvane {

std::vector<ChartShowing> PanelPendingLines::charts() const {
    std::vector<ChartShowing> charts;
    for (const int chart_id : _host.open_chart_ids())
        charts.push_back({chart_id, _host.chart_symbol(chart_id)});
    return charts;
}

// The account key comes from the caller and not from the state, which carries one of its own.
void PanelPendingLines::draw_line(const PendingOrderState& state, const QString& account_key,
                                  std::optional<Millis> delay) {
    // An absent delay leaves the timing to the line manager, whereas a delay of 0 is passed on as
    // an explicit zero.
    if (delay)
        _lines.create_pending_order_line(state.chart_id, state.symbol, state.client_tag,
                                         state.price, account_key, *delay);
    else
        _lines.create_pending_order_line(state.chart_id, state.symbol, state.client_tag,
                                         state.price, account_key);
}

void PanelPendingLines::remove_line(const QString& client_tag, Ticket ticket,
                                    const QString& account_key) {
    _lines.remove_pending_order_line(client_tag, ticket, account_key);
}

void PanelPendingLines::prune(const QString& account_key) {
    _lines.prune_pending_orders(account_key);
}

// Takes the same four values that LinesFollowUp::pending_order_canceled hands to the holds when it
// marks a cancel.
bool PanelPendingLines::cancel_hold_active(const QString& client_tag, Ticket ticket,
                                           const QString& symbol, const QString& account_key) {
    return _holds.pending_cancel_hold_active(client_tag, ticket, symbol, account_key);
}

} // namespace morvane
