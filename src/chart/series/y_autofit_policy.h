// Decides when the price range is refitted to the visible bars, and to what.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/view_range.h"

namespace morvane {

// The prices of a list that is not empty, with a margin above and below.
Range fitted_price_range(CandleSpan candles, double price_step);

// Small pans and zooms leave the prices alone; they add up from the window of the last fit.
bool moved_enough_to_refit(Range last_fit_x, Range x, double viewport_width);

} // namespace morvane
