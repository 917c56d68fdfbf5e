/*
 * Checks how a pending order's volume follows its stop. Each case hands a record with entry 1.09
 * and volume 0.2, a new stop and the risk inputs to pending_order_volume_for_stop and reads the
 * record that comes back. A volume still at 0.2 therefore means the order was not resized.
 */
#include "support/testing.h"
#include "trading/orders/pending/pending_order_volume.h"

namespace morvane {
namespace {

PendingOrderState sized_order(Side side = Side::Buy) {
    RiskSizingMeta meta;
    meta.risk_target = 80;
    meta.pip_size = 0.0001;
    meta.pip_value_per_lot = 10;
    meta.point = 0.00001;
    meta.digits = 5;
    meta.volume_step = 0.01;
    meta.volume_min = 0.01;
    meta.volume_max = 50;
    return {.client_tag = "magic_a",
            .symbol = "EURUSD",
            .side = side,
            .volume = 0.2,
            .broker_volume = 0.2,
            .order_kind = side == Side::Buy ? OrderKind::BuyLimit : OrderKind::SellLimit,
            .price = 1.09,
            .sl = side == Side::Buy ? 1.085 : 1.095,
            .risk_sizing_meta = meta};
}

PendingVolumeInputs fixed(double risk) {
    PendingVolumeInputs in;
    in.settings.risk_mode = RiskMode::Fixed;
    in.settings.risk_value = risk;
    return in;
}

TEST(PendingOrderVolume, SizesForTheStopUnlessAFigureOrTheSideIsWrong) {
    // From 1.09 to 1.088 is 20 pips; at 10 a pip one lot loses 200, so a risk of 100 gives 0.5
    // lot. The broker's volume must not move with it.
    const PendingOrderState sized =
        pending_order_volume_for_stop(sized_order(), 1.088, {}, fixed(100));
    EXPECT_DOUBLE_EQ(sized.volume, 0.5);
    EXPECT_EQ(sized.sl, 1.088);
    ASSERT_TRUE(sized.risk_sizing_meta);
    EXPECT_NEAR(*sized.risk_sizing_meta->stop_pips, 20, 1e-9);
    EXPECT_NEAR(sized.risk_sizing_meta->risk_actual, 100, 1e-9);
    EXPECT_DOUBLE_EQ(sized.broker_volume, 0.2);

    // A sell's stop above, with a commission and a boost: 20 pips at 10 plus 5, and 20 % more.
    PendingVolumeInputs costly = fixed(90);
    costly.settings.boost_pct = 20;
    // The commission is negative yet counts as a cost: without it, 90 plus 20 % over 200 a lot
    // would give 0.54.
    costly.costs = SymbolCosts{.commission_per_lot = -5};
    EXPECT_DOUBLE_EQ(
        pending_order_volume_for_stop(sized_order(Side::Sell), 1.092, {}, costly).volume, 0.36);

    // For a buy at 1.09: a stop on the entry, one above it, none, and a negative price.
    for (const double wrong : {1.09, 1.095, 0.0, -1.0}) {
        SCOPED_TRACE(wrong);
        EXPECT_DOUBLE_EQ(pending_order_volume_for_stop(sized_order(), wrong, {}, fixed(100)).volume,
                         0.2);
    }
    PendingOrderState bare = sized_order();
    bare.risk_sizing_meta.reset();
    EXPECT_DOUBLE_EQ(pending_order_volume_for_stop(bare, 1.088, {}, fixed(100)).volume, 0.2)
        << "no pip or tick value anywhere";
}

TEST(PendingOrderVolume, PercentWithoutAccountValuesSizesForTheRecordsTarget) {
    PendingVolumeInputs percent;
    percent.settings.risk_mode = RiskMode::Percent;
    percent.settings.risk_value = 1;
    // Without an account value there is nothing to take 1 % of, so the record's risk_target of 80
    // is used: 80 / 200 = 0.4. With 20000 the risk is 200, one whole lot.
    EXPECT_DOUBLE_EQ(pending_order_volume_for_stop(sized_order(), 1.088, {}, percent).volume, 0.4);
    percent.account_value = 20000;
    EXPECT_DOUBLE_EQ(pending_order_volume_for_stop(sized_order(), 1.088, {}, percent).volume, 1.0);
}

} // namespace
} // namespace morvane
