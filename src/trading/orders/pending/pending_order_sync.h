// Keeps the pending-order records and the listed orders in step with each applied poll: a demo
// account's records are rebuilt from its book, other sessions' are matched with what the broker
// lists and lapse after a grace time, and an order that became a position loses its record.
#pragma once

#include "trading/accounts/live_apply_steps.h"
#include "trading/lines/trade_chart_routing.h"
#include "trading/orders/pending/pending_order_state.h"

#include <functional>
#include <set>

namespace morvane {

class Clock;
class LiveBook;
class OrderAccountSource;

// What the sync needs of the charts and of their pending-order lines.
class PendingOrderLineSync {
public:
    virtual ~PendingOrderLineSync() = default;
    // The open charts, in panel order.
    virtual std::vector<ChartShowing> charts() const = 0;
    // Draws the record's lines on its chart, after the lines' own delay when none is given.
    virtual void draw_line(const PendingOrderState& state, const QString& account_key,
                           std::optional<Millis> delay) = 0;
    virtual void remove_line(const QString& client_tag, Ticket ticket,
                             const QString& account_key) = 0;
    // Every chart redrawn from the records that are left.
    virtual void prune(const QString& account_key) = 0;
    virtual bool cancel_hold_active(const QString& client_tag, Ticket ticket, const QString& symbol,
                                    const QString& account_key) = 0;
};

class PendingOrderSync final : public LiveApplySteps {
public:
    // How long an order that the polls no longer list keeps its record and line.
    static constexpr Millis MISSING_GRACE{1800};

    struct Parts {
        const Clock& clock;
        PendingOrderStates& pending;
        LiveBook& book;
    };
    explicit PendingOrderSync(Parts parts) : _p(parts) {}

    // Without it nothing is synced: records and lines go together.
    void set_lines(PendingOrderLineSync* lines) { _lines = lines; }
    // Called when anything that the book shows has changed.
    void set_book_changed(std::function<void()> changed) { _book_changed = std::move(changed); }

    bool sync_demo_pending_projection(const MonitorAccountKey& key,
                                      const std::vector<PendingOrderRow>& orders) override;
    void drop_converted_pending_projection(const MonitorAccountKey& key,
                                           const std::vector<PositionRow>& positions) override;
    void sync_pending_order_lines(const MonitorAccountKey& key,
                                  const std::vector<PositionRow>& positions,
                                  const std::vector<PendingOrderRow>& orders) override;
    void clear_pending_order_states() override;

    // The tags of the records that were dropped.
    std::set<QString>
    drop_converted_pending_projection_for_positions(const QString& account_key,
                                                    const std::vector<PositionRow>& positions);
    // A demo account's book, listed at once (the demo engine answers locally) and applied. False
    // when the account is no demo account or the listing failed; the caller then polls.
    bool refresh_demo_pending_projection_snapshot_now(const OrderAccountSource& account);

private:
    void _changed() const;

    Parts _p;
    PendingOrderLineSync* _lines = nullptr;
    std::function<void()> _book_changed;
};

} // namespace morvane
