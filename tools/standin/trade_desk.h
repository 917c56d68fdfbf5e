// A small trading account that answers the relay's commands. Market orders fill at the market's
// last price; levels and pending orders are kept but never trigger, and no money is counted.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace morvane::standin {

struct Instrument;
class Market;
class SymbolHistory;

class TradeDesk {
public:
    static inline const QString ACCOUNT_NUMBER = "200001";

    explicit TradeDesk(const Market& market) : _market(market) {}

    // The `data` of the reply to a request, or why it is refused.
    Result<Json> answer(const QString& command, const Json& request);

    // The book as it is kept, without the floating figures that a listing adds.
    const std::map<std::int64_t, Json>& position_rows() const { return _positions; }
    const std::map<std::int64_t, Json>& order_rows() const { return _orders; }
    // Every deal carried out, each opening and each close.
    const std::map<std::int64_t, Json>& deal_rows() const { return _deals; }
    // A row of `position_rows` as `positions.list` shows it.
    Json listed_position(Json row) const;
    // Closes the positions of the symbol whose take-profit or stop-loss the quote crosses, at the
    // quote: a buy at the bid, a sell at the ask. Levels count when positive; the take-profit
    // first.
    std::vector<std::int64_t> close_crossed(const QString& symbol, double bid, double ask);
    // A broker that does not say how many decimals the symbol is quoted with: its information, and
    // that within its costs, leave `digits` out.
    void leave_digits_unsaid(const QString& symbol) {
        _digits_unsaid.insert(symbol.toUpper().toStdString());
    }

private:
    using Rows = std::map<std::int64_t, Json>;

    Result<Json> _query(const QString& command, const Json& request) const;
    Result<Json> _about_symbol(const QString& command, const Json& request) const;
    Json _symbol_info(const Instrument& instrument) const;
    Json _create(const Json& request);
    Json _create_sized(Json request);
    Json _close(const Json& request);
    std::int64_t _add_deal(const Json& position, bool closes, double volume, double price);
    double _price(const SymbolHistory& symbol) const;
    // Prices by symbol within one listing: each symbol's minutes are worked out once, not per row.
    using ListingPrices = std::map<const SymbolHistory*, double>;
    double _floating_profit(const Json& row, ListingPrices& prices) const;
    void _add_floating_figures(Json& row, ListingPrices& prices) const;

    const Market& _market;
    Rows _positions;
    Rows _orders;
    Rows _deals;
    std::int64_t _last_ticket = 1000;
    std::set<std::string> _digits_unsaid;
};

} // namespace morvane::standin
