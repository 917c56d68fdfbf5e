#include "trading/accounts/live_apply_steps_list.h"

namespace morvane {

std::vector<PositionRow>
LiveApplyStepsList::filter_recently_closed_positions(std::vector<PositionRow> positions) {
    for (LiveApplySteps* part : _parts)
        positions = part->filter_recently_closed_positions(std::move(positions));
    return positions;
}

std::optional<HeldPositions>
LiveApplyStepsList::positions_with_partial_holds(const MonitorAccountKey& key,
                                                 const std::vector<PositionRow>& previous,
                                                 const std::vector<PositionRow>& incoming) {
    for (LiveApplySteps* part : _parts) {
        if (auto held = part->positions_with_partial_holds(key, previous, incoming))
            return held;
    }
    return std::nullopt;
}

void LiveApplyStepsList::remember_visual_open_hold(const MonitorAccountKey& key,
                                                   const std::vector<Ticket>& tickets,
                                                   Millis duration) {
    _each([&](LiveApplySteps& part) { part.remember_visual_open_hold(key, tickets, duration); });
}

void LiveApplyStepsList::clear_matching_provisional_visuals(const MonitorAccountKey& key,
                                                            const std::vector<PositionRow>& rows) {
    _each([&](LiveApplySteps& part) { part.clear_matching_provisional_visuals(key, rows); });
}

bool LiveApplyStepsList::trade_history_bootstrap_needed(const MonitorAccountKey& key,
                                                        const MonitorAccountKey& previous_key,
                                                        const std::set<Ticket>& previous_tickets,
                                                        const std::set<Ticket>& new_tickets,
                                                        bool demo) {
    return std::ranges::any_of(_parts, [&](LiveApplySteps* part) {
        return part->trade_history_bootstrap_needed(key, previous_key, previous_tickets,
                                                    new_tickets, demo);
    });
}

bool LiveApplyStepsList::sync_demo_pending_projection(const MonitorAccountKey& key,
                                                      const std::vector<PendingOrderRow>& orders) {
    bool replaced = false;
    for (LiveApplySteps* part : _parts)
        replaced = part->sync_demo_pending_projection(key, orders) || replaced;
    return replaced;
}

std::vector<PendingOrderRow>
LiveApplyStepsList::filter_recently_canceled_pending_orders(std::vector<PendingOrderRow> orders,
                                                            const MonitorAccountKey& key) {
    for (LiveApplySteps* part : _parts)
        orders = part->filter_recently_canceled_pending_orders(std::move(orders), key);
    return orders;
}

void LiveApplyStepsList::track_trade_level_histories(const MonitorAccountKey& key,
                                                     const std::vector<PositionRow>& positions) {
    _each([&](LiveApplySteps& part) { part.track_trade_level_histories(key, positions); });
}

void LiveApplyStepsList::drop_converted_pending_projection(
    const MonitorAccountKey& key, const std::vector<PositionRow>& positions) {
    _each([&](LiveApplySteps& part) { part.drop_converted_pending_projection(key, positions); });
}

void LiveApplyStepsList::mark_trade_level_histories_closed(const MonitorAccountKey& key,
                                                           const std::set<Ticket>& tickets) {
    _each([&](LiveApplySteps& part) { part.mark_trade_level_histories_closed(key, tickets); });
}

bool LiveApplyStepsList::has_trade_lines() const {
    return std::ranges::any_of(_parts,
                               [](const LiveApplySteps* part) { return part->has_trade_lines(); });
}

void LiveApplyStepsList::remove_position_lines(Ticket ticket, const MonitorAccountKey& key) {
    _each([&](LiveApplySteps& part) { part.remove_position_lines(ticket, key); });
}

void LiveApplyStepsList::reconcile_trade_visuals(const MonitorAccountKey& key,
                                                 const std::vector<PositionRow>& positions,
                                                 const std::vector<PendingOrderRow>& orders) {
    _each([&](LiveApplySteps& part) { part.reconcile_trade_visuals(key, positions, orders); });
}

void LiveApplyStepsList::sync_pending_order_lines(const MonitorAccountKey& key,
                                                  const std::vector<PositionRow>& positions,
                                                  const std::vector<PendingOrderRow>& orders) {
    _each([&](LiveApplySteps& part) { part.sync_pending_order_lines(key, positions, orders); });
}

void LiveApplyStepsList::sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                                   const MonitorAccountKey& key) {
    _each([&](LiveApplySteps& part) { part.sync_open_positions_cache(positions, key); });
}

void LiveApplyStepsList::prune_positions(const std::vector<PositionRow>& positions,
                                         const MonitorAccountKey& key) {
    _each([&](LiveApplySteps& part) { part.prune_positions(positions, key); });
}

void LiveApplyStepsList::set_position_line_volume(const MonitorAccountKey& key, Ticket ticket,
                                                  double volume) {
    _each([&](LiveApplySteps& part) { part.set_position_line_volume(key, ticket, volume); });
}

void LiveApplyStepsList::update_existing_position_profits(const std::vector<PositionRow>& positions,
                                                          const MonitorAccountKey& key) {
    _each([&](LiveApplySteps& part) { part.update_existing_position_profits(positions, key); });
}

void LiveApplyStepsList::process_money_management_positions(const std::vector<PositionRow>& rows) {
    _each([&](LiveApplySteps& part) { part.process_money_management_positions(rows); });
}

void LiveApplyStepsList::schedule_trade_history_auto_refresh(const QString& reason, Millis delay) {
    _each([&](LiveApplySteps& part) { part.schedule_trade_history_auto_refresh(reason, delay); });
}

void LiveApplyStepsList::handle_trade_monitor_error(const QString& error,
                                                    const MonitorAccountKey& key) {
    _each([&](LiveApplySteps& part) { part.handle_trade_monitor_error(error, key); });
}

void LiveApplyStepsList::clear_quote_lines() {
    _each([&](LiveApplySteps& part) { part.clear_quote_lines(); });
}

void LiveApplyStepsList::apply_quote_lines(const QString& symbol, const Json& quote) {
    _each([&](LiveApplySteps& part) { part.apply_quote_lines(symbol, quote); });
}

void LiveApplyStepsList::clear_all_trade_lines() {
    _each([&](LiveApplySteps& part) { part.clear_all_trade_lines(); });
}

void LiveApplyStepsList::clear_all_pending_order_lines() {
    _each([&](LiveApplySteps& part) { part.clear_all_pending_order_lines(); });
}

void LiveApplyStepsList::clear_pending_order_states() {
    _each([&](LiveApplySteps& part) { part.clear_pending_order_states(); });
}

void LiveApplyStepsList::clear_money_management_states() {
    _each([&](LiveApplySteps& part) { part.clear_money_management_states(); });
}

} // namespace morvane
