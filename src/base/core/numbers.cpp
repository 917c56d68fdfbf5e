#include "base/core/numbers.h"

#include "base/core/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace morvane {
namespace {

constexpr int MAX_DECIMALS = 30;
// The sign, the 309 digits of the largest double, the point and the decimals.
constexpr std::size_t FIXED_TEXT_CAPACITY = 400;
// Up to 10^22 a power of ten is a double exactly.
constexpr std::array<double, 23> EXACT_POWERS_OF_TEN{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double FAST_STEP_LIMIT = 0x1p51;

int valid_decimals(int decimals) {
    return std::clamp(decimals, 0, MAX_DECIMALS);
}

// What "{:.Nf}" (with `plus`, "{:+.Nf}") writes, without the formatting machinery: both give the
// exactly rounded digits. Tables format many figures twice a second.
QString fixed_chars(double value, int decimals, bool plus) {
    std::array<char, FIXED_TEXT_CAPACITY> buffer{};
    char* start = buffer.data();
    if (plus && !std::signbit(value))
        *start++ = '+';
    const auto [end, error] = std::to_chars(start, buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, valid_decimals(decimals));
    if (error != std::errc())
        return plus ? format_text("{:+.{}f}", value, valid_decimals(decimals))
                    : format_text("{:.{}f}", value, valid_decimals(decimals));
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

} // namespace

std::int64_t truncate_to_int(double value) {
    using Limits = std::numeric_limits<std::int64_t>;
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(Limits::max()))
        return Limits::max();
    if (value <= static_cast<double>(Limits::min()))
        return Limits::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t round_to_int(double value) {
    return truncate_to_int(std::nearbyint(value));
}

std::int64_t floor_to_int(double value) {
    return truncate_to_int(std::floor(value));
}

std::int64_t ceil_to_int(double value) {
    return truncate_to_int(std::ceil(value));
}

int saturate_to_int(std::int64_t value) {
    using Limits = std::numeric_limits<int>;
    return static_cast<int>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

double round_to(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    decimals = valid_decimals(decimals);
    // Most values already lie on the grid, as prices from a feed do: when the nearest double to
    // some whole number of steps is the value itself, its decimal text is that number of steps and
    // reads back as the value. Below 2^51 steps a double is finer than a step, so the text can be
    // no other grid point.
    if (decimals < std::ssize(EXACT_POWERS_OF_TEN)) {
        const double scale = EXACT_POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
        const double steps = std::nearbyint(value * scale);
        if (std::abs(steps) < FAST_STEP_LIMIT && steps / scale == value)
            return value;
    }
    // Scaling by a power of ten would round twice; the decimal text is exact.
    std::array<char, FIXED_TEXT_CAPACITY> text;
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed, decimals);
    double rounded = value;
    if (error == std::errc())
        std::from_chars(text.data(), end, rounded);
    return rounded;
}

QString fixed_text(double value, int decimals) {
    return fixed_chars(value, decimals, false);
}

QString signed_text(double value, int decimals) {
    return fixed_chars(value, decimals, true);
}

QString grouped_text(double value, int decimals) {
    QString text = fixed_text(value, decimals);
    const qsizetype first_digit = text.startsWith('-') ? 1 : 0;
    const qsizetype whole_end = text.contains('.') ? text.indexOf('.') : text.size();
    for (qsizetype at = whole_end - 3; at > first_digit; at -= 3)
        text.insert(at, ',');
    return text;
}

QString trimmed_text(double value, int decimals) {
    QString text = fixed_text(value, decimals);
    if (!text.contains('.'))
        return text;
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QString shortest_text(double value) {
    const QString text = format_text("{}", value);
    const bool looks_whole = std::isfinite(value) && !text.contains('.') && !text.contains('e');
    return looks_whole ? text + ".0" : text;
}

std::optional<double> parse_number(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<std::int64_t> parse_integer(const QString& text) {
    bool ok = false;
    const std::int64_t value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace morvane
