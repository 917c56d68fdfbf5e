// Rounding and number texts. Rounding is half-to-even on the binary value, and no text depends on
// the locale.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace morvane {

// Whole numbers from decimals. They saturate at the ends of the range, and NaN gives 0.
std::int64_t round_to_int(double value);
std::int64_t truncate_to_int(double value);
std::int64_t floor_to_int(double value);
std::int64_t ceil_to_int(double value);

int saturate_to_int(std::int64_t value);

// Rounds to a number of decimal places: 2.675 gives 2.67, since its binary value lies below.
double round_to(double value, int decimals);

// Division and remainder that round toward minus infinity, as needed for times before an origin.
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}
constexpr std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
    return value - floor_div(value, divisor) * divisor;
}

QString fixed_text(double value, int decimals);   // "1234.50"
QString signed_text(double value, int decimals);  // "+1234.50"
QString grouped_text(double value, int decimals); // "1,234.50"
QString trimmed_text(double value, int decimals); // "1234.5", and "2" for 2.0
QString shortest_text(double value);              // Reads back exactly: "0.1", and "2.0" for 2.0

// Blanks around the number are allowed. Only finite numbers are read.
std::optional<double> parse_number(const QString& text);
// Reads digits with an optional sign and nothing else: "3.7" is no integer.
std::optional<std::int64_t> parse_integer(const QString& text);

} // namespace morvane
