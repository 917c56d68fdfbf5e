// How the gateway's stream rows are read and compared: signatures of rounded values that decide
// whether something that the window shows has changed, the prices of a quote, the levels that a
// quote crosses, the profit of a position at a quote, and what a positions list stands for.
// Pure functions of values; none throws, whatever the shape of the value.
#pragma once

#include "base/core/json.h"
#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>
#include <vector>

namespace morvane {

// Null when no number; 0 when below 10^-(digits+1) in size; else rounded to `digits` decimals.
std::optional<double> broker_gateway_sig_float(const Json& value, int digits);
std::optional<double> broker_gateway_sig_float(double value, int digits);
// The ticket of a position row: `ticket`, else `position`, else `id`; 0 when none is a number.
Ticket broker_gateway_row_ticket(const Json& row);
// The ticket of a pending-order row, by its several spellings; 0 when none is a number.
Ticket pending_order_row_ticket(const Json& row);
// The pending kind of a row, from its type name or its type number 2 to 7; none for a market row
// and for a kind that cannot be placed as a pending order.
std::optional<OrderKind> pending_order_supported_kind(const Json& row);
// "magic", "parallel" or "classic" when the comment names it after "morvane-"; else empty.
QString extract_open_trade_kind_from_comment(const QString& comment);

// A position as far as the window shows it: prices, profit, swap and times are left out.
struct PositionSignature {
    Ticket ticket = 0;
    QString symbol;
    std::int64_t type = -1;
    std::optional<double> volume;
    std::optional<double> entry;
    std::optional<double> sl;
    std::optional<double> tp;
    bool operator==(const PositionSignature&) const = default;
};
PositionSignature broker_gateway_position_signature(const Json& row);

struct OrderSignature {
    Ticket ticket = 0;
    QString symbol;
    QString type_name;
    std::optional<double> volume;
    std::optional<double> price;
    std::optional<double> sl;
    std::optional<double> tp;
    bool operator==(const OrderSignature&) const = default;
    // By the values in their order, a null before any number.
    bool operator<(const OrderSignature& other) const;
};
OrderSignature broker_gateway_order_signature(const Json& row);

// Equity, profit and free margin are left out: they move with every quote.
struct AccountSignature {
    std::optional<double> balance;
    std::optional<double> margin;
    std::int64_t leverage = 0;
    bool operator==(const AccountSignature&) const = default;
};
AccountSignature broker_gateway_account_signature(const Json& account);

struct QuoteSignature {
    QString symbol;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> last;
    std::optional<double> price;
    bool operator==(const QuoteSignature&) const = default;
};
// `symbol` wins over the quote's own.
QuoteSignature broker_gateway_quote_signature(const Json& quote, const QString& symbol = {});
// Whether one of bid, ask, last or price is a number, under any of its spellings.
bool quote_has_price(const Json& quote);
// The price at which a position of this side closes: the bid for a buy, the ask for a sell, else
// the last price; 0 when there is none.
double quote_close_price(const Json& quote, Side side);

// A level counts only when it is positive; a price equal to a level has not crossed it, and the
// take-profit is tested first.
enum class CrossedLevel { None, TakeProfit, StopLoss };
struct LevelCrossing {
    CrossedLevel level = CrossedLevel::None;
    double price = 0;
};
LevelCrossing quote_tpsl_crossed_position(Side side, double close_price, double sl, double tp);
// The row's stop-loss and take-profit under their spellings, the first positive of each; 0 none.
double position_stop_loss(const Json& row);
double position_take_profit(const Json& row);

// The profit of a position at `current`, rounded to cents, from the point or tick values of the
// row, else of `metadata`, else from a contract size for symbols whose profit is in dollars. None
// when it cannot be worked out: the gateway's profit then stands.
std::optional<double> quote_profit_for_position(const Json& row, Side side, double current,
                                                const Json& metadata);

// How a symbol's profit follows from a contract size when neither point nor tick values are known:
// only for symbols priced in dollars (...USD) and those based on the dollar (USD... of six
// letters, whose profit is divided by the price).
struct ContractRule {
    bool dollar_quoted = false;
    bool dollar_based = false;
    double default_contract = 0; // 0 when the symbol has none.
};
ContractRule contract_rule(const QString& symbol);

// The same in two steps, for a row that meets many quotes: what the row or the metadata tells
// (0 where nothing positive is told), then the profit at a price.
struct ProfitInputs {
    ContractRule rule; // Of the row's symbol.
    double entry = 0;
    double volume = 0;
    double point = 0;
    double point_value = 0;
    double tick_size = 0;
    double tick_value = 0;
    double contract = 0;
};
// `symbol` is the row's, trimmed and in upper case.
ProfitInputs row_profit_inputs(const Json& row, const QString& symbol);
ProfitInputs metadata_profit_inputs(const Json& metadata);
// The profit as above: the row's values, with the metadata's where the row has none.
std::optional<double> quote_profit_for_position(const ProfitInputs& row,
                                                const ProfitInputs& metadata, Side side,
                                                double current);

// What a positions list stands for, from the record that carried it.
bool positions_snapshot_authoritative(const Json& source);
bool positions_snapshot_account_wide(const Json& source);
struct PositionsListClass {
    bool destructive = false;
    bool identity_match = false;
    bool account_wide = false;
    bool explicit_close = false;
    bool opening = false;
    bool close = false;
};
// `current_symbol` is the stream's symbol, empty when none is known.
PositionsListClass classify_positions_list(const Json& source, bool authoritative,
                                           const QString& current_symbol);

} // namespace morvane
