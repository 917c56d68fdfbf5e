// How a dragged stop or target of a position becomes the levels of one modification: a first
// level pulled past the price is read as the other one, and a level that would close the
// position at once is refused.
#pragma once

#include "trading/model/trade_codes.h"

#include <optional>
#include <utility>

namespace morvane {

using LevelPair = std::pair<std::optional<double>, std::optional<double>>; // Stop, target.

// A quarter of a point, else a billionth of the price; never below 1e-9.
double price_tolerance(double price, std::optional<double> point);

// A level where the pointer let go, at the symbol's digits when they are known. The account keeps
// its levels so; a level between two of the symbol's prices would be priced and held on the chart
// as one the position never has.
double level_at_digits(double price, std::optional<int> digits);

struct DraggedLevels {
    std::optional<Side> side;
    std::optional<double> current_price;
    std::optional<double> entry;
    std::optional<double> point;
    std::optional<double> sl;
    std::optional<double> tp;
    LevelPair previous;
    bool changed_sl = false;
    bool changed_tp = false;
};

// The levels to send. Only a position that had neither level, and of which one level moved, can
// see that level turned into the other.
struct CanonicalLevels {
    std::optional<double> sl;
    std::optional<double> tp;
    bool changed_sl = false;
    bool changed_tp = false;
};
CanonicalLevels canonicalize_trade_levels_for_side(const DraggedLevels& drag);

bool position_levels_would_trigger_immediately(std::optional<Side> side,
                                               std::optional<double> current_price,
                                               std::optional<double> sl, std::optional<double> tp,
                                               std::optional<double> point, bool check_sl = true,
                                               bool check_tp = true);

} // namespace morvane
