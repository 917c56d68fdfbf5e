/*
 * Follows price alerts from the chart or dialog that makes them, through the store, to the lines
 * drawn on the charts and the toasts told when they fire. SetUp() launches three charts and waits
 * for live prices. The tests then send the charts' own signals, click through the dialogs that
 * open, and compare drawn() with stored(). Since the store works on its own thread, settle() must
 * come before a check that depends on it.
 */
#include "chart/alerts/ui/price_alert_item.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/fixtures/modal_dialogs.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/alert_repository.h"
#include "support/qt_warnings.h"
#include "support/workstation_fixture.h"

#include <QDoubleSpinBox>
#include <numeric>

namespace morvane::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ShellAlerts : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        // Slots 0 and 1 share XAUUSD on different timeframes; slot 2, on EURUSD, shows that alerts
        // keep to their symbol.
        add_plan("HC3", {{"XAUUSD", "M1"}, {"XAUUSD", "H1"}, {"EURUSD", "M1"}});
        launch();
        QObject::connect(&app().status, &StatusMessages::toast_requested,
                         [this](const ToastRequest& toast) { toasts.append(toast.message); });
        ASSERT_TRUE(charts_go_live());
        // live_price() takes the value outright, so a price must have come before a test body
        // runs.
        ASSERT_TRUE(eventually([&] { return app().alerts.last_price("XAUUSD"); }, 100ms));
    }

    NativeChartView& view(int slot) { return *panel(slot).view(); }
    double live_price() { return app().alerts.last_price("XAUUSD").value(); }
    PriceAlerts stored() { return store->alerts().list_price_alerts().value(); }

    void add_alert(double level) {
        // Written straight to the store, so the app must be told to read the symbol's alerts
        // again.
        ASSERT_TRUE(store->alerts().create_price_alert({.symbol = "XAUUSD", .price = level}));
        app().alerts.refresh_price_alerts_for_symbol("XAUUSD");
        settle();
    }
    // The store is written and read on a thread of its own, whose answers the charts then show.
    // The market stands still meanwhile.
    void settle() {
        ASSERT_TRUE(wait_until([&] { return app().alerts.store().is_idle(); }));
    }

    // Levels come in the order of the scene's items, not by price, so compare single levels or
    // counts.
    std::vector<double> drawn(int slot) {
        std::vector<double> levels;
        for (QGraphicsItem* item : view(slot).canvas().plot().plot_scene().items()) {
            if (auto* alert = qobject_cast<PriceAlertOverlayItem*>(item->toGraphicsObject()))
                levels.push_back(alert->price());
        }
        return levels;
    }

    const AllowedQtWarning no_sound_server{"PulseAudio"};
    QStringList toasts;
};

TEST_F(ShellAlerts, AnAlertMadeOnAChartBelongsToItUntilItIsShared) {
    Q_EMIT view(1).price_alert_add_requested("XAUUSD", "H1", 9000.25);
    // Moves the price off 9000.25, so that the next click has to bring the crosshair's level back.
    dialog_button("Use last").click();
    EXPECT_DOUBLE_EQ(dialog_field<QDoubleSpinBox>().value(), live_price());
    dialog_button("Use crosshair").click();
    dialog_button("Save").click();
    settle();
    EXPECT_THAT(drawn(0), IsEmpty());
    EXPECT_THAT(drawn(1), ElementsAre(9000.25));

    const std::int64_t id = stored().at(0).id;
    Q_EMIT view(1).price_alert_edit_requested(id);
    dialog_button("Sync across charts (same symbol)").click();
    dialog_button("Save").click();
    Q_EMIT view(0).price_alert_update_requested(id, 9100);
    // Checked without settle(): both charts must show the moved level at once.
    EXPECT_THAT(drawn(0), ElementsAre(9100));
    EXPECT_THAT(drawn(1), ElementsAre(9100));
    EXPECT_THAT(drawn(2), IsEmpty());

    panel(0).pick("EURUSD");
    settle();
    EXPECT_THAT(drawn(0), IsEmpty());
    // After this launch, slot 1 can draw 9100 only from what was stored.
    launch();
    ASSERT_TRUE(charts_go_live());
    settle();
    EXPECT_THAT(drawn(1), ElementsAre(9100));

    Q_EMIT view(1).price_alert_delete_requested(id);
    EXPECT_THAT(drawn(1), IsEmpty());
    settle();
    EXPECT_THAT(stored(), IsEmpty());
}

TEST_F(ShellAlerts, TheAlertsButtonAddsAtTheLivePrice) {
    Q_EMIT panel(0).alerts_requested();
    EXPECT_EQ(top_dialog().windowTitle(), "Price Alerts — XAUUSD");
    // Add opens a second dialog over the list; Save ends that one and Close the list.
    dialog_button("Add").click();
    dialog_button("Save").click();
    dialog_button("Close").click();
    settle();
    EXPECT_THAT(drawn(0), ElementsAre(testing::DoubleEq(live_price())));
}

TEST_F(ShellAlerts, LiveBarsOnTwoChartsFireEachCrossedAlertOnce) {
    // Whichever way the price goes, it crosses one of the two.
    const double start = live_price();
    add_alert(start - 0.005);
    add_alert(start + 0.005);
    ASSERT_TRUE(eventually([&] { return live_price() != start; }, 100ms));
    // Both charts must have seen the move, or an alert fired twice could go unnoticed.
    ASSERT_TRUE(eventually([&] { return panel(0).last_price()->price != start; }, 100ms));
    ASSERT_TRUE(eventually([&] { return panel(1).last_price()->price != start; }, 100ms));
    settle();

    // One or two may have fired, as the price can turn and cross the other level too. With one
    // fired, one line stays drawn.
    const auto fired = std::ranges::count(stored(), false, &PriceAlertRecord::is_active);
    EXPECT_GE(fired, 1);
    EXPECT_EQ(toasts.filter("Price Alert — XAUUSD: Triggered at").size(), fired);
    EXPECT_EQ(std::ssize(store->alerts().list_price_alert_events("XAUUSD").value()), fired);
    EXPECT_EQ(std::ssize(drawn(0)), 2 - fired);
}

TEST_F(ShellAlerts, TheOldBarsOfAReloadFireNothing) {
    // The level lies halfway to the most distant close: with a live price of 2000 and a close of
    // 1960 it is 1980. Old bars taken for live ones would cross it, while small live moves do not
    // reach it.
    const auto furthest = std::ranges::max(view(1).all_candles(), {}, [&](const Candle& candle) {
        return std::abs(candle.close - live_price());
    });
    add_alert(std::midpoint(furthest.close, live_price()));

    for (const int slot : {0, 1}) {
        app().loading.on_load_data(slot);
        ASSERT_TRUE(charts_go_live());
    }
    settle();
    EXPECT_TRUE(stored().at(0).is_active);
    EXPECT_EQ(drawn(0).size(), 1U);
}

} // namespace
} // namespace morvane::test
