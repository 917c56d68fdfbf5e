// Opens a market position with its levels, then finds the position that the order opened among the
// account's open positions, so that its lines and money management can start at once.
#pragma once

#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"

#include <functional>

namespace morvane {

class AccountQueries;
class AccountTrading;

struct MarketOpenRequest {
    QString symbol;
    Side side = Side::Buy;
    double volume = 0;
    QString comment;
    // What the order is expected to open with; 0 when unknown.
    double expected_price = 0;
    double expected_sl = 0;
    double expected_tp = 0;
};

// The reply completed from the request and, where one was found, from the position's row.
struct MarketOpenResult {
    OrderResult reply;
    Ticket position = 0;
    Side side = Side::Buy;
    double volume = 0;
    double price_open = 0;
    double sl = 0;
    double tp = 0;
    EpochMillis time_msc = 0;
    QString comment;
    std::optional<PositionRow> row;
    // A netting account reduced an opposite position instead of opening one.
    bool direction_mismatch = false;
    bool sl_apply_skipped = false;
    QString sl_apply_error;
};

// Pauses the polling thread; tests pass one that only counts.
using Sleeper = std::function<void(Millis)>;

// Fails only when the order itself fails.
TradeEngineResult<MarketOpenResult> open_market_position(const AccountTrading& trading,
                                                         const MarketOpenRequest& request,
                                                         const Sleeper& sleep);

// Polls the symbol's positions until one can be told apart from the others; never fails.
MarketOpenResult find_opened_position(const AccountQueries& queries,
                                      const MarketOpenRequest& request, MarketOpenResult result,
                                      const Sleeper& sleep);

// A reply that names no position but says that the command was accepted or queued: what names the
// request, so that the lines drawn for it until the position shows up always get the same ticket.
// Empty when the reply holds nothing that names it; absent when it was neither accepted nor queued.
std::optional<QString> queued_open_seed(const Json& reply);

// Whether an order's reply already describes the position that it opened: a ticket, a price, a
// volume and a side. Else the position must be looked up.
bool order_result_has_live_position_snapshot(const Json& reply);

// How well a listed position matches what was opened; absent when it cannot be the one.
std::optional<int> opened_position_score(const PositionRow& row, const MarketOpenRequest& request,
                                         Ticket ticket_hint);

} // namespace morvane
