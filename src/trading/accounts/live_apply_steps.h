// What the parts that follow the live book do each time a snapshot of it is applied, in the order
// in which the monitor calls them. Each part overrides what it does; what nobody overrides does
// nothing. All run on the GUI thread, each in its own guard: a step that fails is skipped.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"

#include <optional>
#include <set>
#include <vector>

namespace morvane {

// Positions that a partial close or a just-opened position keeps on display although the broker
// no longer, or not yet, lists them.
struct HeldPositions {
    std::vector<PositionRow> positions; // The incoming rows, and the held ones.
    std::set<Ticket> previous_tickets;
    std::set<Ticket> new_tickets;
    std::set<Ticket> raw_closed_tickets;
    std::set<Ticket> held_closed_tickets;
    std::set<Ticket> effective_closed_tickets;
};

class LiveApplySteps {
public:
    virtual ~LiveApplySteps() = default;

    // Rows of positions whose close was confirmed a moment ago are dropped.
    virtual std::vector<PositionRow>
    filter_recently_closed_positions(std::vector<PositionRow> positions) {
        return positions;
    }
    // Nothing when no part holds positions; the monitor then keeps the incoming rows.
    virtual std::optional<HeldPositions>
    positions_with_partial_holds(const MonitorAccountKey& /*key*/,
                                 const std::vector<PositionRow>& /*previous*/,
                                 const std::vector<PositionRow>& /*incoming*/) {
        return std::nullopt;
    }
    virtual void remember_visual_open_hold(const MonitorAccountKey& /*key*/,
                                           const std::vector<Ticket>& /*tickets*/,
                                           Millis /*duration*/) {}
    virtual void clear_matching_provisional_visuals(const MonitorAccountKey& /*key*/,
                                                    const std::vector<PositionRow>& /*rows*/) {}
    virtual bool trade_history_bootstrap_needed(const MonitorAccountKey& /*key*/,
                                                const MonitorAccountKey& /*previous_key*/,
                                                const std::set<Ticket>& /*previous_tickets*/,
                                                const std::set<Ticket>& /*new_tickets*/,
                                                bool /*demo*/) {
        return false;
    }

    // Pending orders. A demo account's replace the book's themselves; answer false to let the
    // monitor do it.
    virtual bool sync_demo_pending_projection(const MonitorAccountKey& /*key*/,
                                              const std::vector<PendingOrderRow>& /*orders*/) {
        return false;
    }
    virtual std::vector<PendingOrderRow>
    filter_recently_canceled_pending_orders(std::vector<PendingOrderRow> orders,
                                            const MonitorAccountKey& /*key*/) {
        return orders;
    }

    // Level traces and the pending-order projection.
    virtual void track_trade_level_histories(const MonitorAccountKey& /*key*/,
                                             const std::vector<PositionRow>& /*positions*/) {}
    virtual void drop_converted_pending_projection(const MonitorAccountKey& /*key*/,
                                                   const std::vector<PositionRow>& /*positions*/) {}
    virtual void mark_trade_level_histories_closed(const MonitorAccountKey& /*key*/,
                                                   const std::set<Ticket>& /*tickets*/) {}

    // The trade lines on the charts; none of these is called while there are none.
    virtual bool has_trade_lines() const { return false; }
    virtual void remove_position_lines(Ticket /*ticket*/, const MonitorAccountKey& /*key*/) {}
    virtual void reconcile_trade_visuals(const MonitorAccountKey& /*key*/,
                                         const std::vector<PositionRow>& /*positions*/,
                                         const std::vector<PendingOrderRow>& /*orders*/) {}
    virtual void sync_pending_order_lines(const MonitorAccountKey& /*key*/,
                                          const std::vector<PositionRow>& /*positions*/,
                                          const std::vector<PendingOrderRow>& /*orders*/) {}
    virtual void sync_open_positions_cache(const std::vector<PositionRow>& /*positions*/,
                                           const MonitorAccountKey& /*key*/) {}
    virtual void prune_positions(const std::vector<PositionRow>& /*positions*/,
                                 const MonitorAccountKey& /*key*/) {}
    // After a local volume hint: the lines of the position show the new volume.
    virtual void set_position_line_volume(const MonitorAccountKey& /*key*/, Ticket /*ticket*/,
                                          double /*volume*/) {}
    // After a quote moved: the profit texts of the lines that exist.
    virtual void update_existing_position_profits(const std::vector<PositionRow>& /*positions*/,
                                                  const MonitorAccountKey& /*key*/) {}

    virtual void process_money_management_positions(const std::vector<PositionRow>& /*rows*/) {}
    virtual void schedule_trade_history_auto_refresh(const QString& /*reason*/, Millis /*delay*/) {}

    // A failed poll, with the account that it was for.
    virtual void handle_trade_monitor_error(const QString& /*error*/,
                                            const MonitorAccountKey& /*key*/) {}

    // The broker's quote on the charts.
    virtual void clear_quote_lines() {}
    virtual void apply_quote_lines(const QString& /*symbol*/, const Json& /*quote*/) {}

    // When the monitor stops with its lines cleared.
    virtual void clear_all_trade_lines() {}
    virtual void clear_all_pending_order_lines() {}
    virtual void clear_pending_order_states() {}
    // When the monitor stops.
    virtual void clear_money_management_states() {}
};

} // namespace morvane
