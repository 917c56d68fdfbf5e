// Chooses where the grid draws its lines.
#pragma once

#include "chart/plot/mapping.h"

#include <vector>

namespace morvane {

// Whole bars, counted from the first loaded one.
std::vector<double> vertical_grid_values(plot::Range bars);
// Round prices, no closer together than the symbol's price step.
std::vector<double> horizontal_grid_values(plot::Range prices, double price_step);

} // namespace morvane
