/*
 * Translates level lists between the JSON in a style and typed records. Reading goes through
 * read_levels for both kinds of list, and the callers then fill in colours or drop them and fall
 * back to defaults. The setters write records with the same field names that the reader looks for,
 * so a name must change on both sides at once.
 */
#include "chart/drawings/style/level_specs.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "chart/drawings/model/style_keys.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

// An entry is a bare number or a record with its "value" or "level".
QList<FibLevelSpec> read_levels(const Json& entries) {
    QList<FibLevelSpec> levels;
    if (!entries.is_array())
        return levels;
    for (const Json& entry : entries) {
        const auto value =
            as_number(entry.is_object() ? first_present(entry, {"value", "level"}) : entry);
        // An entry that says nothing about visibility counts as visible, so a bare 0.5 gives a
        // visible level.
        const Json& visible = field(entry, "visible");
        if (value)
            levels.append(
                {*value, visible.is_null() || is_truthy(visible), as_text(field(entry, "color"))});
    }
    return levels;
}

} // namespace

QList<FibLevelSpec> default_fib_level_specs(const QString& stroke_color) {
    QList<FibLevelSpec> levels;
    for (const double value : {0.0, 0.236, 0.382, 0.5, 0.618, 1.0})
        levels.append(FibLevelSpec{.value = value, .color = stroke_color});
    return levels;
}

QList<RrTpLevelSpec> default_rr_tp_level_specs(int count) {
    QList<RrTpLevelSpec> levels;
    // The clamp gives 1 target for a count of 0 and 10 for a count of 25.
    for (int multiple = 1; multiple <= std::clamp(count, 1, MAX_TP_LEVEL_COUNT); ++multiple)
        levels.append(RrTpLevelSpec{.value = static_cast<double>(multiple)});
    return levels;
}

QList<FibLevelSpec> fib_level_specs(const ShapeStyle& style, const QString& stroke_color) {
    QList<FibLevelSpec> levels = read_levels(style.raw(keys::FIB_LEVELS));
    for (FibLevelSpec& level : levels)
        level.color = text_or(level.color, stroke_color);
    // An empty list brings the defaults back, so a drawing without visible levels needs its levels
    // hidden, not removed.
    return levels.isEmpty() ? default_fib_level_specs(stroke_color) : levels;
}

QList<RrTpLevelSpec> rr_tp_level_specs(const ShapeStyle& style) {
    const Json& entries = style.raw(keys::RR_TP_LEVELS);
    if (!entries.is_array() || entries.empty()) {
        // Without a list the count alone decides: 0 gives three targets, 5 gives 1 to 5, and -2 is
        // clamped to one.
        const int count = style.get(keys::TP_LEVELS);
        return default_rr_tp_level_specs(count != 0 ? count : DEFAULT_TP_LEVEL_COUNT);
    }
    QList<RrTpLevelSpec> levels;
    for (const FibLevelSpec& level : read_levels(entries))
        levels.append({level.value, level.visible});
    return levels.isEmpty() ? default_rr_tp_level_specs() : levels;
}

void set_fib_levels(ShapeStyle& style, const QList<FibLevelSpec>& levels) {
    // Starting from an array stores an empty list as [] and not as null.
    Json entries = Json::array();
    for (const FibLevelSpec& level : levels)
        entries.push_back(
            {{"value", level.value}, {"visible", level.visible}, {"color", level.color}});
    style.set(keys::FIB_LEVELS, entries);
}

void set_rr_tp_levels(ShapeStyle& style, const QList<RrTpLevelSpec>& levels) {
    Json entries = Json::array();
    for (const RrTpLevelSpec& level : levels)
        entries.push_back({{"value", level.value}, {"visible", level.visible}});
    style.set(keys::RR_TP_LEVELS, entries);
}

int fib_text_size(const ShapeStyle& style) {
    return std::max(MIN_LEVEL_TEXT_SIZE, style.get(keys::FIB_TEXT_SIZE));
}

int rr_text_size(const ShapeStyle& style) {
    // An own size of 0 defers to the Fibonacci size; another value is used but raised to at least
    // 8, so 5 gives 8.
    const int own = style.get(keys::RR_TEXT_SIZE);
    return own != 0 ? std::max(MIN_LEVEL_TEXT_SIZE, own) : fib_text_size(style);
}

} // namespace morvane::drawings
