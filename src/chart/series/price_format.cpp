#include "chart/series/price_format.h"

#include "base/core/numbers.h"

#include <algorithm>
#include <cmath>

namespace morvane {

PriceFormat PriceFormat::checked(int precision, double min_move) {
    return {std::max(0, precision),
            std::isfinite(min_move) ? std::max(0.0, min_move) : DEFAULT_MIN_MOVE};
}

double PriceFormat::text_step() const {
    const double last_digit = std::pow(10.0, -precision);
    return min_move > last_digit * (1.0 - 1e-9) ? min_move : last_digit;
}

double PriceFormat::quantize(double price) const {
    if (std::isnan(price))
        return 0.0;
    const double stepped = min_move > 0.0 ? std::nearbyint(price / min_move) * min_move : price;
    // Adding zero turns a negative zero, which would be written "-0.00", into a plain one.
    return round_to(stepped, precision) + 0.0;
}

QString PriceFormat::text(double price) const {
    return fixed_text(quantize(price), precision);
}

} // namespace morvane
