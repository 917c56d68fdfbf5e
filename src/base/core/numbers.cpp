#include "base/core/numbers.h"

#include "base/core/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace morvane {
namespace {

int valid_decimals(int decimals) {
    constexpr int MAX_DECIMALS = 30;
    return std::clamp(decimals, 0, MAX_DECIMALS);
}

// What "{:.Nf}" (with `plus`, "{:+.Nf}") writes, without the formatting machinery: both give the
// exactly rounded digits. Tables format many figures twice a second.
QString fixed_chars(double value, int decimals, bool plus) {
    std::array<char, 400> buffer{};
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
    // Scaling by a power of ten would round twice; the decimal text is exact.
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), "{:.{}f}", value, valid_decimals(decimals));
    double rounded = value;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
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
