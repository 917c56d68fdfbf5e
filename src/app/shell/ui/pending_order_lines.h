// Pending orders between order entry and the trade lines: the records that a poll of the account's
// orders writes, and the charts' order lines as a drag of one of them sees them.
#pragma once

#include "trading/lines/ui/trade_lines_host.h"
#include "trading/orders/pending/pending_order_drags.h"

#include <functional>

namespace morvane {

class ChartTradeSyncHolds;
class Clock;
class TradeRaysManager;

class PolledPendingRecords final : public PendingOrderRecords {
public:
    PolledPendingRecords(const Clock& clock, PendingOrderStates& states)
        : _clock(clock), _states(states) {}

    std::optional<Found> find(const QString& client_tag) const override;
    QString tag_for_ticket(const QString& account_key, Ticket ticket) const override;
    QString comment_tag(const QString& comment) const override;
    void record_polled_order(const QString& client_tag, const PendingOrderRow& row, int chart_id,
                             const QString& account_key) override;
    void drop(const QString& client_tag) override;

private:
    const Clock& _clock;
    PendingOrderStates& _states;
};

class PanelPendingOrderLines final : public PendingOrderLineViews {
public:
    struct Parts {
        const TradeLinesHost& host;
        TradeRaysManager& lines;
        const ChartTradeSyncHolds& holds;
        // The pending-order book redraws from the records; a sync burst polls the account.
        std::function<void()> refresh_book;
        std::function<void()> kick_sync_burst;
    };
    explicit PanelPendingOrderLines(Parts parts) : _p(std::move(parts)) {}

    std::optional<MovingLine> moving_line(int chart_id) const override;
    bool sync_suspended(int chart_id) const override;
    void draw(const PendingOrderState& state, Millis delay) override;
    void refresh_book() override;
    void kick_sync_burst() override;

private:
    Parts _p;
};

} // namespace morvane
