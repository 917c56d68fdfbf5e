/*
 * Sizes a record again for a new stop: it settles the money to risk, gathers the symbol's figures
 * from several sources, works out the loss per lot and divides one by the other. The record is
 * written only at the very end, so each early return hands it back untouched. The figures used are
 * saved in the sizing data, where the next call looks first.
 */
#include "trading/orders/pending/pending_order_volume.h"

#include "trading/orders/pending/pending_order_policy.h"
#include "trading/orders/risk_sizing_policy.h"

#include <cmath>
#include <initializer_list>

namespace morvane {
namespace {

// The order of the values is their precedence; 0 means that none was usable.
double first_positive(std::initializer_list<double> values) {
    for (const double value : values) {
        if (const double positive = positive_or_zero(value); positive > 0)
            return positive;
    }
    return 0;
}

// A digits count of 0 also reads as missing.
int first_positive(std::initializer_list<int> values) {
    for (const int value : values) {
        if (value > 0)
            return value;
    }
    return 0;
}

} // namespace

PendingOrderState pending_order_volume_for_stop(PendingOrderState state, double sl,
                                                std::optional<double> entry,
                                                const PendingVolumeInputs& in) {
    // A given entry that is no valid level ends the sizing; it doesn't fall back to the record's
    // price.
    const auto at = pending_order_norm_level(entry ? entry : std::optional(state.price));
    const auto stop = pending_order_norm_level(sl);
    if (!at || !stop || state.symbol.trimmed().isEmpty())
        return state;
    // A buy needs its stop below the entry and a sell above it; a stop exactly at the entry is
    // refused as well.
    if ((state.side == Side::Buy && *stop >= *at) || (state.side == Side::Sell && *stop <= *at))
        return state;

    const RiskSizingMeta before = state.risk_sizing_meta.value_or(RiskSizingMeta{});
    const RiskMode mode = in.settings.risk_mode;
    const double value = in.settings.risk_value != 0 ? in.settings.risk_value : before.risk_value;
    const double boost = in.settings.boost_pct;
    // In percent mode, 1 percent of 10000 gives a target of 100; otherwise the value is itself the
    // amount. Without a usable value or account figure, the target of the earlier sizing is taken.
    double target = 0;
    if (mode == RiskMode::Percent && value > 0) {
        if (in.account_value && positive_or_zero(*in.account_value) > 0)
            target = *in.account_value * value / 100;
    } else if (value > 0) {
        target = value;
    }
    if (!(target > 0))
        target = before.risk_target;
    if (!(target > 0) || !std::isfinite(target))
        return state;

    const SymbolTradeInfo info = in.info.value_or(SymbolTradeInfo{});
    const SymbolTradeInfo costs_info = in.costs ? in.costs->symbol_info : SymbolTradeInfo{};
    const SymbolMetadataTradeMath local = in.local.value_or(SymbolMetadataTradeMath{});
    const int digits =
        first_positive({before.digits, info.digits, costs_info.digits, local.digits});
    const double point = first_positive({before.point, info.point, costs_info.point, local.point});
    const double tick_size = first_positive(
        {before.tick_size, local.tick_size(), info.trade_tick_size, costs_info.trade_tick_size});
    const double tick_value = first_positive({before.tick_value, local.tick_value(),
                                              info.trade_tick_value, costs_info.trade_tick_value});
    double minimum = first_positive({before.volume_min, info.volume_min, costs_info.volume_min});
    double maximum = first_positive({before.volume_max, info.volume_max, costs_info.volume_max});
    double step = first_positive({before.volume_step, info.volume_step, costs_info.volume_step});
    double pip_size = first_positive({before.pip_size, local.pip_size});
    if (!(pip_size > 0))
        pip_size = pip_size_from_digits_point(digits, point);
    const double pip_value = first_positive(
        {before.pip_value_per_lot, local.pip_value, in.costs ? in.costs->pip_value : 0.0});

    // The order matters: the step borrows from the minimum, then the minimum from the step. A
    // minimum of 0.1 alone gives a step of 0.1; with neither, both become 0.01.
    if (!(step > 0))
        step = minimum > 0 ? minimum : 0.01;
    if (!(minimum > 0))
        minimum = step > 0 ? step : 0.01;
    if (!(maximum > 0) || maximum < minimum)
        maximum = std::max(minimum, 100.0);

    const double distance = std::abs(*at - *stop);
    // A stop this close to the entry would make the loss per lot nearly nothing and the volume
    // huge.
    if (distance <= price_tolerance_from_point(*at, point))
        return state;
    double risk_per_lot = 0;
    std::optional<double> stop_pips;
    // With a pip of 0.0001 worth 10 per lot, an entry at 1.1000 and a stop at 1.0950 are 50 pips
    // apart, a loss of 500 per lot. Ticks serve only when the pip figures are incomplete.
    if (pip_size > 0 && pip_value > 0) {
        stop_pips = distance / pip_size;
        risk_per_lot = *stop_pips * pip_value;
    } else if (tick_size > 0 && tick_value > 0) {
        risk_per_lot = distance / tick_size * tick_value;
    } else {
        return state;
    }
    // The size alone counts, as a commission may be given as a negative amount. A recorded 0 gives
    // way to the costs' figure.
    double commission = 0;
    if (std::isfinite(before.commission_per_lot) && before.commission_per_lot != 0)
        commission = std::abs(before.commission_per_lot);
    else if (in.costs && std::isfinite(in.costs->commission_per_lot))
        commission = std::abs(in.costs->commission_per_lot);
    double total = risk_per_lot + commission;
    // A boost raises the reckoned loss per lot, commission included, and so lowers the volume.
    // Zero or less has no effect.
    if (boost > 0)
        total *= 1 + boost / 100;
    if (!(total > 0) || !std::isfinite(total))
        return state;
    // A target of 100 over a total of 500 asks for 0.2 lots, before the limits and the step are
    // applied.
    const auto choice =
        choose_volume_for_risk(target / total, target, total, minimum, maximum, step);
    if (!choice)
        return state;

    // A pip worth 10 and ten points long gives 1 per point.
    double point_value = 0;
    if (point > 0 && pip_size > 0 && pip_value > 0)
        point_value = pip_value * point / pip_size;
    else if (tick_size > 0 && tick_value > 0 && point > 0)
        point_value = tick_value * point / tick_size;

    // Starts from the earlier data, so that fields not set below keep their values.
    RiskSizingMeta meta = before;
    meta.risk_mode = mode;
    meta.risk_value = value;
    meta.risk_target = target;
    meta.risk_actual = choice->actual_risk;
    meta.risk_entry = *at;
    meta.risk_stop = *stop;
    meta.risk_distance = distance;
    meta.risk_per_lot = risk_per_lot;
    meta.risk_per_lot_total = total;
    meta.commission_per_lot = commission;
    meta.boost_pct = boost;
    meta.pip_size = pip_size;
    meta.pip_value_per_lot = pip_value;
    meta.stop_pips = stop_pips;
    meta.tick_size = tick_size;
    meta.tick_value = tick_value;
    meta.point = point;
    meta.digits = digits;
    if (point_value > 0)
        meta.point_value_usd = point_value;
    meta.volume_min = minimum;
    meta.volume_max = maximum;
    meta.volume_step = step;
    meta.target_volume = choice->target_volume;

    // Marks the figures as the record's own, so the next sync doesn't overwrite them with the
    // book's. `broker_volume` is left alone.
    state.book_authoritative = true;
    state.price = *at;
    state.sl = *stop;
    state.volume = choice->volume;
    state.risk_sizing_meta = meta;
    return state;
}

} // namespace morvane
