/*
 * Checks price alerts from the bare crossing rule up to a controller working on a temporary store.
 * Prices go in through maybe_check_price_alerts, and the answers come back as signals, which the
 * fixture collects as notice lines and fired ids. Changes are applied to the alerts held in memory
 * first and written to the store afterwards, so a test waits for the store to be idle before it
 * reads records back. Time is a fake clock that stands still unless a test moves it.
 */
#include "chart/alerts/alert_controller.h"
#include "data/storage/alert_repository.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QPointer>

#include <atomic>
#include <latch>
#include <limits>
#include <semaphore>
#include <thread>

namespace morvane {
namespace {

using enum AlertCondition;
using testing::ElementsAre;

// With the level at 100, going from 99 to 100 crosses upwards because it ends on the level, and
// 100 to 101 does not because it starts there. A price that pauses on the level and goes on, 99,
// 100, 101, therefore fires once and not twice.
TEST(AlertCrossing, EndingOnTheLevelCountsAndStartingOnItDoesNot) {
    const struct {
        double previous, current;
        bool up, down;
    } moves[] = {
        {99, 101, true, false},   {99, 100, true, false},   {101, 99, false, true},
        {101, 100, false, true},  {100, 101, false, false}, {100, 99, false, false},
        {100, 100, false, false}, {98, 99, false, false},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.previous << " to " << move.current);
        EXPECT_EQ(price_alert_crossed(cross_up, move.previous, move.current, 100), move.up);
        EXPECT_EQ(price_alert_crossed(cross_down, move.previous, move.current, 100), move.down);
        EXPECT_EQ(price_alert_crossed(cross, move.previous, move.current, 100),
                  move.up || move.down);
    }
}

class AlertTriggers : public testing::Test {
protected:
    AlertTriggers() {
        QObject::connect(&controller, &AlertController::triggered,
                         [this](const AlertNotice& notice) { notices.append(notice.one_line()); });
        QObject::connect(&controller, &AlertController::flash_wanted,
                         [this](const QString&, std::int64_t id) { fired.push_back(id); });
    }

    // Writes straight to the repository, past the controller, so the tests add their alerts before
    // the controller reads them.
    std::int64_t add(PriceAlertRecord alert) {
        alert.symbol = "XAUUSD";
        return store->alerts().create_price_alert(alert).value();
    }
    // Prices that come before the alerts have been read wait for them.
    void feed(std::initializer_list<double> prices) {
        // The prices are handed over back to back, with no wait between them, so their order alone
        // has to decide what is crossed.
        for (const double price : prices)
            controller.maybe_check_price_alerts("XAUUSD", price);
        settle();
    }
    // A failed ASSERT_TRUE leaves only this function; the calling test goes on with the failure
    // recorded.
    void settle() {
        ASSERT_TRUE(wait_until([this] { return controller.store().is_idle(); }));
    }

