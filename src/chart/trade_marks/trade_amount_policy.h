// The money texts of trade lines: what a level would win or lose at a price, and how amounts read.
#pragma once

#include "chart/drawings/model/payload.h"
#include "chart/series/price_format.h"

#include <functional>
#include <optional>

namespace morvane {

// What the demo account knows of a symbol, for lines that bring no money figures of their own.
struct TradeSymbolSpec {
    double pip_size = 0.0;
    double pip_value = 0.0; // Of one lot.
    double contract_size = 0.0;
};
using SymbolSpecLookup = std::function<std::optional<TradeSymbolSpec>(const QString& symbol)>;

// A number of the style that is finite, or nothing.
std::optional<double> trade_style_number(const drawings::ShapeStyle& style,
                                         drawings::StyleKey<double> key);

// Broker accounts are shown to the cent with grouped thousands; others in a free format.
bool trade_level_is_broker_account(const drawings::ShapeStyle& style,
                                   const drawings::ShapeStyle* entry_style = nullptr);
// Of the absolute value. With decimals: grouped. Without: two decimals from 1, three below, and
// five below 0.01, with trailing zeros dropped.
QString trade_level_format_amount(double value, std::optional<int> decimals = std::nullopt);
// "+" or "-" before the amount, and no sign for zero.
QString trade_level_format_signed_amount(double value, std::optional<int> decimals = std::nullopt);

// Six letters, both halves of them known currencies.
bool is_probable_currency_pair(const QString& symbol);

// The entry line of the position that a level belongs to, or null.
const drawings::DrawingShape* trade_position_entry_shape(const drawings::ShapeList& shapes,
                                                         const drawings::DrawingShape& line);

// The text of a position's stop or target at a price, such as "sl-12.50"; other lines keep theirs.
QString trade_position_live_level_label(const drawings::DrawingShape& line,
                                        const drawings::DrawingShape* entry, double price,
                                        const PriceFormat& format, const SymbolSpecLookup& specs);

} // namespace morvane
