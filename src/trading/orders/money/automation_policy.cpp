/*
 * Works out, from a position's levels, its latest poll and the progress so far, whether to send a
 * take-profit or a trailed stop now. Both plans check their settings and prices first, then
 * measure a multiple of the risk distance, round it and compare it within a tolerance. They send
 * and store nothing: the caller carries out the plan and hands back the attempt time, the applied
 * flag and the last step on the next pass.
 */
#include "trading/orders/money/automation_policy.h"

#include "trading/orders/risk_sizing_policy.h"

#include <cmath>

namespace morvane {
namespace {

// The least time between two tries, so that a refused modification is not sent again on each poll.
constexpr Millis DEFAULT_TP_SPACING{3000};
constexpr Millis TRAIL_SPACING{2500};

bool positive(double value) {
    return std::isfinite(value) && value > 0;
}

// To the digits, else to a point's decimals; a rounding that gives 0 keeps the price.
double rounded(double price, const ManagedLevels& levels) {
    const double level = round_level(price, levels.digits, levels.point).value_or(price);
    return level > 0 ? level : price;
}

// A first try passes at once; both times must come from the same clock.
bool spaced(const std::optional<Millis>& last, Millis now, Millis spacing) {
    return !last || now - *last >= spacing;
}

} // namespace

DefaultTpPlan default_tp_plan(const ManagedLevels& levels, const PolledLevels& polled,
                              const DefaultTpState& state, Millis now) {
    using Action = DefaultTpPlan::Action;
    if (!state.enabled || !positive(state.multiple))
        return {};
    // A take-profit already on the position counts, whoever set it. Checked before the applied
    // flag, so that the target follows later changes.
    if (positive(polled.tp))
        return {Action::MarkApplied, polled.tp};
    if (state.applied || !spaced(state.last_attempt, now, DEFAULT_TP_SPACING))
        return {};
    // The stop goes along with the target: the position's present one, which may have been
    // trailed, else the initial one.
    const double sl = positive(polled.sl) ? polled.sl : levels.initial_sl;
    if (!positive(levels.entry) || !positive(levels.risk_distance) || !positive(sl))
        return {};
    // With an entry of 100, a risk distance of 2 and a multiple of 1.5, the target is 103 for a
    // buy and 97 for a sell.
    const double reach = levels.risk_distance * state.multiple;
    const double target =
        rounded(levels.side == Side::Buy ? levels.entry + reach : levels.entry - reach, levels);
    const double tolerance = price_tolerance_from_point(target, levels.point);
    const bool beyond = levels.side == Side::Buy ? target > levels.entry + tolerance
                                                 : target < levels.entry - tolerance;
    // Rounding can bring the target back to the entry; marking it applied without a target ends
    // the tries.
    if (!beyond)
        return {Action::MarkApplied, std::nullopt};
    // A target that the price has passed would be refused: wait until the price is short of it.
    const double price = polled.price_current;
    // Without a current price the check is skipped and the target is sent.
    if (positive(price)) {
        const bool short_of =
            levels.side == Side::Buy ? price < target - tolerance : price > target + tolerance;
        if (!short_of)
            return {};
    }
    return {Action::Send, target, sl};
}

// A buy from 100 with its stop at 98 and a step of 0.5 has a risk distance of 2. At 103.2 it has
// earned 3.2, so 3 steps, and the stop goes to 98 + 0.5 * 3 * 2 = 101.
TrailPlan trail_plan(const ManagedLevels& levels, const PolledLevels& polled,
                     const TrailState& state, Millis now) {
    using Action = TrailPlan::Action;
    if (!state.enabled || !positive(state.step))
        return {};
    if (!positive(levels.entry) || !positive(levels.initial_sl) || !positive(levels.risk_distance))
        return {};
    const double price = positive(polled.price_current) ? polled.price_current : polled.price_open;
    if (!positive(price))
        return {};
    const double move = levels.side == Side::Buy ? price - levels.entry : levels.entry - price;
    if (!(move > 0))
        return {};
    // The small addition keeps a full step that floating point puts just below: 0.3 / 0.1 gives
    // 2.9999999999999996, which would count as 2.
    const double earned = std::floor(move / levels.risk_distance / state.step + 1e-9);
    if (earned < 1)
        return {};
    // The cap keeps the conversion to int within range.
    const int steps = static_cast<int>(std::min(earned, 1e6));
    // Measured from the initial stop and not from the current one, so the same step count gives
    // the same stop.
    const double reach = state.step * steps * levels.risk_distance;
    const double desired = rounded(
        levels.side == Side::Buy ? levels.initial_sl + reach : levels.initial_sl - reach, levels);
    const double tolerance = price_tolerance_from_point(desired, levels.point);
    const double current = positive(polled.sl) ? polled.sl : 0.0;
    // A stop that is already there or better is left alone; only the step count catches up.
    if (current > 0 && (levels.side == Side::Buy ? current >= desired - tolerance
                                                 : current <= desired + tolerance))
        return steps > state.last_step ? TrailPlan{Action::RaiseStep, steps} : TrailPlan{};
    // A stop that was loosened after its step was recorded is not moved again until the next step
    // is earned.
    if (steps <= state.last_step)
        return {};
    if (levels.side == Side::Buy ? desired >= price - tolerance : desired <= price + tolerance)
        return {};
    // Checked last, so that raising the step count does not have to wait for the spacing.
    if (!spaced(state.last_attempt, now, TRAIL_SPACING))
        return {};
    return {Action::Send, steps, desired,
            positive(polled.tp) ? std::optional(polled.tp) : std::nullopt};
}

} // namespace morvane
