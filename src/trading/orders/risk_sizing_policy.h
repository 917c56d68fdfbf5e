// Sizes a chart trade so that the money lost at its stop is the trader's money-management risk, and
// the small price and volume operations that the rest of order entry shares. Pure functions, safe
// on any thread.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/time_units.h"
#include "trading/model/trade_codes.h"
#include "trading/model/trade_rows.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/symbol_trade_math.h"

#include <QString>
#include <expected>
#include <optional>
#include <vector>

namespace morvane {

// The distance below which two prices count as equal.
double price_tolerance_from_point(double price, double point);
// Absent for a price that is not a finite number.
std::optional<double> round_price_for_digits(double price, int digits);
// To the digits when known, else to the decimals of a point below 1, else not at all.
std::optional<double> round_level(double price, int digits, double point);
int volume_decimals_from_step(double step);
// Ascending, each on the grid and within the limits.
std::vector<double> volume_candidates_for_target(double target, double minimum, double maximum,
                                                 double step);

struct VolumeChoice {
    double volume = 0;
    double actual_risk = 0;
    double target_volume = 0;
    double risk_per_lot_total = 0;
};

// The largest risk that does not exceed the target, else the smallest above it.
std::optional<VolumeChoice> choose_volume_for_risk(double target_volume, double target_risk,
                                                   double risk_per_lot_total, double minimum,
                                                   double maximum, double step);
// The eps within which a risk counts as the target.
double risk_eps(double target_risk);

struct SideFromLevels {
    std::optional<Side> side;
    QString error; // Empty when a side was found.
};

// A Magic trade's side comes from its drawn levels, a Parallel trade's from its stop and the price.
SideFromLevels risk_trade_market_side_from_levels(const QString& source,
                                                  std::optional<double> entry, double stop,
                                                  double market, double point);

std::optional<double> risk_trade_default_tp_price(double entry, double stop, Side side, int digits,
                                                  double point,
                                                  const MoneyManagementPayload& settings);

enum class RiskSource { Magic, Parallel };
QString risk_source_name(RiskSource source); // "magic" or "parallel"

// How a trade was sized; a pending order keeps it with its record.
struct RiskSizingMeta {
    RiskMode risk_mode = RiskMode::Fixed;
    double risk_value = 0;
    double risk_target = 0;
    double risk_actual = 0;
    double risk_entry = 0;
    double risk_stop = 0;
    double risk_distance = 0;
    double risk_per_lot = 0;
    double risk_per_lot_total = 0;
    double commission_per_lot = 0;
    double boost_pct = 0;
    double pip_size = 0;
    double pip_value_per_lot = 0;
    std::optional<double> stop_pips; // Absent when the tick route sized the trade.
    double tick_size = 0;
    double tick_value = 0;
    double point = 0;
    int digits = 0;
    std::optional<double> point_value_usd;
    double volume_min = 0;
    double volume_max = 0;
    double volume_step = 0;
    double target_volume = 0;
    std::optional<double> risk_default_tp;
    std::optional<double> risk_account_value; // In percent mode.

    Json to_json() const;
};

enum class RiskOrderType { Market, Limit, Stop };

// What a market buy or sell is sized against: the tick, unless the chart's price lies beyond the
// gap from it.
struct MarketQuote {
    double bid = 0;
    double ask = 0;
    double last = 0;
};

// Everything the rule needs, gathered by the caller. `info` and `costs` are the account's answers;
// for a trade that the server sizes they are absent.
struct RiskTradeInputs {
    QString symbol;
    RiskSource source = RiskSource::Magic;
    RiskOrderType order_type = RiskOrderType::Market;
    double stop = 0;
    std::optional<double> entry; // The drawn entry; a Parallel trade has none.
    bool server_sized = false;
    std::optional<SymbolMetadataTradeMath> local;
    std::optional<SymbolTradeInfo> info;
    std::optional<SymbolCosts> costs;
    int fallback_digits = 0; // The live trades' price digits, for a trade that the server sizes.
    MarketQuote tick;
    double chart_last = 0;
    MoneyManagementPayload settings;
    double equity = 0; // Read in percent mode only.
    double balance = 0;
};

// A refused request: nothing is sent, and the text is shown for its time.
struct RiskRefusal {
    QString message;
    Millis duration{12000};

    bool operator==(const RiskRefusal&) const = default;
};

struct RiskTradePlan {
    Side side = Side::Buy;
    OrderKind kind = OrderKind::Buy;
    double entry = 0;       // Normalised; for a market order the current ask or bid.
    double stop = 0;        // Normalised.
    double order_price = 0; // Of a pending order.
    std::optional<double> take_profit;
    double target_risk = 0;
    int digits = 0;
    double point = 0;
    // Absent when the server sizes the trade.
    std::optional<VolumeChoice> volume;
    std::optional<RiskSizingMeta> risk_sizing_meta;
};

std::expected<RiskTradePlan, RiskRefusal> plan_risk_trade(const RiskTradeInputs& inputs);

// At most six significant digits, without trailing zeros: 1.085435 is "1.08543".
QString general_number_text(double value);

} // namespace morvane
