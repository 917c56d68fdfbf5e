// What a poll of the account's pending orders writes into the record of one of them.
#pragma once

#include "trading/model/trade_rows.h"
#include "trading/orders/pending/pending_order_state.h"

namespace morvane {

struct PolledPendingOrder {
    QString client_tag;
    OrderKind kind = OrderKind::BuyLimit; // The row's pending kind, else the record's.
    int chart_id = 0;                     // The chart chosen for it; 0 for none.
    QString account_key;
    Millis now{0}; // Monotonic: when the order was seen, and for a drag's hold.
};

// A record that this system placed, sized or edited keeps its own levels and volume, filling in
// only what it lacks; any other takes the broker's. Levels that a line drag holds win over both.
PendingOrderState record_polled_pending_order(const PendingOrderState* previous,
                                              const PendingOrderRow& row,
                                              const PolledPendingOrder& polled);

} // namespace morvane
