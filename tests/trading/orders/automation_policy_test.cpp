/*
 * Checks the two pure plans of money management: the default take-profit and the trailing stop.
 * Each takes the managed levels, the position's present stop, target and price, the automation's
 * own state and the time, and returns an action with the levels to send; an empty plan means do
 * nothing. Distances count in R, the gap between entry and initial stop.
 */
#include "support/testing.h"
#include "trading/orders/money/automation_policy.h"

namespace morvane {
namespace {

using TpAction = DefaultTpPlan::Action;
using TrailAction = TrailPlan::Action;

constexpr Millis NOW{100'000};

// R is derived here, so a test gives only entry and stop. The last value is the point, fixed at
// five decimals.
ManagedLevels levels(Side side, double entry, double initial_sl, int digits = 5) {
    return {side, entry, initial_sl, std::abs(entry - initial_sl), digits, 0.00001};
}

TEST(DefaultTakeProfit, IsSetOnceAndOnlyBeyondTheEntry) {
    const DefaultTpState two_r{.enabled = true, .multiple = 2};
    // R is 0.004, so two R above 1.2 is 1.208; the present stop goes along with it.
    EXPECT_EQ(default_tp_plan(levels(Side::Buy, 1.2, 1.196), {.sl = 1.196, .price_current = 1.2},
                              two_r, NOW),
              (DefaultTpPlan{TpAction::Send, 1.208, 1.196}));
    // One and a half R below 1.2 is 1.194. The position has no stop, so the initial one, 1.204, is
    // sent.
    EXPECT_EQ(default_tp_plan(levels(Side::Sell, 1.2, 1.204), {.price_current = 1.2},
                              {.enabled = true, .multiple = 1.5}, NOW),
              (DefaultTpPlan{TpAction::Send, 1.194, 1.204}))
        << "a removed stop comes back with the take-profit";
    // A target that is already there is accepted as it is: nothing is sent and the state is only
    // marked.
    EXPECT_EQ(default_tp_plan(levels(Side::Buy, 1.2, 1.196), {.sl = 1.196, .tp = 1.25}, two_r, NOW),
              (DefaultTpPlan{TpAction::MarkApplied, 1.25}));
    EXPECT_EQ(default_tp_plan(levels(Side::Buy, 1.2, 1.196), {}, {.enabled = true}, NOW),
              DefaultTpPlan{});
    DefaultTpState applied = two_r;
    applied.applied = true;
    EXPECT_EQ(default_tp_plan(levels(Side::Buy, 1.2, 1.196), {}, applied, NOW), DefaultTpPlan{})
        << "a take-profit that the trader removed is not set again";
    DefaultTpState recent = two_r;
    // An attempt 2999 ms ago still holds back the next one.
    recent.last_attempt = NOW - Millis(2999);
    EXPECT_EQ(default_tp_plan(levels(Side::Buy, 1.2, 1.196), {}, recent, NOW), DefaultTpPlan{});
}

TEST(DefaultTakeProfit, WaitsWhileThePriceIsPastTheTargetAndRoundsWithoutDigits) {
    const DefaultTpState one_r{.enabled = true, .multiple = 1};
    // The target would be 1.204, which the price of 1.205 has already passed.
    EXPECT_EQ(default_tp_plan(levels(Side::Buy, 1.2, 1.196), {.sl = 1.196, .price_current = 1.205},
                              one_r, NOW),
              DefaultTpPlan{});
    // R is 0.0015, so two R give 1.088. With no digits known, the decimals come from the point.
    ManagedLevels no_digits = levels(Side::Buy, 1.08500, 1.08350, 0);
    EXPECT_EQ(
        default_tp_plan(no_digits, {.sl = 1.0835}, {.enabled = true, .multiple = 2}, NOW).target,
        1.088)
        << "to the point's decimals, not to a whole number";
}

TEST(TrailingStop, MovesTowardProfitInWholeStepsAndNeverBack) {
    const ManagedLevels buy = levels(Side::Buy, 1.1, 1.095);
    const TrailState one_r{.enabled = true, .step = 1};
    // R is 0.005. At 1.1049 the gain is just short of one step; at 1.105 it is exactly one, and
    // the stop moves by one R from 1.095 to 1.1.
    EXPECT_EQ(trail_plan(buy, {.sl = 1.095, .price_current = 1.1049}, one_r, NOW), TrailPlan{});
    EXPECT_EQ(trail_plan(buy, {.sl = 1.095, .price_current = 1.105}, one_r, NOW),
              (TrailPlan{TrailAction::Send, 1, 1.1}));
    TrailState after_one = one_r;
    after_one.last_step = 1;
    // Two steps put the stop at 1.105, and the target of 1.2 is sent with it so that the change
    // keeps it.
    EXPECT_EQ(trail_plan(buy, {.sl = 1.1, .tp = 1.2, .price_current = 1.11}, after_one, NOW),
              (TrailPlan{TrailAction::Send, 2, 1.105, 1.2}));
    TrailState after_two = one_r;
    after_two.last_step = 2;
    // The price has fallen back to a gain of one step, but step 2 was already reached, so nothing
    // moves.
    EXPECT_EQ(trail_plan(buy, {.sl = 1.105, .price_current = 1.106}, after_two, NOW), TrailPlan{});
    // A gain of 0.021 is 4.2 R from the initial stop but 3.2 R from the entry; steps count from
    // the entry, so step 3 puts the stop at 1.11.
    EXPECT_EQ(trail_plan(buy, {.sl = 0, .price_current = 1.116}, after_two, NOW),
              (TrailPlan{TrailAction::Send, 3, 1.11}))
        << "a removed stop trails again";
    // Step 2 would mean 1.105, behind the present 1.108, so only the step is recorded and no order
    // goes out.
    EXPECT_EQ(trail_plan(buy, {.sl = 1.108, .price_current = 1.111}, after_one, NOW),
              (TrailPlan{TrailAction::RaiseStep, 2}))
        << "the trader's stop is further already";

    // Half an R is 0.0025. The price has fallen by exactly that, so the stop comes down once, from
    // 1.105 to 1.1025.
    EXPECT_EQ(trail_plan(levels(Side::Sell, 1.1, 1.105), {.sl = 1.105, .price_current = 1.0975},
                         {.enabled = true, .step = 0.5}, NOW),
              (TrailPlan{TrailAction::Send, 1, 1.1025}));
    TrailState recent = one_r;
    recent.last_attempt = NOW - Millis(2400);
    EXPECT_EQ(trail_plan(buy, {.sl = 1.095, .price_current = 1.105}, recent, NOW), TrailPlan{});
}

} // namespace
} // namespace morvane
