// The trade account chosen in an earlier run, as the whole program takes it back at start.
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/sample_shapes.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/account_policy.h"

namespace morvane {
namespace {

using namespace drawings;

// Writes the chosen account straight into the stored state, so that the next launch meets it as
// the choice of an earlier run.
class SelectedAccountAtStart : public WorkstationTest {
protected:
    void select(const TradeAccountKey& key) {
        ASSERT_TRUE(succeeded(store->state().set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, key)));
    }
    QString selected() {
        return store->state().get_state(SELECTED_TRADE_ACCOUNT_STATE_KEY).value();
    }

    // Needs a live chart, since the box is placed on the last candle: from its time to 600 seconds
    // later, between its high and its low. The points in the JSON are placeholders that the
    // geometry replaces.
    void draw_box(const QString& id, const QString& account_key) {
        DrawingShape box = shape_of(R"({"type": "rr", "t1": 0, "p1": 1, "t2": 0, "p2": 1,
                                        "locked": true, "style": {"tag": "auto_rr_snapshot"}})");
        box.id = id;
        const Candle& last = panel(0).view()->canvas().candles().back();
        box.geometry = TwoPoints{{last.time, last.high}, {last.time + 600, last.low}};
        box.style.set(keys::ACCOUNT_KEY, account_key);
        panel(0).view()->drawings_layer().document.append_shape(box);
    }
    QString shown() {
        QStringList ids = payload_shape_ids(panel(0).view()->export_drawings_state()).values();
        // Sorted, so that the result does not depend on the order in which the ids come.
        ids.sort();
        return ids.join(' ');
    }
};

TEST_F(SelectedAccountAtStart, ShowsOnlyItsOwnRiskRewardBoxes) {
    const TradeAccountKey demo = make_morvane_demo_key("1001");
    // Only a cached demo account is selected again.
    ASSERT_TRUE(succeeded(
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    select(demo);
    launch();
    ASSERT_TRUE(charts_go_live());
    draw_box("mine", "trade-account:" + demo);
    draw_box("theirs", "trade-account:" + make_morvane_demo_key("2002"));

    // The second start has both boxes to load but may show only the one whose key matches the
    // selected account.
    launch();
    ASSERT_TRUE(charts_go_live());
    EXPECT_EQ(shown(), "mine");
    EXPECT_EQ(selected(), demo);
}

TEST_F(SelectedAccountAtStart, AnAccountThatTheReleaseSwitchRefusesGivesWayToDataOnly) {
    // A launch without explicit gates refuses broker accounts, and the refusal also overwrites the
    // stored choice.
    select(make_broker_account_key(3));
    launch();
    EXPECT_EQ(selected(), MORVANE_DATA_ONLY_KEY);
}

} // namespace
} // namespace morvane
