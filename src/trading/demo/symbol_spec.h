// How the demo account trades a symbol, and the money arithmetic that follows from it. All money is
// taken as USD, without conversion.
#pragma once

#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>

namespace morvane::demo {

inline const QString ACCOUNT_CURRENCY = "USD";
inline constexpr int VOLUME_DECIMALS = 8;

struct DemoSymbolSpec {
    QString symbol; // Upper case, without an exchange.
    int digits = 0;
    double point = 0;
    double pip_value = 0;     // Of one lot.
    double spread_points = 0; // Nominal: the demo's quotes have no spread.
    double contract_size = 1.0;
    double volume_min = 0.01;
    double volume_max = 100.0;
    double volume_step = 0.01;

    double pip_size() const;
    double trade_tick_size() const { return point; }
    double trade_tick_value() const;

    double round_price(double price) const;
    // The nearest volume that can be traded, or 0 when there is none.
    double quantize_volume(double volume) const;
    double margin_required(double price, double volume, int leverage) const;
    double profit(Side side, double open_price, double close_price, double volume) const;
};

std::optional<DemoSymbolSpec> built_in_spec(const QString& symbol);

// The data server's metadata carries no contract size or volume limits; those stay built in.
DemoSymbolSpec spec_from_metadata(const QString& symbol, int digits, double point,
                                  double point_value_usd);

} // namespace morvane::demo
