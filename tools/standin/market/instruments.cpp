/*
 * Holds the built-in table of symbols and turns a symbol's digits into its price scale.
 */
#include "standin/market/instruments.h"

#include <cmath>

namespace morvane::standin {

double Instrument::points_per_unit() const {
    // Rounded because pow may miss the whole number slightly; 5 digits give 100,000.
    return std::round(std::pow(10.0, digits));
}

std::span<const Instrument> default_instruments() {
    // Static, so the returned span stays valid. Values follow the order of Instrument's fields:
    // EURUSD has 5 digits and a spread of 15 points, or 0.00015.
    static const Instrument instruments[] = {
        {"XAUUSD", 2, 1.0, 30, 2650, 0.0095, 170, Rhythm::European},
        {"EURUSD", 5, 1.0, 15, 1.10, 0.0045, 70, Rhythm::European},
        {"GBPUSD", 5, 1.0, 18, 1.29, 0.0052, 80, Rhythm::European},
        {"USDJPY", 3, 0.67, 18, 148, 0.0058, 95, Rhythm::Pacific},
        {"AUDUSD", 5, 1.0, 18, 0.665, 0.0060, 55, Rhythm::Pacific},
        {"NZDUSD", 5, 1.0, 22, 0.605, 0.0062, 45, Rhythm::Pacific},
        {"USDCAD", 5, 0.73, 20, 1.36, 0.0036, 60, Rhythm::American},
        {"DJIUSD", 1, 0.1, 20, 42'000, 0.0085, 120, Rhythm::American},
        {"BTCUSD", 2, 0.01, 500, 72'000, 0.0240, 210, Rhythm::RoundTheClock},
        {"ETHUSD", 2, 0.01, 300, 2900, 0.0310, 180, Rhythm::RoundTheClock},
    };
    return instruments;
}

} // namespace morvane::standin
