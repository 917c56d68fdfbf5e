/*
 * Holds the built-in trading terms of ten symbols and turns prices and volumes into money. Pip
 * size ties the formulas together: it follows from point and digits, and both profit and tick
 * value divide by it, so a spec needs a point other than zero. Terms from the data server are laid
 * over the built-in ones, or over the struct's defaults for an unknown symbol.
 */
#include "trading/demo/symbol_spec.h"

#include "base/core/numbers.h"

#include <algorithm>
#include <cmath>

namespace morvane::demo {
namespace {

// symbol, digits, point, pip value, spread, contract size, then the volume limits where they differ
const DemoSymbolSpec DEFAULT_SPECS[] = {
    {"XAUUSD", 2, 0.01, 1.0, 30, 100},         {"EURUSD", 5, 0.00001, 10.0, 15, 100'000},
    {"GBPUSD", 5, 0.00001, 10.0, 18, 100'000}, {"USDJPY", 3, 0.001, 9.1, 18, 100'000},
    {"AUDUSD", 5, 0.00001, 10.0, 18, 100'000}, {"NZDUSD", 5, 0.00001, 10.0, 22, 100'000},
    {"USDCAD", 5, 0.00001, 7.5, 20, 100'000},  {"DJIUSD", 1, 0.1, 1.0, 20, 1, 0.1, 100.0, 0.1},
    {"BTCUSD", 2, 0.01, 0.01, 500, 1},         {"ETHUSD", 2, 0.01, 0.01, 300, 1},
};

// Quotes with 3 or 5 digits carry one decimal beyond the pip: EURUSD has a point of 0.00001 and a
// pip of 0.0001.
int points_per_pip(int digits) {
    return digits == 3 || digits == 5 ? 10 : 1;
}

} // namespace

double DemoSymbolSpec::pip_size() const {
    return point * points_per_pip(digits);
}

double DemoSymbolSpec::trade_tick_value() const {
    return pip_value * point / pip_size();
}

double DemoSymbolSpec::round_price(double price) const {
    return round_to(price, digits);
}

double DemoSymbolSpec::quantize_volume(double volume) const {
    // A NaN would slip through the comparisons below, and an infinity would be cut to volume_max.
    if (!std::isfinite(volume))
        return 0;
    const double stepped = std::nearbyint(volume / volume_step) * volume_step;
    // With a step and minimum of 0.01, 0.014 becomes 0.01 and 0.004 becomes 0, while 250 is cut to
    // 100. The small tolerance keeps a product that lands a hair under the minimum.
    if (stepped < volume_min - 1e-12)
        return 0;
    return round_to(std::min(stepped, volume_max), VOLUME_DECIMALS);
}

double DemoSymbolSpec::margin_required(double price, double volume, int leverage) const {
    return price * contract_size * volume / std::max(1, leverage);
}

double DemoSymbolSpec::profit(Side side, double open_price, double close_price,
                              double volume) const {
    const double gain = side == Side::Buy ? close_price - open_price : open_price - close_price;
    // A EURUSD buy of 0.5 lots from 1.1000 to 1.1020 gains 20 pips: 20 * 10 * 0.5 = 100.
    return gain / pip_size() * pip_value * volume;
}

std::optional<DemoSymbolSpec> built_in_spec(const QString& symbol) {
    const auto* found = std::ranges::find(DEFAULT_SPECS, symbol, &DemoSymbolSpec::symbol);
    return found == std::end(DEFAULT_SPECS) ? std::nullopt : std::optional(*found);
}

DemoSymbolSpec spec_from_metadata(const QString& symbol, int digits, double point,
                                  double point_value_usd) {
    DemoSymbolSpec spec = built_in_spec(symbol).value_or(DemoSymbolSpec{.symbol = symbol});
    spec.digits = digits;
    spec.point = point;
    // The inverse of trade_tick_value: with 5 digits, a point worth 1 gives a pip worth 10.
    spec.pip_value = point_value_usd * points_per_pip(digits);
    spec.spread_points = 0;
    return spec;
}

} // namespace morvane::demo
