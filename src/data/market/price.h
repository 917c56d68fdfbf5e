// What counts as a price.
#pragma once

#include <cmath>

namespace morvane {

// Zero is how a record says that it has none.
inline bool is_price(double value) {
    return std::isfinite(value) && value > 0.0;
}

} // namespace morvane
