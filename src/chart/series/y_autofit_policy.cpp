/*
 * Fits the price range to a list of candles and tells when the x window has moved or resized
 * enough since the last fit to do so again.
 */
#include "chart/series/y_autofit_policy.h"

#include "chart/series/candle_series.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr double MARGIN_SHARE = 0.125;
constexpr double FLAT_MARGIN_SHARE = 0.002;
constexpr double MIN_FLAT_MARGIN = 0.01;
constexpr double REFIT_MOVE_PX = 24;
constexpr double REFIT_SPAN_CHANGE = 0.08;
constexpr double MIN_WIDTH_PX = 80;

} // namespace

Range fitted_price_range(CandleSpan candles, double price_step) {
    const Range prices = price_extent(candles);
    // Flat prices have no span to take a share of, so their margin comes from the price level: at
    // 100 it is at least 0.2.
    if (prices.span() > 0.0)
        return prices.widened(std::max(MARGIN_SHARE * prices.span(), price_step));
    return prices.widened(
        std::max({std::abs(prices.high) * FLAT_MARGIN_SHARE, price_step, MIN_FLAT_MARGIN}));
}

bool moved_enough_to_refit(Range last_fit_x, Range x, double viewport_width) {
    const double span = std::max(x.span(), 1.0);
    const double last_span = std::max(last_fit_x.span(), 1.0);
    // With 100 bars across 1000 pixels, a shift of 2.4 bars makes 24 pixels and triggers a refit.
    const double moved_px =
        std::abs(x.center() - last_fit_x.center()) * std::max(MIN_WIDTH_PX, viewport_width) / span;
    return moved_px >= REFIT_MOVE_PX || std::abs(span - last_span) / last_span >= REFIT_SPAN_CHANGE;
}

} // namespace morvane
