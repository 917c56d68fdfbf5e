// What the trade history, the level traces and the provisional order records do with each snapshot
// that the live trades monitor applies.
#pragma once

#include "trading/accounts/live_apply_steps.h"
#include "trading/history/trade_history.h"
#include "trading/lines/classic_latency.h"

namespace morvane {

// Joins the monitor's steps to the three objects that carry them out. It keeps no state and
// decides nothing itself: each step is handed on with its arguments unchanged, so a change in what
// a step does belongs in the object behind it.
class HistoryApplySteps : public LiveApplySteps {
public:
    HistoryApplySteps(TradeHistory& history, LevelTraces& traces, ClassicLatency& latency)
        : _history(history), _traces(traces), _latency(latency) {}

    // The one step that answers something. The history decides, given the tickets from before and
    // after together with both account keys.
    bool trade_history_bootstrap_needed(const MonitorAccountKey& key,
                                        const MonitorAccountKey& previous_key,
                                        const std::set<Ticket>& previous_tickets,
                                        const std::set<Ticket>& new_tickets, bool demo) override {
        return _history.bootstrap_needed(key, previous_key, previous_tickets, new_tickets, demo);
    }
    void schedule_trade_history_auto_refresh(const QString& reason, Millis delay) override {
        _history.schedule_auto_refresh(reason, delay);
    }
    void track_trade_level_histories(const MonitorAccountKey& key,
                                     const std::vector<PositionRow>& positions) override {
        _traces.track(key, positions);
    }
    // Tickets are enough here, while tracking needs the whole position rows.
    void mark_trade_level_histories_closed(const MonitorAccountKey& key,
                                           const std::set<Ticket>& tickets) override {
        _traces.mark_closed(key, tickets);
    }
    void clear_matching_provisional_visuals(const MonitorAccountKey& key,
                                            const std::vector<PositionRow>& rows) override {
        _latency.clear_matching_provisional_visuals(key, rows);
    }

private:
    // None of the three is owned, so they must outlive this object.
    TradeHistory& _history;
    LevelTraces& _traces;
    ClassicLatency& _latency;
};

} // namespace morvane
