// What a trade action changes in the live trades at once: the position it opened, moved, shrank or
// closed is shown as expected until the next poll, which is forced to come early. The lines on the
// charts and the holds that keep polls from undoing them are the trade lines' and are not done
// here.
#pragma once

#include "trading/orders/order_entry_ports.h"
#include "trading/orders/position_actions.h"

#include <functional>

namespace morvane {

class LiveBook;
class LiveTradesMonitor;

class LiveFollowUp final : public OrderFollowUp, public PositionFollowUp {
public:
    // Without the book, a cancelled order stays listed until the next poll.
    explicit LiveFollowUp(LiveTradesMonitor& monitor, LiveBook* book = nullptr)
        : _monitor(monitor), _book(book) {}

    // Lists a demo account's orders at once and applies them; false when it could not.
    void set_demo_pending_refresh(std::function<bool()> refresh) {
        _demo_pending_refresh = std::move(refresh);
    }

    void position_opened(const OpenedPosition& position) override;
    void pending_order_placed(const PendingOrderState& state, bool on_demo) override;
    void kick_sync_burst() override;

    std::optional<LinePosition> line_position(Ticket, const QString&) const override { return {}; }
    void show_levels(Ticket ticket, const QString& account_key, std::optional<double> sl,
                     std::optional<double> tp) override;
    void levels_modified(Ticket ticket, const QString& symbol, std::optional<double> sl,
                         std::optional<double> tp) override;
    void position_closed(Ticket ticket, const QString& account_key) override;
    void position_missing(Ticket ticket, const QString& account_key) override;
    void partial_close_started(Ticket, const QString&, double) override {}
    void partial_close_ended(Ticket ticket, const QString& account_key, bool ok,
                             double volume) override;
    void pending_order_canceled(const QString& client_tag, Ticket ticket, const QString& symbol,
                                const QString& account_key) override;

private:
    LiveTradesMonitor& _monitor;
    LiveBook* _book;
    std::function<bool()> _demo_pending_refresh;
};

} // namespace morvane
