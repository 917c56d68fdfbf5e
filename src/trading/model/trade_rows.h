// What an account answers, in one shape for every account family. Volumes are in lots, money is in
// the account's currency, and a stop-loss or take-profit of 0 means that there is none.
//
// `fields` holds the row as a relay or the gateway sent it, normalised, with the keys that we do
// not know. It is null in the rows of the demo engine.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"
#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>
#include <vector>

namespace morvane {

struct PositionRow {
    Ticket ticket = 0;
    Ticket order = 0; // The order that opened it; 0 for a demo market order.
    QString symbol;
    Side side = Side::Buy;
    double volume = 0;
    double price_open = 0;
    double price_current = 0;
    double sl = 0;
    double tp = 0;
    double swap = 0;
    double commission = 0;
    double profit = 0;
    EpochMillis time_msc = 0;
    EpochMillis time_update_msc = 0;
    std::int64_t magic = 0;
    QString comment;
    Json fields;
};

struct PendingOrderRow {
    Ticket ticket = 0;
    QString symbol;
    OrderKind kind = OrderKind::BuyLimit;
    double volume = 0;
    double price = 0;
    double sl = 0;
    double tp = 0;
    EpochMillis time_setup_msc = 0;
    std::int64_t magic = 0;
    QString comment;
    Json fields;
    bool kind_is_known = true; // False when a broker's row names no kind that we can read.
};

struct DealRow {
    Ticket ticket = 0;
    Ticket order = 0;
    Ticket position = 0;
    QString symbol;
    Side side = Side::Buy; // The demo engine gives the position's side on closing deals too.
    DealEntry entry = DealEntry::In;
    DealReason reason = DealReason::Client;
    double volume = 0;
    double price = 0;
    double profit = 0;
    double swap = 0;
    double commission = 0;
    EpochMillis time_msc = 0;
    std::int64_t magic = 0;
    QString comment;
    Json fields;
};

// One closing deal of a position, with the share of the opening commission that it bears.
struct PartialClose {
    Ticket deal_ticket = 0;
    EpochMillis time_msc = 0;
    double volume = 0; // What this deal closed.
    double price = 0;
    double profit = 0;
    double swap = 0;
    double commission = 0;
    DealReason reason = DealReason::Client; // The code that the deal carried, whatever it is.
    DealReason status = DealReason::Client; // Stop-loss, take-profit or manual; a comment wins.
    bool operator==(const PartialClose&) const = default;
};

// One position from its opening to its final close.
struct ClosedTradeRow {
    Ticket position = 0;
    Ticket deal_ticket = 0; // The final closing deal.
    QString symbol;
    Side side = Side::Buy;
    double volume = 0;
    double entry_price = 0; // Both weighted by volume.
    double exit_price = 0;
    double swap = 0;
    double commission = 0;
    double profit = 0;
    EpochMillis open_time_msc = 0;
    EpochMillis close_time_msc = 0;
    DealReason close_reason = DealReason::Client; // As the final deal carried it.
    DealReason status = DealReason::Client;       // Stop-loss, take-profit or manual.
    QString comment;
    std::vector<PartialClose> partials; // The closes before the final one.
    int sl_move_count = 0;
    int sl_worse_count = 0; // Moves that risked more than the initial stop-loss.
    int tp_change_count = 0;
    // The money management's record of the risk, null when the trade has none; the three numbers
    // are read from it, 0 when it lacks them.
    Json money_management;
    double risk_actual = 0;
    double risk_target = 0;
    double risk_calculation_ms = 0;
    bool operator==(const ClosedTradeRow&) const = default;
};

struct TradeAccountInfo {
    QString login;
    QString name;
    QString currency;
    double balance = 0;
    double equity = 0;
    double profit = 0; // Of the open positions.
    double margin = 0;
    double margin_free = 0;
    double margin_level = 0; // In percent.
    int leverage = 0;
    Json fields;
};

// The answer to a command that changed the book. What does not apply to the command is 0.
struct OrderResult {
    std::optional<int> retcode;
    Ticket order = 0;
    Ticket position = 0;
    Ticket deal = 0;
    double volume = 0;
    double price = 0; // Of the opening, the pending order or the close.
    double sl = 0;
    double tp = 0;
    QString comment;
    bool deduped = false; // The same order had just been placed; this is the earlier one.
    Json fields;
};

struct SymbolTick {
    QString symbol;
    double bid = 0;
    double ask = 0;
    double last = 0;
    EpochMillis time_msc = 0;
    Json fields;
};

struct SymbolTradeInfo {
    QString symbol;
    int digits = 0;
    double point = 0;
    double trade_tick_size = 0;
    double trade_tick_value = 0;
    double trade_contract_size = 0;
    double volume_min = 0;
    double volume_max = 0;
    double volume_step = 0;
    double spread = 0; // In points.
    QString currency_profit;
    QString currency_margin;
    double stops_level = 0; // The least distance of a level from the price, in points.
    Json fields;
};

struct SymbolCosts {
    QString symbol;
    double pip_value = 0; // Of the volume that was asked about.
    double commission_per_lot = 0;
    SymbolTradeInfo symbol_info;
    Json fields;
};

} // namespace morvane
