#include "chart/series/price_format.h"

#include "base/core/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane {
namespace {

// Up to 10^22 a power of ten is a double exactly.
constexpr std::array<double, 23> EXACT_POWERS_OF_TEN{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Where the step is a whole number of units of the last decimal, as 0.00001 or 0.25 are, a price
// of fewer units than this, stepped, lies much nearer its decimal than half a unit, whatever the
// rounding of the step and of the product: that decimal is the number of units over a power of
// ten, which one division gives as exactly as writing and reading its text would. Most prices take
// this road, and the text costs several times as much.
constexpr double EXACT_UNITS_LIMIT = 0x1p50;

} // namespace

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
    // Adding zero turns a negative zero, which would be written "-0.00", into a plain one.
    if (!(min_move > 0.0))
        return round_to(price, precision) + 0.0;
    const double steps = std::nearbyint(price / min_move);
    if (precision >= 0 && precision < std::ssize(EXACT_POWERS_OF_TEN)) {
        const double scale = EXACT_POWERS_OF_TEN[static_cast<std::size_t>(precision)];
        const double units_per_step = std::nearbyint(min_move * scale);
        const double units = steps * units_per_step;
        if (units_per_step >= 1.0 && units_per_step / scale == min_move &&
            std::abs(units) < EXACT_UNITS_LIMIT)
            return units / scale + 0.0;
    }
    return round_to(steps * min_move, precision) + 0.0;
}

QString PriceFormat::text(double price) const {
    return fixed_text(quantize(price), precision);
}

} // namespace morvane
