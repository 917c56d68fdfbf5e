// A symbol's price precision and the money value of a price move, which sizing, take-profits,
// trailing and stop pricing need. Zero means unknown throughout.
#pragma once

#include "trading/model/trade_rows.h"

#include <optional>

namespace morvane {

struct ChartSymbolMetadata;
namespace demo {
struct DemoSymbolSpec;
}

// From local sources only: complete, or absent when the precision or point value is unknown.
struct SymbolMetadataTradeMath {
    int digits = 0;
    double point = 0;
    double point_value_usd = 0; // Of a move of one point for one lot; also the tick value.
    double pip_size = 0;
    double pip_value = 0; // Of a move of one pip for one lot.
    bool from_stored_metadata = false;

    double tick_size() const { return point; }
    double tick_value() const { return point_value_usd; }
};

// The local math completed and partly replaced by what the connected account says of the symbol.
struct SymbolTradeMath {
    int digits = 0;
    double point = 0;
    double tick_size = 0;
    double tick_value = 0;
    double trade_contract_size = 0;
    double pip_size = 0;
    double pip_value_per_lot = 0;
    double point_value_usd = 0;
    double commission_per_lot = 0;
    double volume_step = 0.01;
    double volume_min = 0.01;
    double volume_max = 100.0;
};

// A finite number above 0, else 0.
double positive_or_zero(double value);
double pip_size_from_digits_point(int digits, double point);

// The stored row wins for what it knows; the demo's specification fills the gaps.
std::optional<SymbolMetadataTradeMath>
symbol_metadata_trade_math(const std::optional<ChartSymbolMetadata>& metadata,
                           const std::optional<demo::DemoSymbolSpec>& spec);

// `info` and `costs` are the account's answers, absent when it was not asked or failed. A reply
// that names no digits keeps those already known; an explicit 0 is kept as 0.
SymbolTradeMath connected_trade_math(const std::optional<SymbolMetadataTradeMath>& local,
                                     const std::optional<SymbolTradeInfo>& info,
                                     const std::optional<SymbolCosts>& costs);

struct RiskMoney {
    double money = 0;
    double distance = 0;

    bool operator==(const RiskMoney&) const = default;
};

// The money lost between entry and stop for a volume; zero when any input is not above 0.
RiskMoney compute_risk_money(double entry, double stop, double volume, const SymbolTradeMath& math);

} // namespace morvane
