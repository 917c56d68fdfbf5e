// What the records and listed orders of a demo account become at each poll: the demo engine's book
// is the whole truth, so every order in it has exactly one record, tied to the chart that draws it,
// and an order that left it has none.
#pragma once

#include "trading/lines/trade_chart_routing.h"
#include "trading/model/trade_rows.h"
#include "trading/orders/pending/pending_order_state.h"

#include <set>
#include <vector>

namespace morvane {

struct DemoPendingProjection {
    PendingOrderStates states; // The account's records, by tag.
    // The account's listed orders, by symbol, then ticket, then tag.
    std::vector<PendingOrderRow> live_orders;
    std::set<QString> keep_tags;
};

struct DemoPendingProjectionInputs {
    const std::vector<PendingOrderState>& existing_states;
    const std::vector<PendingOrderRow>& pending_orders;
    QString account_key;
    std::vector<ChartShowing> charts; // The open charts, in panel order.
    EpochMillis now_ms = 0;
    Millis now{0}; // Monotonic.
};

// An order keeps its record's tag and chart unless the listed order names its own; a chart counts
// only while it shows the order's symbol, else the first chart that does is taken, if any.
DemoPendingProjection build_demo_pending_projection(const DemoPendingProjectionInputs& inputs);

} // namespace morvane
