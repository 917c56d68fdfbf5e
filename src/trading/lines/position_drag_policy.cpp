/*
 * Rounds dragged prices, reinterprets a first level dropped on the far side of the price, and
 * tests whether levels would trigger at once. Both the reinterpretation and the test widen their
 * comparisons by price_tolerance, so a level practically at the price counts as having reached it.
 */
#include "trading/lines/position_drag_policy.h"

#include "trading/lines/trade_line_ids.h"

#include <algorithm>
#include <cmath>

namespace morvane {

// A point of 0.01 gives 0.0025; without a usable point, a price of 2,000 gives 0.000002. The sign
// of the point is ignored.
double price_tolerance(double price, std::optional<double> point) {
    const double p = point && std::isfinite(*point) ? std::abs(*point) : 0.0;
    if (p > 0)
        return std::max(p * 0.25, 1e-9);
    return std::max(1e-9, (std::isfinite(price) ? std::abs(price) : 0.0) * 1e-9);
}

double level_at_digits(double price, std::optional<int> digits) {
    if (!digits || *digits < 0 || *digits > 10 || !std::isfinite(price))
        return price;
    const double scale = std::pow(10.0, *digits);
    // At 5 digits, 1.234567 becomes 123456.7, then 123457, then 1.23457. Unknown or out-of-range
    // digits have already left the price as it was.
    return std::nearbyint(price * scale) / scale;
}

CanonicalLevels canonicalize_trade_levels_for_side(const DraggedLevels& d) {
    CanonicalLevels out{normalize_level(d.sl), normalize_level(d.tp), d.changed_sl, d.changed_tp};
    // The live price decides, and the entry stands in when there is none. With neither, the levels
    // pass through unswapped.
    const std::optional<double> reference = normalize_level(d.current_price)
                                                ? normalize_level(d.current_price)
                                                : normalize_level(d.entry);
    if (!d.side || !reference)
        return out;
    const double tolerance = price_tolerance(*reference, d.point);
    const bool had_none = !normalize_level(d.previous.first) && !normalize_level(d.previous.second);
    if (!had_none || d.changed_sl == d.changed_tp)
        return out;
    // For a buy at 100 with a point of 0.01, a stop dropped at 105 becomes the target 105, and so
    // does one at 99.999, which is within the tolerance of 0.0025.
    if (*d.side == Side::Buy && d.changed_sl && out.sl && *out.sl >= *reference - tolerance)
        return {std::nullopt, out.sl, false, false};
    if (*d.side == Side::Sell && d.changed_tp && out.tp && *out.tp >= *reference - tolerance)
        return {out.tp, std::nullopt, false, false};
    return out;
}

bool position_levels_would_trigger_immediately(std::optional<Side> side,
                                               std::optional<double> current_price,
                                               std::optional<double> sl, std::optional<double> tp,
                                               std::optional<double> point, bool check_sl,
                                               bool check_tp) {
    current_price = normalize_level(current_price);
    // False here means that nothing could be tested, not that the levels were found to be clear of
    // the price.
    if (!side || !current_price)
        return false;
    const double price = *current_price;
    const double tolerance = price_tolerance(price, point);
    sl = normalize_level(sl);
    tp = normalize_level(tp);
    if (*side == Side::Buy) {
        return (check_sl && sl && *sl >= price - tolerance) ||
               (check_tp && tp && *tp <= price + tolerance);
    }
    return (check_sl && sl && *sl <= price + tolerance) ||
           (check_tp && tp && *tp >= price - tolerance);
}

} // namespace morvane
