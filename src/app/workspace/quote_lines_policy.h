// How the broker's quote reads and what the charts write of it: the spread in points and the bid
// in the symbol's digits.
#pragma once

#include "base/core/json_fwd.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace morvane {

struct RealServerQuote {
    std::optional<double> bid;
    std::optional<double> ask;
    QString symbol;
    int digits = 0;     // 0: unknown
    double point = 0.0; // 0: unknown
};

// Prices are those above 0 under the first key that has one, the short wire keys last.
RealServerQuote read_real_server_quote(const Json& quote);

// The most decimals that any of the prices needs, at most 8.
int real_server_infer_digits(std::initializer_list<double> prices);

struct QuotePrecision {
    int digits = 0;
    double point = 0.0;
};
// What the symbol's metadata knows of it, for a quote that does not say.
using QuotePrecisionLookup = std::function<std::optional<QuotePrecision>(const QString& symbol)>;
// The point is always above 0.
QuotePrecision real_server_quote_precision(const RealServerQuote& quote, const QString& symbol,
                                           const QuotePrecisionLookup& metadata);

// Empty without both prices; "12", "12.5" or "0.34" points.
QString format_real_server_spread_text(const RealServerQuote& quote, double point);
// In the given digits, else in as many as the price needs; a whole number without decimals.
QString format_real_server_price_text(double price, int digits);

// "XAUUSD" matches the same name behind any exchange and colon.
QSet<QString> real_server_symbol_variants(const QString& symbol);
bool real_server_symbols_match(const QString& a, const QString& b);

} // namespace morvane