    // The order of these members matters: the store is built from the clock and the controller
    // from both, and they are destroyed the other way round.
    FakeClock clock;
    TemporaryStore store{clock};
    AlertController controller{store->alerts(), clock};
    QStringList notices;
    std::vector<std::int64_t> fired;
};

TEST_F(AlertTriggers, AOneShotAlertIsAnnouncedLoggedAndSwitchedOff) {
    // An alert is one-shot unless told otherwise. The spaces around the note do not reach the
    // notice.
    const auto id = add({.price = 2350, .condition = cross_up, .note = " breakout "});
    feed({2349, 2350.4});

    EXPECT_EQ(notices, QStringList{"Price Alert — XAUUSD: Triggered at 2350.0 (Crossing up (↑)) — "
                                   "Current: 2350.4 — breakout"});
    const PriceAlertRecord stored = *store->alerts().get_price_alert(id).value();
    EXPECT_FALSE(stored.is_active);
    // An exact match is possible because the fake clock does not move while the prices are fed.
    EXPECT_EQ(stored.triggered_at, clock.now());
    const auto events = store->alerts().list_price_alert_events("XAUUSD").value();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(std::tuple(events[0].alert_id, events[0].threshold, events[0].hit_price),
              std::tuple(std::optional(id), 2350.0, 2350.4));

    // A minute later the level is crossed again, so only the alert being switched off can keep it
    // silent.
    clock.advance(1min);
    feed({2349, 2351});
    EXPECT_THAT(fired, ElementsAre(id));
}

TEST_F(AlertTriggers, ARepeatingAlertFiresAtMostEveryThreeSeconds) {
    add({.price = 100, .is_one_shot = false});
    feed({99});
    // 99 to 101 fires at 0 s. The crossings at 1 s and 2 s come too early, and at 3 s the repeated
    // 101 is no move at all. The 99 fed next, still at 3 s, is a crossing and fires again.
    for (const double price : {101, 99, 101}) {
        feed({price});
        clock.advance(1s);
    }
    feed({101}); // the same close, from a second chart of the symbol
    EXPECT_EQ(fired.size(), 1U);
    feed({99});
    EXPECT_EQ(fired.size(), 2U);

    // The last firing now lies an hour in the future. A plain test for less than three seconds
    // since then would hold the alert back for that whole hour.
    clock.set_now(clock.now() - SECONDS_PER_HOUR);
    feed({101});
    EXPECT_EQ(fired.size(), 3U) << "a clock that was set back silenced the alert";
}

TEST_F(AlertTriggers, OneMoveFiresEveryCrossedAlertByLevelThenAge) {
    // Added first but fired last, because 102 lies above 101. The two alerts at 101 go by age, and
    // the owner chart makes no difference to firing.
    const auto high = add({.price = 102, .owner_chart_id = 7});
    const auto first = add({.price = 101});
    const auto second = add({.price = 101});
    add({.price = 101, .is_active = false});
    add({.price = 101, .condition = cross_down});
    feed({100, 103});
    EXPECT_THAT(fired, ElementsAre(first, second, high));
}

TEST_F(AlertTriggers, TheFirstPriceOnlyPrimesAndBadPricesAreIgnored) {
    add({.price = 100});
    EXPECT_EQ(controller.last_price("XAUUSD"), std::nullopt);
    // 101 has no price before it, so it crosses nothing. The bad values must not be kept as the
    // last price either: 101 to 0 would cross 100 and fire.
    feed({101, 0, -5, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()});
    // Symbols are trimmed and put in upper case, so this price is found under "EURUSD".
    controller.maybe_check_price_alerts(" eurusd ", 1.1);

    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(controller.last_price("XAUUSD"), 101);
    EXPECT_EQ(controller.last_price("EURUSD"), 1.1);
}

TEST_F(AlertTriggers, PricesAreTestedWithoutTheStoreAndAnnouncedEvenIfItFails) {
    const auto id = add({.price = 100});
    // Brings the alerts into memory while the store is still open. Afterwards the crossing is
    // found and announced although the firing can no longer be stored.
    controller.refresh_price_alerts_for_symbol("XAUUSD");
    settle();
    store->close();
    feed({98, 99, 101});
    EXPECT_EQ(notices.size(), 1);
    EXPECT_THAT(fired, ElementsAre(id));
}

// Another thread holds the store's lock, as a long write does, until this one lets go, or for a
// time that only keeps a broken test from hanging.
class BusyStore {
public:
    // Returns only once the other thread is inside its write, so the store is certainly busy from
    // the next statement on.
    explicit BusyStore(Database& database)
        : _holder([this, &database] {
              (void)database.write([this](Sql&) {
                  _holding.count_down();
                  _outwaited = !_release.try_acquire_for(5s);
              });
          }) {
        _holding.wait();
    }
    // False when the lock was given up before this was called.
    bool release() {
        // Joining before the flag is read makes sure that the write is over and `_outwaited` has
        // its final value.
        _release.release();
        _holder.join();
        return !_outwaited;
    }

private:
    std::latch _holding{1};
    std::binary_semaphore _release{0};
    std::atomic<bool> _outwaited = false;
    // Declared last, so the thread starts when the latch, semaphore and flag it uses exist, and is
    // joined before they are destroyed.
    std::jthread _holder;
};

TEST_F(AlertTriggers, AFiringAndAMoveShowAtOnceWhileTheStoreIsBusy) {
    const auto fires = add({.price = 100});
    const auto moved = add({.price = 200, .is_one_shot = false});
    feed({99});
    PriceAlerts shown;
    QObject::connect(&controller, &AlertController::alerts_refreshed,
                     [&](const QString&, const PriceAlerts& active) { shown = active; });

    BusyStore busy(store->database());
    // Neither this call nor the next may wait for the store. If one did, the lock would run out
    // after five seconds and release() would return false.
    controller.maybe_check_price_alerts("XAUUSD", 101);
    controller.update_price_alert("XAUUSD", moved, {.price = 210});
    ASSERT_TRUE(busy.release()) << "the window waited for the store";

    // Checked before settle(): the fired alert is already gone from the list and the other one
    // already has its new price.
    EXPECT_THAT(fired, ElementsAre(fires));
    ASSERT_THAT(shown, testing::SizeIs(1));
    EXPECT_EQ(std::tuple(shown[0].id, shown[0].price), std::tuple(moved, 210.0));
    settle();
    EXPECT_FALSE(store->alerts().get_price_alert(fires).value()->is_active);
    EXPECT_EQ(store->alerts().list_price_alert_events("XAUUSD")->size(), 1U);
    EXPECT_EQ(store->alerts().get_price_alert(moved).value()->price, 210);
    // Crosses 100 down and up again, by which time the alert has been switched off in memory and
    // in the store.
    feed({99, 101});
    EXPECT_THAT(fired, ElementsAre(fires)) << "a one-shot alert fired twice";
}

TEST_F(AlertTriggers, AChangeThatIsNotStoredIsPutBackAndReported) {
    const auto id = add({.price = 200});
    feed({199});
    ASSERT_TRUE(store->database().write([](Sql& sql) {
        // Refuses only updates that leave a price above 1000, so the move to 5000 fails while the
        // alert can still be marked as fired at 200 later on.
        sql.execute("CREATE TRIGGER refuse BEFORE UPDATE ON price_alerts WHEN NEW.price > 1000"
                    " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    std::vector<double> shown;
    QObject::connect(&controller, &AlertController::alerts_refreshed,
                     [&](const QString&, const PriceAlerts& active) {
                         // An empty list is noted as 0, so it would show up among the prices.
                         // Expected are 5000 at once and 200 when the store has refused it.
                         shown.push_back(active.empty() ? 0 : active[0].price);
                     });
    std::optional<Result<>> answer;
    QObject receiver;
    controller.update_price_alert("XAUUSD", id, {.price = 5000}, &receiver,
                                  [&](const Result<>& stored) { answer = stored; });
    settle();

    EXPECT_THAT(shown, ElementsAre(5000, 200));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    // 199 to 201 crosses 200 but not 5000, so a firing proves that the old price is the one being
    // watched again.
    feed({201});
    EXPECT_THAT(fired, ElementsAre(id));
}

TEST(ActiveAlertsChanged, AreWhatTheStoreWillListAfterTheChange) {
    const PriceAlerts active{{.id = 1, .price = 100}, {.id = 2, .price = 200}};
    const auto prices = [](const PriceAlerts& alerts) {
        std::vector<std::pair<std::int64_t, double>> listed;
        for (const PriceAlertRecord& alert : alerts)
            listed.emplace_back(alert.id, alert.price);
        return listed;
    };
    using Listed = std::vector<std::pair<std::int64_t, double>>;
    // The list is ordered by price and then by id: at 300 alert 1 moves behind alert 2, and at 200
    // it ties and stays in front. The last argument is the time to stamp on a changed alert.
    EXPECT_EQ(prices(active_alerts_changed(active, 1, {.price = 300}, 5)),
              (Listed{{2, 200}, {1, 300}}));
    EXPECT_EQ(prices(active_alerts_changed(active, 1, {.price = 200}, 5)),
              (Listed{{1, 200}, {2, 200}}));
    EXPECT_EQ(prices(active_alerts_changed(active, 2, {.is_active = false}, 5)),
              (Listed{{1, 100}}));
    // A price below zero and an id that is not in the list both leave everything as it was.
    EXPECT_EQ(active_alerts_changed(active, 1, {.price = -1}, 5), active);
    EXPECT_EQ(active_alerts_changed(active, 3, {.price = 50}, 5), active);
    EXPECT_EQ(active_alerts_changed(active, 1, {.note = "x"}, 5).at(0).updated_at, 5);

    // Firing takes a one-shot alert off the active list, while a repeating one stays and gets the
    // time of its firing.
    EXPECT_EQ(prices(active_alerts_fired(active, 1, 5)), (Listed{{2, 200}}));
    PriceAlerts repeating = active;
    repeating[0].is_one_shot = false;
    EXPECT_EQ(active_alerts_fired(repeating, 1, 5).at(0).triggered_at, 5);
}

TEST(AlertsOfAChart, AreItsOwnAndTheSharedOnesAndAnOwnerOfZeroIsTheFirstChart) {
    const PriceAlerts alerts{{.id = 1, .owner_chart_id = 0},
                             {.id = 2, .owner_chart_id = 2},
                             {.id = 3, .owner_chart_id = 3, .sync_all_charts = true}};
    const auto ids = [&](int chart_id) {
        std::vector<std::int64_t> drawn;
        for (const PriceAlertRecord& alert : price_alerts_for_chart(alerts, chart_id))
            drawn.push_back(alert.id);
        return drawn;
    };
    // Alert 1 has owner 0, which counts as chart 1. Alert 3 belongs to chart 3 but is synced, so
    // both charts draw it.
    EXPECT_THAT(ids(1), ElementsAre(1, 3));
    EXPECT_THAT(ids(2), ElementsAre(2, 3));
}

} // namespace
} // namespace morvane
