/*
 * Computes how far a finished minute has got at a given moment. tick_prices lays a route from the
 * open through both extremes to the close, wander fills in the ticks between, and forming_minute
 * replays them up to the current one. The noise depends only on the symbol and the minute, so each
 * call repeats the same path and an earlier tick never changes.
 */
#include "standin/market/forming_minute.h"

#include "standin/market/noise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::standin {
namespace {

// 60,000 ms at 250 ms a tick make 240 ticks, numbered 0 to 239.
constexpr int LAST_TICK = SECONDS_PER_MINUTE * 1000 / TICK_INTERVAL_MS - 1;
constexpr double TICK_JITTER = 0.045; // of the minute's range

using TickPrices = std::array<double, LAST_TICK + 1>;

struct Waypoint {
    int tick;
    double price;
};

// Fills the ticks after `from` with a random walk that arrives at `to`.
void wander(TickPrices& prices, Waypoint from, Waypoint to, double jitter, Noise& noise) {
    double walk = 0;
    for (int tick = from.tick + 1; tick <= to.tick; ++tick) {
        walk += jitter * noise.normal();
        prices[tick] = walk;
    }
    // Spreads the walk's final offset over the leg. From tick 0 to 20 with a final walk of 0.4,
    // tick 10 loses 0.2 and tick 20 all 0.4, which lands it on the target price.
    for (int tick = from.tick + 1; tick <= to.tick; ++tick) {
        const double progress = static_cast<double>(tick - from.tick) / (to.tick - from.tick);
        prices[tick] += std::lerp(from.price, to.price - walk, progress);
    }
}

// A rising minute visits its low first and a falling one its high, as they mostly do.
TickPrices tick_prices(const BrokerBar& minute, Noise noise) {
    const bool rising = minute.close >= minute.open;
    const auto tick_between = [&](double from, double to) {
        return static_cast<int>(LAST_TICK * std::lerp(from, to, noise.uniform()));
    };
    // The first turn falls on ticks 11 to 95 and the second on 143 to 227, so no leg is empty.
    // Braces evaluate left to right, which fixes the order of the draws.
    const std::array route{Waypoint{0, minute.open},
                           Waypoint{tick_between(0.05, 0.4), rising ? minute.low : minute.high},
                           Waypoint{tick_between(0.6, 0.95), rising ? minute.high : minute.low},
                           Waypoint{LAST_TICK, minute.close}};

    TickPrices prices{minute.open};
    for (std::size_t leg = 1; leg < route.size(); ++leg)
        wander(prices, route[leg - 1], route[leg], TICK_JITTER * (minute.high - minute.low), noise);
    return prices;
}

} // namespace

BrokerBar forming_minute(const BrokerBar& finished, std::int64_t elapsed_ms,
                         const Instrument& instrument) {
    const std::int64_t current = elapsed_ms / TICK_INTERVAL_MS;
    if (current >= LAST_TICK)
        return finished;

    const TickPrices prices =
        tick_prices(finished, Noise(instrument.symbol).branch(finished.open_ts));
    const double scale = instrument.points_per_unit();
    BrokerBar bar = finished;
    bar.high = bar.low = bar.close = finished.open;
    for (int tick = 1; tick <= current; ++tick) {
        // The walk can overshoot the extremes, so the clamp holds it within the finished range.
        bar.close =
            std::clamp(std::round(prices[tick] * scale) / scale, finished.low, finished.high);
        bar.high = std::max(bar.high, bar.close);
        bar.low = std::min(bar.low, bar.close);
    }
    // At tick 120 a volume of 170 gives 1 + 20,400 / 239 = 86. The minimum keeps a volume of 0 at
    // 0.
    bar.volume = std::min(finished.volume, 1 + finished.volume * current / LAST_TICK);
    return bar;
}

} // namespace morvane::standin
