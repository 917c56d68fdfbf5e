// Deals as a broker's relay lists them, for the tests that feed the history with what the demo
// engine did.
#pragma once

#include "base/core/json.h"
#include "trading/model/trade_rows.h"

#include <utility>

namespace morvane {

// A closing deal goes against the position.
inline Json relay_deal(const DealRow& deal) {
    const bool closes = deal.entry == DealEntry::Out;
    const Side type = closes ? (deal.side == Side::Buy ? Side::Sell : Side::Buy) : deal.side;
    return {{"ticket", deal.ticket},
            {"position_id", deal.position},
            {"symbol", deal.symbol},
            {"type", std::to_underlying(type)},
            {"entry", std::to_underlying(deal.entry)},
            {"reason", std::to_underlying(deal.reason)},
            {"volume", deal.volume},
            {"price", deal.price},
            {"profit", deal.profit},
            {"swap", deal.swap},
            {"commission", deal.commission},
            {"time", deal.time_msc / 1000},
            {"time_msc", deal.time_msc},
            {"comment", deal.comment}};
}

} // namespace morvane
