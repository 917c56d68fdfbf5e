// A chart whose pixels are easy to work out by hand.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "sample_shapes.h"

namespace morvane::drawings {

// The time of a bar. They are a minute long, and the market is closed for two days before bar 50.
inline EpochSeconds bar(int index) {
    return 600'000 + index * SECONDS_PER_MINUTE + (index >= 50 ? 2 * SECONDS_PER_DAY : 0);
}

// 800 by 600 pixels showing bars 0 to 80 and prices 70 to 130: x = 10 * bar, y = 10 * (130 -
// price).
inline ChartFrame sample_frame() {
    static const Candles candles = [] {
        Candles bars;
        for (int index = 0; index < 100; ++index)
            bars.push_back({.time = bar(index)});
        return bars;
    }();
    return {.times = TimeIndex(candles, SECONDS_PER_MINUTE),
            .pixels = {.x = {0, 80}, .y = {70, 130}, .area = {0, 0, 800, 600}}};
}

} // namespace morvane::drawings
