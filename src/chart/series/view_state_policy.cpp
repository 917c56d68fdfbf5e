/*
 * Turns a chart window into JSON text and back. The writer stores the x window twice, as plot
 * positions and as the times that the series' index gives for them. The reader prefers the times
 * and maps them through the index it is handed, so the window returns to the same dates when bar
 * numbers have shifted. Both directions share one test for valid times, and a failure on either
 * axis gives nothing instead of half a window.
 */
#include "chart/series/view_state_policy.h"

#include "base/core/json.h"
#include "base/core/json_records.h"

#include <cmath>

namespace morvane {
namespace {

constexpr const char* ENGINE = "native";

std::optional<Range> read_range(const Json& pair) {
    if (!is_pair(pair))
        return std::nullopt;
    const auto first = as_number(pair[0]);
    const auto second = as_number(pair[1]);
    // One test on the difference covers both ends, since an infinite or NaN end makes it
    // non-finite.
    if (!first || !second || !std::isfinite(*second - *first))
        return std::nullopt;
    return Range::between(*first, *second);
}

// Times hold over bar numbers, which change whenever older bars arrive.
std::optional<Range> read_x_range(const Json& state, const TimeIndex& index) {
    // Positions are read only when x_time is not a pair. A pair with unusable times fails the
    // read, with no fallback to positions.
    if (!is_pair(field(state, "x_time")))
        return read_range(field(state, "x"));
    const auto times = read_range(field(state, "x_time"));
    if (!times || !view_state_time_range_is_valid(times->low, times->high))
        return std::nullopt;
    return Range{index.plot_x_for_time(times->low), index.plot_x_for_time(times->high)};
}

} // namespace

bool view_state_time_range_is_valid(double first, double second) {
    if (!std::isfinite(first) || !std::isfinite(second))
        return false;
    // Whole seconds count: 946684800.2 and 946684800.9 truncate to the same second and are refused
    // as a window without width.
    const Range times = Range::between(std::trunc(first), std::trunc(second));
    return times.low >= static_cast<double>(MIN_VALID_VIEW_STATE_EPOCH) && times.span() > 0;
}

std::optional<QString> current_view_state_json(const CandleSeries& series, const ViewRange& view) {
    if (series.empty())
        return std::nullopt;
    const EpochSeconds left = series.index().time_for_plot_x(view.x.low);
    const EpochSeconds right = series.index().time_for_plot_x(view.x.high);
    if (!view_state_time_range_is_valid(static_cast<double>(left), static_cast<double>(right)))
        return std::nullopt;
    return json_text({{"engine", ENGINE},
                      {"x", {view.x.low, view.x.high}},
                      {"x_time", {left, right}},
                      {"y", {view.y.low, view.y.high}}});
}

std::optional<ViewRange> saved_view_range(const QString& state_json, const TimeIndex& index) {
    const auto state = parse_json_text(state_json);
    if (!state || as_text(field(*state, "engine")) != ENGINE)
        return std::nullopt;
    const auto x = read_x_range(*state, index);
    const auto y = read_range(field(*state, "y"));
    if (!x || !y)
        return std::nullopt;
    return ViewRange{*x, *y};
}

} // namespace morvane
