/*
 * Checks the automatic risk/reward box on two levels. The first test calls the matching rule
 * directly with hand-made shapes and trade metadata. The others create boxes through a live chart
 * view and read them back from its exported drawings state. They share hourly bars with a weekend
 * gap, so that a span counted in bars gives another end than one counted in hours.
 */
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/trade_marks/auto_rr_policy.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "trade_shapes.h"

namespace morvane::test {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;

DrawingShape box(const QString& style) {
    DrawingShape shape = trade_line("b", 0, style);
    shape.kind = drawings::ShapeKind::RiskReward;
    return shape;
}

TEST(AutoRrMatching, TheStrongestKeyOfTheMetaDecides) {
    const DrawingShape u1 =
        box("{'tag': 'auto_rr_snapshot', 'uid': 'u1', 'ticket': 5, 'symbol': 'EURUSD'}");
    // Shares ticket 5 with u1 but names an account and no symbol. Under demo:1 it is refused for
    // its demo:2, while u1, which names no account, still matches on the ticket.
    const DrawingShape other_account =
        box("{'tag': 'auto_rr_snapshot', 'uid': 'u2', 'ticket': 5, 'account_key': 'demo:2'}");
    // Carries the uid of u1 but no tag, and has to be refused for every meta in the table, the
    // empty one included.
    const DrawingShape not_auto = box("{'uid': 'u1'}");
    struct Case {
        const char* what;
        AutoRrMeta meta;
        bool u1;
        bool other_account;
    };
    // The two flags are the answers expected for u1 and other_account. An empty meta sets no
    // condition, so both match. The lower-case eurusd finds EURUSD, so symbols compare without
    // regard to case.
    const Case cases[] = {
        {"an empty meta", {}, true, true},
        {"the same uid", {.uid = "u1", .ticket = 99}, false, false},
        {"a ticket alone", {.ticket = 5}, true, true},
        {"a ticket of another account", {.ticket = 5, .account_key = "demo:1"}, true, false},
        // A box without a symbol is not one of the symbol's.
        {"a symbol alone", {.symbol = "eurusd"}, true, false},
        {"another symbol", {.symbol = "GBPUSD"}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auto_rr_shape_matches_meta(u1, &c.meta), c.u1) << c.what;
        EXPECT_EQ(auto_rr_shape_matches_meta(other_account, &c.meta), c.other_account) << c.what;
        EXPECT_FALSE(auto_rr_shape_matches_meta(not_auto, &c.meta)) << c.what;
    }
    // A differing uid refuses the match even when the tickets agree.
    const AutoRrMeta same_ticket{.uid = "u9", .ticket = 5};
    EXPECT_FALSE(auto_rr_shape_matches_meta(u1, &same_ticket));
}

class AutoRrBoxes : public ChartViewFixture {
protected:
    void SetUp() override {
        // GoogleTest calls just this override, so the base set-up runs only because it is called
        // here.
        ChartViewFixture::SetUp();
        view.set_context("EURUSD", "H1");
        // Friday 21:00 to 23:00, then Monday from 00:00: a weekend between two bars.
        Bars bars;
        // The bars are copies of one quiet bar with new times, pushed in ascending order.
        for (int hour = 0; hour < 3; ++hour)
            bars.push_back(quiet_bar(0));
        // Three days before Monday 00:00 is Friday 00:00, and 21 hours more give the first bar.
        const EpochSeconds friday = FIRST_BAR_TIME - 3 * 86400 + 21 * 3600;
        for (int i = 0; i < 3; ++i)
            bars[i].time = friday + i * 3600;
        for (int i = 0; i < 5; ++i) {
            auto bar = quiet_bar(0);
            bar.time = FIRST_BAR_TIME + i * 3600;
            bars.push_back(bar);
        }
        load(bars);
        friday_21 = friday;
    }

    QList<DrawingShape> boxes() const {
        QList<DrawingShape> found;
        for (const DrawingShape& shape : view.export_drawings_state().shapes) {
            if (drawings::is_auto_rr_drawing_shape(shape))
                found << shape;
        }
        return found;
    }

    EpochSeconds friday_21 = 0;
};

TEST_F(AutoRrBoxes, SpanWholeBarsAcrossTheWeekendAndReplaceTheirOwn) {
    const AutoRrMeta meta{.uid = "u1", .ticket = 5, .open_time = friday_21 + 3600};
    // The second call with the same meta replaces the first box, so one is left.
    ASSERT_TRUE(view.create_auto_rr(100, 99, 3, meta));
    ASSERT_TRUE(view.create_auto_rr(100, 99, 3, meta));
    ASSERT_EQ(boxes().size(), 1);
    // Three hours instead of three bars would end on Saturday 01:00, where there is no bar.
    const drawings::TwoPoints ends = boxes()[0].ends();
    EXPECT_EQ(ends.first.time, friday_21 + 3600);
    // 22:00 Friday, three bars on: Monday 01:00.
    EXPECT_EQ(ends.second.time, FIRST_BAR_TIME + 3600);
    EXPECT_EQ(ends.first.price, 100);
    EXPECT_EQ(ends.second.price, 99);
    // The second price, 99, lies below the first, 100, which makes the box a buy.
    EXPECT_EQ(boxes()[0].style.get(keys::SIDE), "buy");
    EXPECT_TRUE(boxes()[0].locked);

    // Undo has no step to take it back, nor to bring a removed one back.
    EXPECT_EQ(view.drawings_layer().document.history().undo_count(), 0u);
    press_key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(boxes().size(), 1);
    view.remove_auto_rr();
    press_key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(AutoRrBoxes, BelongToTheChartThatDrawsThem) {
    view.set_panel_id(2);
    ASSERT_TRUE(view.create_auto_rr(100, 99, 3, {.uid = "u1", .ticket = 5}));
    EXPECT_EQ(boxes()[0].owner_slot, 2) << "kept with the third chart's drawings";
}

TEST_F(AutoRrBoxes, RefuseEqualPricesAndMakeAtLeastOneBar) {
    // Equal prices leave no distance to draw, and a price of zero is refused too.
    EXPECT_FALSE(view.create_auto_rr(100, 100, 3, {}));
    EXPECT_FALSE(view.create_auto_rr(0, 99, 3, {}));
    const EpochSeconds last = FIRST_BAR_TIME + 4 * 3600;
    // Zero bars are raised to one, so the box ends at Monday 05:00, one hour after the last bar.
    ASSERT_TRUE(view.create_auto_rr(99, 100, 0, {.open_time = last}));
    // Past the last bar the axis goes on by the bar length.
    EXPECT_EQ(boxes()[0].ends().second.time, last + 3600);
    EXPECT_EQ(boxes()[0].style.get(keys::SIDE), "sell");
    EXPECT_EQ(boxes()[0].style.get(keys::CANDLES), 1);
}

} // namespace
} // namespace morvane::test
