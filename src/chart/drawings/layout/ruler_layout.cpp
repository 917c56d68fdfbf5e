/*
 * Words what a ruler measures between its two ends, and places that text at the middle of the line
 * and the higher of the two prices.
 */
#include "chart/drawings/layout/ruler_layout.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

constexpr double NEGLIGIBLE_PRICE = 1e-12;
constexpr int FONT_SIZE = 10;
constexpr int SELECTED_FONT_SIZE = 11;

} // namespace

QString ruler_label_text(TwoPoints ends, double price_min_move, EpochSeconds timeframe_seconds) {
    const double start = ends.first.price;
    const double change = ends.second.price - start;
    const double points = std::abs(change) / price_step(price_min_move);
    // From 100 to 101.5 with a step of 0.01 there are 150 points and 1.5 percent. A start at about
    // zero gives 0 percent instead of a division by it.
    const double percent = std::abs(start) > NEGLIGIBLE_PRICE ? change / start * 100.0 : 0.0;

    const auto seconds = static_cast<double>(std::abs(ends.second.time - ends.first.time));
    const auto bar_seconds = static_cast<double>(std::max<EpochSeconds>(timeframe_seconds, 1));
    // Elapsed time is divided, not loaded bars counted, so stretches without bars count too. Two
    // ends on one bar still give 1.
    const auto bars = std::max<std::int64_t>(1, round_to_int(seconds / bar_seconds));

    return format_text("{}{} pt | {}% | {} bars", change < -NEGLIGIBLE_PRICE ? "-" : "",
                       trimmed_text(points, 2), signed_text(percent, 2), bars);
}

RulerLabelLayout ruler_overlay_label_layout(TwoPoints ends, const ChartFrame& frame,
                                            bool selected) {
    const QLineF line = frame.plot_line(ends);
    return {.text = ruler_label_text(ends, frame.price_min_move, frame.timeframe_seconds),
            .position = {line.center().x(), std::max(line.y1(), line.y2())},
            .font_size = selected ? SELECTED_FONT_SIZE : FONT_SIZE};
}

} // namespace morvane::drawings
