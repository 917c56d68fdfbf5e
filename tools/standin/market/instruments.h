// The symbols that the stand-in quotes, and what gives each its character.
#pragma once

#include <span>
#include <string>

namespace morvane::standin {

// Which trading sessions move a symbol most.
enum class Rhythm { European, Pacific, American, RoundTheClock };

struct Instrument {
    std::string symbol;
    int digits = 5;
    double point_value_usd = 1; // of one point, for one lot
    int spread_points = 15;
    double typical_price = 1;
    double daily_volatility = 0; // as a fraction of the price
    int ticks_per_minute = 0;
    Rhythm rhythm = Rhythm::European;

    double points_per_unit() const;
};

std::span<const Instrument> default_instruments();

} // namespace morvane::standin
