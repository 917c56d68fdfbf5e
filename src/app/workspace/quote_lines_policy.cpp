/*
 * Turns a quote in JSON into numbers, and those into the texts for the charts. What the quote
 * states is read first; gaps in its precision are then filled from the metadata, from the decimals
 * of its prices and at last from a fixed guess. The formatting functions take the point and digits
 * that result. Nothing here keeps state between calls.
 */
#include "app/workspace/quote_lines_policy.h"

#include "base/core/json.h"
#include "base/core/numbers.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace morvane {
namespace {

// An unusable value under one key does not end the search: with "bid" at 0 and "BID" at 1.2 the
// result is 1.2.
std::optional<double> first_price(const Json& quote, JsonKeys keys) {
    for (std::string_view key : keys) {
        const Json& value = field(quote, key);
        if (value.is_null() || (value.is_string() && value.get<std::string>().empty()))
            continue;
        const auto number = as_number(value);
        if (number && std::isfinite(*number) && *number > 0.0)
            return number;
    }
    return std::nullopt;
}

// Unlike in `first_price`, only null falls through to the second key; a 0 under the first is
// returned as it is.
const Json& lower_or_upper(const Json& quote, std::string_view lower, std::string_view upper) {
    const Json& value = field(quote, lower);
    return value.is_null() ? field(quote, upper) : value;
}

} // namespace

RealServerQuote read_real_server_quote(const Json& quote) {
    RealServerQuote read;
    if (!quote.is_object())
        return read;
    read.bid = first_price(quote, {"bid", "BID", "Bid", "]"});
    read.ask = first_price(quote, {"ask", "ASK", "Ask", "{"});
    read.symbol = first_text(quote, {"symbol", "Symbol"});
    // An empty optional compares less than any number, so this one test turns away a missing value
    // as well as one of 0 or below.
    if (const auto digits = as_number(lower_or_upper(quote, "digits", "Digits")); digits > 0.0)
        read.digits = static_cast<int>(*digits);
    std::optional<double> point = as_number(lower_or_upper(quote, "point", "Point"));
    if (!(point > 0.0))
        point = first_price(quote, {"trade_tick_size", "tick_size", "TickSize"});
    if (point > 0.0 && std::isfinite(*point))
        read.point = *point;
    return read;
}

// For 1.2345 and 1.23 the counts are 4 and 2, so the result is 4. Whole prices and unusable ones
// add nothing, and 0 means that no decimals were found.
int real_server_infer_digits(std::initializer_list<double> prices) {
    int most = 0;
    for (double price : prices) {
        if (!std::isfinite(price) || !(price > 0.0))
            continue;
        const QString text = trimmed_text(price, 10);
        const qsizetype dot = text.indexOf('.');
        if (dot >= 0)
            most = std::max(most, static_cast<int>(text.size() - dot - 1));
    }
    return std::clamp(most, 0, 8);
}

QuotePrecision real_server_quote_precision(const RealServerQuote& quote, const QString& symbol,
                                           const QuotePrecisionLookup& metadata) {
    QuotePrecision precision{quote.digits, quote.point};
    if ((precision.digits <= 0 || !(precision.point > 0.0)) && metadata) {
        if (const auto known = metadata(symbol)) {
            if (precision.digits <= 0)
                precision.digits = known->digits;
            if (!(precision.point > 0.0))
                precision.point = known->point;
        }
    }
    if (precision.digits <= 0)
        precision.digits =
            real_server_infer_digits({quote.bid.value_or(0.0), quote.ask.value_or(0.0)});
    // Four digits give a point of 0.0001. Digits and point are filled separately, so a point that
    // the quote or metadata gave is kept even if the digits had to be inferred.
    if (!(precision.point > 0.0) && precision.digits > 0)
        precision.point = std::pow(10.0, -precision.digits);
    // Catches prices that show no decimals: 150 gives 0.01, while 90, or no price at all, gives
    // 0.00001.
    if (!(precision.point > 0.0))
        precision.point = quote.ask.value_or(quote.bid.value_or(0.0)) >= 100.0 ? 0.01 : 0.00001;
    precision.digits = std::max(0, precision.digits);
    return precision;
}

QString format_real_server_spread_text(const RealServerQuote& quote, double point) {
    if (!quote.bid || !quote.ask || !(point > 0.0))
        return {};
    const double spread = std::abs(*quote.ask - *quote.bid);
    if (spread == 0.0)
        return "0";
    const double points = spread / point;
    // The tolerance absorbs rounding errors of the division, so 12.0000001 shows as "12".
    // Otherwise 12.5 keeps one decimal and 0.34, being below 10, two.
    const int decimals = std::abs(points - std::round(points)) <= 0.05 ? 0 : points >= 10.0 ? 1 : 2;
    return trimmed_text(points, decimals);
}

QString format_real_server_price_text(double price, int digits) {
    if (digits <= 0)
        digits = real_server_infer_digits({price});
    if (digits > 0)
        return fixed_text(price, std::min(digits, 8));
    // A whole number, never in the exponent form.
    return trimmed_text(price, 0);
}

QSet<QString> real_server_symbol_variants(const QString& symbol) {
    QSet<QString> variants;
    const QString upper = symbol.trimmed().toUpper();
    if (!upper.isEmpty())
        variants.insert(upper);
    // "X:EURUSD" yields both the full text and "EURUSD"; the cut is at the first colon.
    if (const qsizetype colon = upper.indexOf(':'); colon >= 0) {
        const QString name = upper.mid(colon + 1).trimmed();
        if (!name.isEmpty())
            variants.insert(name);
    }
    return variants;
}

// One shared variant is enough, so "X:EURUSD" matches "Y:EURUSD". A blank symbol has no variants
// and matches nothing, not even another blank.
bool real_server_symbols_match(const QString& a, const QString& b) {
    return real_server_symbol_variants(a).intersects(real_server_symbol_variants(b));
}

} // namespace morvane
