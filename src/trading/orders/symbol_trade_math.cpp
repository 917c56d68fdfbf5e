/*
 * Builds a symbol's price and money figures in two stages, then prices a stop with them. The local
 * stage starts from the stored row and only fills its gaps, giving a complete result or none. The
 * connected stage starts from that result and lets each usable figure of the account's replies
 * overwrite it, costs after symbol information. Both derive pip and point values last, once the
 * figures they divide by are settled. Zero, negative and non-finite inputs count as unknown, apart
 * from digits and commission, which have their own rules.
 */
#include "trading/orders/symbol_trade_math.h"

#include "base/core/json.h"
#include "data/market/symbol_records.h"
#include "trading/demo/symbol_spec.h"
#include "trading/model/row_normalization.h"

#include <cmath>

namespace morvane {
namespace {

// Keeps a usable target. A negative or non-finite one counts as a gap and ends as the source or 0.
void fill(double& target, double source) {
    if (positive_or_zero(target) == 0)
        target = positive_or_zero(source);
}

// The source wins, but only when usable, so a reply with a 0 leaves the known value in place.
void replace(double& target, double source) {
    if (positive_or_zero(source) > 0)
        target = source;
}

// A demo reply always names its digits; another's does when its raw row holds the key.
bool names_digits(const SymbolTradeInfo& info) {
    // Without a raw row there is no key to look for, so the digits are taken as given.
    return !info.fields.is_object() || info.fields.contains("digits");
}

// The first positive pip value of the reply, then of the symbol information it carries.
double pip_value_of(const SymbolCosts& costs) {
    const Json& nested = field(costs.fields, "symbol_info");
    // Both keys of the reply are tried before either key of the nested information; the parsed
    // field comes last.
    for (const Json* reply : {&costs.fields, &nested}) {
        for (const char* key : {"pip_value_per_lot", "pip_value"}) {
            if (const double value = positive_or_zero(proxy_row_float(field(*reply, key))))
                return value;
        }
    }
    return positive_or_zero(costs.pip_value);
}

} // namespace

double positive_or_zero(double value) {
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

double pip_size_from_digits_point(int digits, double point) {
    if (positive_or_zero(point) == 0)
        return 0;
    // With 5 digits and a point of 0.00001 a pip is 0.0001; with 2 digits and 0.01 it is the point
    // itself.
    return digits == 3 || digits == 5 ? point * 10 : point;
}

std::optional<SymbolMetadataTradeMath>
symbol_metadata_trade_math(const std::optional<ChartSymbolMetadata>& metadata,
                           const std::optional<demo::DemoSymbolSpec>& spec) {
    SymbolMetadataTradeMath math;
    if (metadata) {
        math.from_stored_metadata = true;
        math.digits = std::max(0, metadata->digits);
        math.point = positive_or_zero(metadata->point);
        math.point_value_usd = positive_or_zero(metadata->point_value_usd);
    }
    if (spec) {
        // Digits and point are filled first because the pip size below depends on both.
        if (math.digits <= 0)
            math.digits = std::max(0, spec->digits);
        fill(math.point, spec->point);
        if (math.point_value_usd == 0) {
            const double pip = pip_size_from_digits_point(math.digits, math.point);
            // A pip value of 10 with a point of 0.00001 and a pip of 0.0001 gives 1 per point.
            if (pip > 0 && positive_or_zero(spec->pip_value) > 0)
                math.point_value_usd = spec->pip_value * math.point / pip;
            else
                fill(math.point_value_usd, spec->trade_tick_value());
        }
    }
    // Digits of 0 count as unknown here. Past this check the point is above 0, so the division
    // below is defined.
    if (math.digits <= 0 || math.point == 0 || math.point_value_usd == 0)
        return std::nullopt;
    math.pip_size = pip_size_from_digits_point(math.digits, math.point);
    math.pip_value = spec && positive_or_zero(spec->pip_value) > 0
                         ? spec->pip_value
                         : math.point_value_usd * math.pip_size / math.point;
    return math;
}

SymbolTradeMath connected_trade_math(const std::optional<SymbolMetadataTradeMath>& local,
                                     const std::optional<SymbolTradeInfo>& info,
                                     const std::optional<SymbolCosts>& costs) {
    SymbolTradeMath math;
    if (local) {
        math.digits = local->digits;
        math.point = local->point;
        math.tick_size = local->tick_size();
        math.tick_value = local->tick_value();
        math.pip_size = local->pip_size;
        math.pip_value_per_lot = local->pip_value;
        math.point_value_usd = local->point_value_usd;
    }
    if (info) {
        if (names_digits(*info))
            math.digits = std::max(0, info->digits);
        replace(math.point, info->point);
        replace(math.tick_size, info->trade_tick_size);
        replace(math.tick_value, info->trade_tick_value);
        replace(math.trade_contract_size, info->trade_contract_size);
        replace(math.volume_step, info->volume_step);
        replace(math.volume_min, info->volume_min);
        replace(math.volume_max, info->volume_max);
    }
    if (costs) {
        const SymbolTradeInfo& nested = costs->symbol_info;
        // Unlike the symbol information above, a 0 here never replaces known digits.
        if (nested.digits > 0)
            math.digits = nested.digits;
        replace(math.point, nested.point);
        replace(math.tick_size, nested.trade_tick_size);
        replace(math.tick_value, nested.trade_tick_value);
        replace(math.pip_value_per_lot, pip_value_of(*costs));
        // The sign is dropped, so -7 and 7 both become a cost of 7 per lot.
        if (std::isfinite(costs->commission_per_lot) && costs->commission_per_lot != 0)
            math.commission_per_lot = std::abs(costs->commission_per_lot);
    }
    if (math.pip_size == 0)
        math.pip_size = pip_size_from_digits_point(math.digits, math.point);
    // A tick of 0.25 worth 12.5 with a point of 0.01 gives 0.5 per point. This precedes the pip
    // value, which is derived from it.
    if (math.point_value_usd == 0 && math.tick_size > 0 && math.tick_value > 0 && math.point > 0)
        math.point_value_usd = math.tick_value * math.point / math.tick_size;
    if (math.pip_value_per_lot == 0 && math.point_value_usd > 0 && math.pip_size > 0 &&
        math.point > 0)
        math.pip_value_per_lot = math.point_value_usd * math.pip_size / math.point;
    return math;
}

RiskMoney compute_risk_money(double entry, double stop, double volume,
                             const SymbolTradeMath& math) {
    if (positive_or_zero(entry) == 0 || positive_or_zero(stop) == 0 ||
        positive_or_zero(volume) == 0)
        return {};
    const double distance = std::abs(entry - stop);
    if (distance == 0)
        return {};
    const double point = std::abs(math.point), point_value = std::abs(math.point_value_usd);
    const double tick = std::abs(math.tick_size), tick_value = std::abs(math.tick_value);
    const double contract = std::abs(math.trade_contract_size);
    double per_lot = 0;
    // The first complete pair decides: point, then tick, then contract size alone. From 1.1000 to
    // 1.0950 with a point of 0.00001 worth 1 is 500 per lot, so 0.1 lots lose 50. With none known
    // the money is 0, yet the distance is still returned.
    if (point > 0 && point_value > 0)
        per_lot = distance / point * point_value;
    else if (tick > 0 && tick_value > 0)
        per_lot = distance / tick * tick_value;
    else if (contract > 0)
        per_lot = distance * contract;
    return {per_lot * volume, distance};
}

} // namespace morvane
