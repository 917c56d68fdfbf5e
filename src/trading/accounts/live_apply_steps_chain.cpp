/*
 * Fans out each step that follows the live book to a fixed list of parts, in three forms.
 * Notifications loop over the whole list with the same arguments; row filters thread one vector
 * through it; questions stop at the first part that answers. The list is the only state and no
 * step alters it, so what one step leaves behind for a later one lives in the parts. Nothing is
 * caught here: an exception from a part leaves the step at once, and the parts after it do not get
 * that call.
 */
#include "trading/accounts/live_apply_steps_chain.h"

namespace morvane {

// Ownership of the rows travels along the list: they are taken by value, moved into a part and
// replaced by what it returns. With rows 4, 5 and 6 and a first part that drops 5, the second part
// is handed 4 and 6 only. With no parts the rows come back as they were.
std::vector<PositionRow>
LiveApplyStepsChain::filter_recently_closed_positions(std::vector<PositionRow> positions) {
    // The result must be assigned back before the next turn, since the vector has just been moved
    // from; calling the part without the assignment would lose the rows.
    for (LiveApplySteps* part : _parts)
        positions = part->filter_recently_closed_positions(std::move(positions));
    return positions;
}

// Results are not merged. The part that answers has to return the complete set of rows and ticket
// sets, because the holds of parts further down are not consulted for this call.
std::optional<HeldPositions>
LiveApplyStepsChain::positions_with_partial_holds(const MonitorAccountKey& key,
                                                  const std::vector<PositionRow>& previous,
                                                  const std::vector<PositionRow>& incoming) {
    // The test is whether the optional is engaged, not whether it holds rows: a HeldPositions with
    // an empty position list still counts as an answer and ends the search.
    for (LiveApplySteps* part : _parts)
        if (auto held = part->positions_with_partial_holds(key, previous, incoming))
            return held;
    return std::nullopt;
}

// Each part gets the full duration and the same tickets; nothing tells a part whether another one
// has already taken the hold.
void LiveApplyStepsChain::remember_visual_open_hold(const MonitorAccountKey& key,
                                                    const std::vector<Ticket>& tickets,
                                                    Millis duration) {
    for (LiveApplySteps* part : _parts)
        part->remember_visual_open_hold(key, tickets, duration);
}

void LiveApplyStepsChain::clear_matching_provisional_visuals(const MonitorAccountKey& key,
                                                             const std::vector<PositionRow>& rows) {
    for (LiveApplySteps* part : _parts)
        part->clear_matching_provisional_visuals(key, rows);
}

// A logical or over the parts that stops at the first true. A part must therefore not rely on
// being asked every time, for instance to keep its own record of the tickets it has seen.
bool LiveApplyStepsChain::trade_history_bootstrap_needed(const MonitorAccountKey& key,
                                                         const MonitorAccountKey& previous_key,
                                                         const std::set<Ticket>& previous_tickets,
                                                         const std::set<Ticket>& new_tickets,
                                                         bool demo) {
    for (LiveApplySteps* part : _parts)
        if (part->trade_history_bootstrap_needed(key, previous_key, previous_tickets, new_tickets,
                                                 demo))
            return true;
    return false;
}

// A true answer claims the orders: later parts are not called with them, and the caller sees them
// as handled. A part that acts on the orders yet answers false lets the next part act on them too.
// If the first of three parts says false and the second true, the third never sees this list.
bool LiveApplyStepsChain::sync_demo_pending_projection(const MonitorAccountKey& key,
                                                       const std::vector<PendingOrderRow>& orders) {
    for (LiveApplySteps* part : _parts)
        if (part->sync_demo_pending_projection(key, orders))
            return true;
    return false;
}

// Works like the filter of closed positions, with the account key passed unchanged to each part,
// so an order dropped early cannot be seen or restored from the input by a later part.
std::vector<PendingOrderRow>
LiveApplyStepsChain::filter_recently_canceled_pending_orders(std::vector<PendingOrderRow> orders,
                                                             const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        orders = part->filter_recently_canceled_pending_orders(std::move(orders), key);
    return orders;
}

void LiveApplyStepsChain::track_trade_level_histories(const MonitorAccountKey& key,
                                                      const std::vector<PositionRow>& positions) {
    for (LiveApplySteps* part : _parts)
        part->track_trade_level_histories(key, positions);
}

void LiveApplyStepsChain::drop_converted_pending_projection(
    const MonitorAccountKey& key, const std::vector<PositionRow>& positions) {
    for (LiveApplySteps* part : _parts)
        part->drop_converted_pending_projection(key, positions);
}

void LiveApplyStepsChain::mark_trade_level_histories_closed(const MonitorAccountKey& key,
                                                            const std::set<Ticket>& tickets) {
    for (LiveApplySteps* part : _parts)
        part->mark_trade_level_histories_closed(key, tickets);
}

// One part with lines is enough to make this true for the chain as a whole. The line steps then go
// to the whole list, so a part can receive them while it has no lines of its own.
bool LiveApplyStepsChain::has_trade_lines() const {
    for (const LiveApplySteps* part : _parts)
        if (part->has_trade_lines())
            return true;
    return false;
}

void LiveApplyStepsChain::remove_position_lines(Ticket ticket, const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        part->remove_position_lines(ticket, key);
}

// Parts share read-only references to the same rows, so a part cannot change what the next one is
// given; only the two filters and the hold step can alter rows for the caller.
void LiveApplyStepsChain::reconcile_trade_visuals(const MonitorAccountKey& key,
                                                  const std::vector<PositionRow>& positions,
                                                  const std::vector<PendingOrderRow>& orders) {
    for (LiveApplySteps* part : _parts)
        part->reconcile_trade_visuals(key, positions, orders);
}

void LiveApplyStepsChain::sync_pending_order_lines(const MonitorAccountKey& key,
                                                   const std::vector<PositionRow>& positions,
                                                   const std::vector<PendingOrderRow>& orders) {
    for (LiveApplySteps* part : _parts)
        part->sync_pending_order_lines(key, positions, orders);
}

void LiveApplyStepsChain::sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                                    const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        part->sync_open_positions_cache(positions, key);
}

