// The texts and colours of the trade tables: prices in the symbol's decimals, trade times in the
// user's zone, money, percentages and the money-management risk of a trade. None fails: what
// cannot be read shows as "-" (a cell) or "—" (a summary).
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"

#include <QString>
#include <functional>
#include <optional>

class QTimeZone;

namespace morvane {

struct PositionRow;

// "-" for 0 or what is no number; else up to 10 decimals, without trailing zeros.
QString format_trade_price_text(std::optional<double> value);
// Decimals of a point size; none for what is no positive number.
std::optional<int> price_digits_from_point_value(std::optional<double> point);

// The digits, point and tick sizes of a symbol as stored with its metadata.
using SymbolTradeMathLookup = std::function<Json(const QString& symbol)>;

// `row` is the row's fields as the account sent them.
int live_trade_price_digits(const Json& row, const QString& symbol,
                            const SymbolTradeMathLookup& trade_math = {});
// "-" for what is not a positive price.
QString format_live_trade_price_text(std::optional<double> value, const Json& row,
                                     const QString& symbol,
                                     const SymbolTradeMathLookup& trade_math = {});

// Seconds from a time in seconds or milliseconds; 0 for what is no positive number.
EpochSeconds coerce_trade_timestamp_seconds(std::optional<double> value);
// In the display zone: "system", "utc" or a zone's name. "-" for no time.
QString format_trade_time_text(std::optional<double> value, const QString& zone_id);
// The same in a zone already resolved, for many times in one zone; an invalid one is the system's.
QString format_trade_time_text(std::optional<double> value, const QTimeZone& zone);
QString format_trade_clock_text(std::optional<double> value, const QString& zone_id);
// The broker's clock as it was stored, read as UTC.
QString format_broker_raw_time_text(std::optional<double> value);

// "—" for what is no number; "+12.30" when signed and positive.
QString format_trade_account_money_text(std::optional<double> value, bool is_signed = false);
QString format_trade_percent_text(std::optional<double> value);
// A table cell's money: "-" for what is no number, signed.
QString format_trade_table_money_text(std::optional<double> value);

// The money management's record of the risk of a trade, empty when the row has none.
Json trade_row_mm_risk_snapshot(const Json& row);
double trade_row_mm_float(const Json& row, std::initializer_list<const char*> keys);
struct TradeRiskComponents {
    double price = 0;
    double spread = 0;
    double raw_spread = 0;
    double commission = 0;
    double total = 0;
    double target = 0;
    double volume = 0;
};
std::optional<TradeRiskComponents> trade_mm_risk_components(const Json& row);
// "price", "spread" or "total".
QString format_trade_mm_risk_component_text(const Json& row, const QString& key);
// The same from the components already worked out, for a row that shows several.
QString format_trade_mm_risk_component_text(const std::optional<TradeRiskComponents>& parts,
                                            const QString& key);
QString format_trade_mm_calc_time_text(const Json& row);
QString trade_mm_risk_tooltip(const Json& row);

// The text colour of a profit, by sign; none for 0 or no profit.
std::optional<QString> trade_pl_cell_color(std::optional<bool> positive, bool light);
// The status colour of a closed trade by what closed it: "tp" or "sl".
std::optional<QString> trade_hit_row_color(const QString& hit_kind, bool light);

// A position's fields with the typed values written over them, as the rules above read them.
Json trade_row_fields(const PositionRow& row);

} // namespace morvane
