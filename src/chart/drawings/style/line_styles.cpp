/*
 * Converts between the stored forms of a dash, the pattern that a pen takes and the preset ids.
 * The preset table serves both directions: an id is looked up to get a pattern, and a pattern is
 * looked up to get an id. Reading accepts several forms, while set_dash writes only a list or
 * null.
 */
#include "chart/drawings/style/line_styles.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "chart/drawings/model/style_keys.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr char PLAIN_DASH_ID[] = "dash";
// In line widths. Qt never finishes stroking a pattern whose lengths overflow.
constexpr double LONGEST_DASH = 10'000.0;

} // namespace

const QList<LineStylePreset>& line_style_presets() {
    // Ids must be lower case, since a lookup lowers only the id it is given. Patterns must differ,
    // or the later of two equal ones could not be found from its pattern.
    static const QList<LineStylePreset> presets{
        {"solid", "Solid", {}},
        {"short_dash", "Short Dash", {3, 2}},
        {PLAIN_DASH_ID, "Dash", {4, 4}},
        {"medium_dash", "Medium Dash", {6, 3}},
        {"long_dash", "Long Dash", {10, 4}},
        {"dotted", "Dotted", {1, 3}},
        {"dense_dots", "Dense Dots", {1, 2}},
        {"sparse_dots", "Sparse Dots", {1, 5}},
        {"dash_dot", "Dash Dot", {6, 3, 1, 3}},
        {"dash_dot_dot", "Dash Dot Dot", {6, 3, 1, 3, 1, 3}},
    };
    return presets;
}

DashPattern normalize_dash_pattern(const Json& value) {
    if (value.is_boolean() && is_truthy(value))
        return dash_pattern_for_line_style_id(PLAIN_DASH_ID);
    if (value.is_string())
        return dash_pattern_for_line_style_id(as_text(value));
    DashPattern pattern;
    if (value.is_array()) {
        for (const Json& entry : value) {
            // Entries that are not positive numbers are dropped and the rest move up, so [6, 0, 3]
            // reads as [6, 3]. A length of 25000 becomes 10000.
            if (const double length = as_number(entry).value_or(0.0); length > 0.0)
                pattern.append(std::min(length, LONGEST_DASH));
        }
    }
    return pattern;
}

DashPattern style_dash(const ShapeStyle& style) {
    return normalize_dash_pattern(style.raw(keys::DASH));
}

void set_dash(ShapeStyle& style, const DashPattern& pattern) {
    // Starts as null and becomes an array with the first push_back, so an empty pattern stays
    // null.
    Json lengths;
    for (const qreal length : pattern)
        lengths.push_back(length);
    style.set(keys::DASH, lengths);
}

QString line_style_id_for_dash(const DashPattern& pattern) {
    const auto& presets = line_style_presets();
    // The lengths must match exactly: {5, 5} gives "dash", and that id leads back to {4, 4}.
    const auto found = std::ranges::find(presets, pattern, &LineStylePreset::pattern);
    return found == presets.end() ? QString(PLAIN_DASH_ID) : found->id;
}

DashPattern dash_pattern_for_line_style_id(const QString& id) {
    const auto& presets = line_style_presets();
    const auto found = std::ranges::find(presets, trimmed_lower(id), &LineStylePreset::id);
    return found == presets.end() ? DashPattern() : found->pattern;
}

} // namespace morvane::drawings
