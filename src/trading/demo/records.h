// The demo engine's own records, beside the rows that every account answers.
#pragma once

#include "trading/model/trade_rows.h"

#include <algorithm>

namespace morvane::demo {

// A bar as the fill tests see it: the latest pushed one, or a stored one. There is no spread, so
// `price` is bid and ask at once.
struct Tick {
    double price = 0;
    double high = 0;
    double low = 0;
    EpochMillis bar_start = 0;
    EpochMillis bar_length = 0;
    EpochMillis quoted_at = 0; // By the server's clock; the bar's start when it did not say.
    EpochMillis seen_at = 0;   // By our clock, when it was pushed; a stored bar's start.
    bool is_partial = false;   // Stored while it was still running.

    EpochMillis bar_end() const { return bar_start + bar_length; }
    EpochMillis effective_time() const { return std::max({seen_at, quoted_at, bar_start}); }
};

struct Position : PositionRow {
    double initial_volume = 0;
    double initial_sl = 0;
    double initial_tp = 0;
    EpochMillis close_time_msc = 0;
    double close_price = 0;
    DealReason close_reason = DealReason::Client;
};

// One change of a position's stop-loss or take-profit.
struct LevelEvent {
    double old_sl = 0;
    double new_sl = 0;
    double old_tp = 0;
    double new_tp = 0;
    EpochMillis time_msc = 0;
};

struct AccountState {
    QString account_no;
    QString display_name;
    double balance = 0;
    int leverage = 0;
    QString currency;
    bool is_saved = false; // The tables hold it just so.
};

} // namespace morvane::demo
