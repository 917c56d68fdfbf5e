// Building and measuring texts.
#pragma once

#include <QString>
#include <fmt/format.h>
#include <optional>
#include <string_view>

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    auto format(const QString& text, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(text.toStdString(), context);
    }
};

namespace morvane {

// Unlike chained QString::arg, this never substitutes inside an argument.
template <class... Args>
QString format_text(fmt::format_string<Args...> pattern, Args&&... args) {
    return QString::fromStdString(fmt::format(pattern, std::forward<Args>(args)...));
}

QString trimmed_upper(const QString& text);
QString trimmed_lower(const QString& text);

// `text`, or `fallback` when it is empty.
QString text_or(const QString& text, const QString& fallback);

// Lengths that the user sees count code points, so that an emoji is one and is never cut in half.
qsizetype code_point_count(const QString& text);
QString first_code_points(const QString& text, qsizetype count);

// "1", "on", "yes" and "true" against "0", "off", "no" and "false", trimmed and in any case.
std::optional<bool> parse_switch(const QString& text);

} // namespace morvane
