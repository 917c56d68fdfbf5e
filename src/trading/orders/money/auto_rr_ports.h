// What money management needs of the charts and of the kept drawings to give each managed position
// its risk/reward box, and to take it away when the position closes.
#pragma once

#include "base/core/time_units.h"
#include "trading/orders/money/auto_rr_policy.h"

namespace morvane {

// The position that a box is drawn for; its open time is on the charts' clock.
struct AutoRrIdentity {
    QString uid;
    Ticket ticket = 0;
    QString account_key;
    QString symbol;
    QString side;
    EpochSeconds open_time = 0;
};

class AutoRrCharts {
public:
    virtual ~AutoRrCharts() = default;
    // None when no panel with a chart has that id.
    virtual std::optional<QString> chart_symbol(int chart_id) const = 0;
    // The charts that show the symbol, in slot order.
    virtual std::vector<int> charts_of(const QString& symbol) const = 0;
    // The chart has drawn the box, in place of any of the same position, when this returns true.
    virtual bool create_auto_rr(int chart_id, double entry, double sl, int candles,
                                const AutoRrIdentity& identity) = 0;
    virtual void remove_auto_rr(int chart_id, const AutoRrIdentity& identity) = 0;
};

class AutoRrDrawings {
public:
    virtual ~AutoRrDrawings() = default;
    // The kept lists of the symbol: the preferred chart's first, then those of the charts that
    // show it, then the rest.
    virtual std::vector<CachedShapes> cached_shapes(const QString& symbol,
                                                    std::optional<int> preferred_chart) = 0;
    // Takes the owner's boxes out of every kept list of its symbol, saves the lists that changed
    // and brings the charts that share them up to date.
    virtual void remove_boxes(const BoxOwner& owner, std::optional<int> chart_id) = 0;
};

} // namespace morvane
