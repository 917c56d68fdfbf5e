/*
 * Sizes the price axis to the widest of its needs and centres the text in it: text 50 and badge 40
 * give width 64, offset 7.
 */
#include "chart/series/right_axis_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr double MIN_WIDTH_PX = 52;
constexpr double TEXT_PADDING_PX = 14;

} // namespace

RightAxisLayout right_axis_width_plan(double text_width, double badge_width) {
    const double width = std::max({MIN_WIDTH_PX, text_width + TEXT_PADDING_PX, badge_width});
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::nearbyint((width - text_width) / 2))};
}

} // namespace morvane
