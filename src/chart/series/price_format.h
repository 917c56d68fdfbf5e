// A symbol's price grid: how its prices are rounded and written.
#pragma once

#include <QString>

namespace morvane {

struct PriceFormat {
    static constexpr double DEFAULT_MIN_MOVE = 0.01;

    int precision = 2;
    double min_move = DEFAULT_MIN_MOVE; // 0: prices are only rounded to the precision

    // Raises negative values to 0; a minimum move that is not a number takes the default.
    static PriceFormat checked(int precision, double min_move);

    // The minimum move for margins and paddings, which need a step even where the symbol has none.
    double step() const { return min_move > 0.0 ? min_move : DEFAULT_MIN_MOVE; }

    // The finest step between prices that their texts still tell apart.
    double text_step() const;

    double quantize(double price) const;
    // Quantised, with exactly `precision` decimals.
    QString text(double price) const;

    friend bool operator==(const PriceFormat&, const PriceFormat&) = default;
};

} // namespace morvane
