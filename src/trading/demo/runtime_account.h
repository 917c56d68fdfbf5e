// An account's open positions and pending orders in memory, each with how far the stored bars have
// been examined for it. The tables hold the truth; this view can be rebuilt from them at any time.
#pragma once

#include "trading/demo/fill_policy.h"

#include <map>
#include <optional>
#include <set>

namespace morvane::demo {

class Book;
class LiveQuotes;

struct RuntimePosition {
    Position row;
    std::vector<LevelEvent> events;
    EpochMillis last_processed_msc = 0;
    bool left_to_live_quotes = false; // Set once a stored bar has reached both levels.

    bool needs_stored_bars() const { return !left_to_live_quotes && (row.sl > 0 || row.tp > 0); }
};

struct RuntimePending {
    PendingOrderRow row;
    std::optional<Tick> setup_baseline;
    EpochMillis last_processed_msc = 0;
};

struct RuntimeAccount {
    std::map<Ticket, RuntimePosition> positions;
    std::map<Ticket, RuntimePending> orders;

    // Rebuilds the view when its tickets are not those of the tables.
    void reconcile(const Book& book, const LiveQuotes& quotes);
    // Both drop the entry when the book no longer has it open.
    void reload_position(const Book& book, Ticket ticket);
    void reload_order(const Book& book, const LiveQuotes& quotes, Ticket ticket);

    std::set<QString> active_symbols() const;
};

} // namespace morvane::demo