void LiveApplyStepsChain::prune_positions(const std::vector<PositionRow>& positions,
                                          const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        part->prune_positions(positions, key);
}

void LiveApplyStepsChain::set_position_line_volume(const MonitorAccountKey& key, Ticket ticket,
                                                   double volume) {
    for (LiveApplySteps* part : _parts)
        part->set_position_line_volume(key, ticket, volume);
}

void LiveApplyStepsChain::update_existing_position_profits(
    const std::vector<PositionRow>& positions, const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        part->update_existing_position_profits(positions, key);
}

void LiveApplyStepsChain::process_money_management_positions(const std::vector<PositionRow>& rows) {
    for (LiveApplySteps* part : _parts)
        part->process_money_management_positions(rows);
}

// Each part receives the request with the same delay; requests are not combined here, so several
// parts that act on it would each schedule their own refresh.
void LiveApplyStepsChain::schedule_trade_history_auto_refresh(const QString& reason, Millis delay) {
    for (LiveApplySteps* part : _parts)
        part->schedule_trade_history_auto_refresh(reason, delay);
}

void LiveApplyStepsChain::handle_trade_monitor_error(const QString& error,
                                                     const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        part->handle_trade_monitor_error(error, key);
}

void LiveApplyStepsChain::clear_quote_lines() {
    for (LiveApplySteps* part : _parts)
        part->clear_quote_lines();
}

void LiveApplyStepsChain::apply_quote_lines(const QString& symbol, const Json& quote) {
    for (LiveApplySteps* part : _parts)
        part->apply_quote_lines(symbol, quote);
}

// The clearing steps run in the same front-to-back order as the others, not in reverse.
void LiveApplyStepsChain::clear_all_trade_lines() {
    for (LiveApplySteps* part : _parts)
        part->clear_all_trade_lines();
}

void LiveApplyStepsChain::clear_all_pending_order_lines() {
    for (LiveApplySteps* part : _parts)
        part->clear_all_pending_order_lines();
}

void LiveApplyStepsChain::clear_pending_order_states() {
    for (LiveApplySteps* part : _parts)
        part->clear_pending_order_states();
}

void LiveApplyStepsChain::clear_money_management_states() {
    for (LiveApplySteps* part : _parts)
        part->clear_money_management_states();
}

} // namespace morvane
