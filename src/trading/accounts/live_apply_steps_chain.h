// The parts that follow the live book, as the one set of steps that the monitor calls: each step
// goes to every part in the order given, a filter passes its rows from one part to the next, and a
// question takes the first part's answer that is not the default.
#pragma once

#include "trading/accounts/live_apply_steps.h"

#include <vector>

namespace morvane {

// Being a LiveApplySteps itself, the chain can stand wherever a single part is expected, even as a
// part of another chain, though never of itself, which would recurse without end. A virtual step
// added to the base needs an override here as well: without one the base's default runs on the
// chain, the parts never hear of the step, and the compiler does not object.
class LiveApplyStepsChain final : public LiveApplySteps {
public:
    // Takes the list by value and moves it in; no method changes it later, so all parts must be
    // known when the chain is built. The pointers are not checked, and each must be non-null
    // because the steps call through them directly. An empty list is valid and behaves like the
    // base class: rows pass through, questions get their default.
    explicit LiveApplyStepsChain(std::vector<LiveApplySteps*> parts) : _parts(std::move(parts)) {}

    std::vector<PositionRow>
    filter_recently_closed_positions(std::vector<PositionRow> positions) override;
    // Where two parts could both hold positions, their place in the list decides which one is
    // heard.
    std::optional<HeldPositions>
    positions_with_partial_holds(const MonitorAccountKey& key,
                                 const std::vector<PositionRow>& previous,
                                 const std::vector<PositionRow>& incoming) override;
    void remember_visual_open_hold(const MonitorAccountKey& key, const std::vector<Ticket>& tickets,
                                   Millis duration) override;
    void clear_matching_provisional_visuals(const MonitorAccountKey& key,
                                            const std::vector<PositionRow>& rows) override;
    bool trade_history_bootstrap_needed(const MonitorAccountKey& key,
                                        const MonitorAccountKey& previous_key,
                                        const std::set<Ticket>& previous_tickets,
                                        const std::set<Ticket>& new_tickets, bool demo) override;
    // Unlike the other yes-or-no steps, this one may do work in the part that is asked, so the
    // order of the parts decides who does it.
    bool sync_demo_pending_projection(const MonitorAccountKey& key,
                                      const std::vector<PendingOrderRow>& orders) override;
    std::vector<PendingOrderRow>
    filter_recently_canceled_pending_orders(std::vector<PendingOrderRow> orders,
                                            const MonitorAccountKey& key) override;
    void track_trade_level_histories(const MonitorAccountKey& key,
                                     const std::vector<PositionRow>& positions) override;
    void drop_converted_pending_projection(const MonitorAccountKey& key,
                                           const std::vector<PositionRow>& positions) override;
    void mark_trade_level_histories_closed(const MonitorAccountKey& key,
                                           const std::set<Ticket>& tickets) override;
    // Asks the parts afresh on each call; no answer is cached, so the result follows lines that
    // come and go between steps.
    bool has_trade_lines() const override;
    void remove_position_lines(Ticket ticket, const MonitorAccountKey& key) override;
    void reconcile_trade_visuals(const MonitorAccountKey& key,
                                 const std::vector<PositionRow>& positions,
                                 const std::vector<PendingOrderRow>& orders) override;
    void sync_pending_order_lines(const MonitorAccountKey& key,
                                  const std::vector<PositionRow>& positions,
                                  const std::vector<PendingOrderRow>& orders) override;
    void sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                   const MonitorAccountKey& key) override;
    void prune_positions(const std::vector<PositionRow>& positions,
                         const MonitorAccountKey& key) override;
    void set_position_line_volume(const MonitorAccountKey& key, Ticket ticket,
                                  double volume) override;
    void update_existing_position_profits(const std::vector<PositionRow>& positions,
                                          const MonitorAccountKey& key) override;
    void process_money_management_positions(const std::vector<PositionRow>& rows) override;
    void schedule_trade_history_auto_refresh(const QString& reason, Millis delay) override;
    void handle_trade_monitor_error(const QString& error, const MonitorAccountKey& key) override;
    void clear_quote_lines() override;
    void apply_quote_lines(const QString& symbol, const Json& quote) override;
    void clear_all_trade_lines() override;
    void clear_all_pending_order_lines() override;
    void clear_pending_order_states() override;
    void clear_money_management_states() override;

private:
    // Borrowed pointers: the chain never deletes them, so each part must outlive the last step
    // called on it. The order is part of the behaviour, as it sets who filters first and whose
    // answer wins. A part listed twice would be called twice by each notification.
    std::vector<LiveApplySteps*> _parts;
};

} // namespace morvane
