// A trader's seeded, random day with the real feed and the stand-in, over a network that
// misbehaves. At every pause the charts and the day files must hold exactly the server's bars.
#include "base/core/numbers.h"
#include "data/feeds/dp_chart_feed.h"
#include "data/feeds/dp_control_session.h"
#include "data/loading/chart_loading.h"
#include "data/loading/rules/series_policy.h"
#include "data/settings/settings.h"
#include "data/storage/history_file_store.h"
#include "fake_window.h"
#include "standin/market_paths.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/recorded_bars.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <random>

namespace morvane {
namespace {

namespace fault = standin::fault;

constexpr int BROKER_OFFSET_MINUTES = 180;
constexpr int PANEL_COUNT = 4;
constexpr int ROUNDS_PER_RUN = 3;
// With two runs of three rounds this makes 240 random steps for each scenario.
constexpr int STEPS_PER_ROUND = 40;
// Shorter than a load's time-out, so that a request survives the tick that starts it.
constexpr Millis SETTLING_TICK = 8s;
// These three are in real time. Only a broken program ever waits the long ones out.
constexpr Millis FIRST_PATIENCE = 60ms;
constexpr Millis LAST_PATIENCE = 30s;
constexpr Millis ANSWER_LIMIT = 3min;
const QStringList SYMBOLS{"EURUSD", "XAUUSD"};
const QStringList TIMEFRAMES{"M1", "M5", "H1", "H4", "D1"};

struct Scenario {
    const char* name;
    bool is_recorded;
    EpochSeconds midnight; // on the broker's clock; the trader starts shortly before it
    int days_away;         // between the two runs of the program
    unsigned seed;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

// One run of the program.
struct Client {
    // The token is fetched from the server whenever it is asked for, not copied here.
    Client(standin::StandIn& server, FakeWindow& window, TemporaryStore& store, FakeClock& clock,
           FakeScheduler& scheduler)
        : settings(store->state()),
          feed(
              store->candles(), [&server] { return server.token(); }, clock, scheduler,
              ANSWER_LIMIT),
          control([&server] { return server.token(); }, clock, scheduler),
          loading(window, feed, control, *store, settings, clock, scheduler,
                  {.history_root = store.file_path("hist")}) {
        feed.set_api_base_url(server.base_url() + "/backend/api");
        control.set_api_base_url(server.base_url() + "/backend/api");
        loading.arm_startup_chart_init();
    }
    ~Client() {
        // Both connections are stopped before loading is closed, while all the members still
        // exist.
        feed.stop();
        control.stop();
        loading.close();
    }

    // The order matters: loading is given the three members above it, so it has to be built last
    // and destroyed first.
    Settings settings;
    DpChartFeed feed;
    DpControlSession control;
    ChartLoading loading;
};

// Compares times, prices and volumes, but not labels such as source or confirmed. The series must
// also have the same length, since mismatch stops at the end of the shorter one and the other then
// has bars left. For held 1, 3 and served 1, 2, 3 it reports, one bar from the end, 1 in place of
// 2.
testing::AssertionResult same_bars(const Bars& held, const Bars& served) {
    const auto values = [](const CandlePayload& bar) {
        return std::tuple(bar.time, bar.open, bar.high, bar.low, bar.close, bar.volume);
    };
    // From the newest back, so that a hole is reported where it is.
    const auto [own, theirs] = std::ranges::mismatch(
        held | std::views::reverse, served | std::views::reverse, {}, values, values);
    if (own == held.rend() && theirs == served.rend())
        return testing::AssertionSuccess();
    const auto text = [&](const auto& bar, const Bars& bars) {
        return bar == bars.rend() ? "nothing" : testing::PrintToString(values(*bar));
    };
    return testing::AssertionFailure() << own - held.rbegin() << " bars from the end it holds "
                                       << text(own, held) << " for " << text(theirs, served);
}

class UnreliableNetworkTest : public testing::TestWithParam<Scenario> {
protected:
    // Static because it is called while the fixture's members are still being built. Only EURUSD
    // is given recorded bars.
    static standin::Options server_options() {
        standin::Options options{.market = {BROKER_OFFSET_MINUTES, GetParam().is_recorded}};
        if (GetParam().is_recorded)
            options.recorded_bars["EURUSD"] = recorded_bars_file("EURUSD_M1.csv");
        return options;
    }

    void start_program() {
        // The second run starts with new panels, as a restarted program would. The client that
        // knew the old ones is already gone.
        window.panels.clear();
        for (int slot = 0; slot < PANEL_COUNT; ++slot)
            window.add(any_of(SYMBOLS), any_of(TIMEFRAMES)).has_body = false;
        client.emplace(server, window, store, clock, scheduler);
        // No load is requested here. The first ones come from the start-up that Client has armed,
        // once this time has passed.
        scheduler.advance(120ms);
    }

    void take_random_step() {
        // Drawn even for steps that need no slot. The whole day hangs on the sequence of draws, so
        // adding, removing or moving one gives every seed a different day.
        const int slot = below(PANEL_COUNT);
        // Out of 100 steps about 26 scroll back, 25 let up to 14 s pass, 14 change a chart and 14
        // plant a fault. Three jump by 1 to 15 minutes, far past any load's time-out. The rest are
        // reloads and broken or stalled connections.
        const int choice = below(100);
        if (choice < 14)
            change_chart(slot);
        else if (choice < 18)
            client->loading.on_load_data(slot);
        else if (choice < 44)
            scroll_back(slot);
        else if (choice < 58)
            script_fault();
        else if (choice < 64)
            server.server().drop_sockets(below(3) == 0 ? standin::CONTROL_PATH
                                                       : standin::LIVE_PATH);
        else if (choice < 68)
            server.live().set_stalled(below(2) == 0);
        else if (choice < 70)
            server.control().set_stalled(below(2) == 0);
        else if (choice < 72)
            server.server().drop_stalled_requests();
        else if (choice < 97)
            scheduler.advance(Millis(below(14'000)));
        else
            scheduler.advance(std::chrono::minutes(1 + below(15)));

        // Often too few turns for an exchange to finish, so that the next step overtakes it.
        for (int turns = below(12); turns > 0; --turns)
            run_events();
    }

    // Mends the network and lets time pass until the charts have caught up. Reload is pressed only
    // where the panel says that its load has failed. The clock stands still while a request is open
    // and the sockets get ever more time, so a slow machine makes this take longer but not fail.
    bool settle() {
        // New faults are ruled out first; then the requests already held by a stall are dropped.
        // Left alone, these would stay open and keep the clock below from moving.
        server.faults().clear();
        server.server().drop_stalled_requests();
        server.live().set_stalled(false);
        server.control().set_stalled(false);
        // Grows by a third each time, 60, 80, 106 ms and so on, which gives 22 passes before 30 s
        // is reached. With 8 s for each pass the charts get almost three minutes on the fake
        // clock.
        for (Millis patience = FIRST_PATIENCE; patience < LAST_PATIENCE; patience += patience / 3) {
            // Comparing whole charts is too slow to poll with.
            if (wait_until([&] { return charts_end_up_to_date(); }, patience) &&
                std::ranges::all_of(
                    window.panels, [&](const auto& panel) { return bool(matches_server(*panel)); }))
                return true;
            // Time may move only when no request is open; otherwise a slow machine would run into
            // the loads' time-outs.
            if (!wait_until([&] { return is_answered(); }, ANSWER_LIMIT))
                return false;
            scheduler.advance(SETTLING_TICK);
            reload_failed_charts();
        }
        // So that the failure names the wrong bar, and not one that the last tick has just moved.
        std::ignore = wait_until([&] { return charts_end_up_to_date(); });
        return false;
    }

    // On a sound network no request for older bars may fail or be left waiting.
    void check_scrolling_back() {
        for (int slot = 0; slot < PANEL_COUNT; ++slot) {
            FakeView& view = window.panel_at(slot).view;
            const int count_before = view.candle_count();
            scroll_back(slot);
            EXPECT_TRUE(wait_until([&] { return is_answered(); }, ANSWER_LIMIT));
            // A view that was exhausted already passes without a request, because scroll_back()
            // returns at once.
            EXPECT_TRUE(view.candle_count() > count_before || view.is_exhausted) << slot;
        }
    }

    void check_charts() {
        const bool is_settled = settle();
        EXPECT_TRUE(is_settled);
        for (const auto& panel : window.panels) {
            const QString state = panel->symbol() + ' ' + panel->timeframe() + ' ' + panel->status;
            SCOPED_TRACE(state.toStdString());
            // settle() has compared the whole charts if it succeeded. They are compared again only
            // after a failure, for a message that names the wrong bar.
            if (!is_settled) {
                EXPECT_TRUE(matches_server(*panel));
            } else if (panel->view.is_exhausted) {
                // matches_server() asks for as many bars as the view holds, so it cannot notice
                // that older ones are missing. A view of 250 bars that claims to be exhausted is
                // therefore checked by asking for 251.
                const int count = panel->view.candle_count();
                EXPECT_LE(served(*panel, count + 1).size(), count);
            }
        }
    }

    // Walks back through the complete days of each pair and compares every one with the server's.
    // The set of days found is kept across both runs, so a day that was once stored has to be
    // there at each later check.
    void check_day_files() {
        HistoryFileStore& files = *client->loading.history_store();
        std::set<std::pair<PairKey, EpochSeconds>> days;
        for (const QString& symbol : SYMBOLS) {
            for (const QString& timeframe : TIMEFRAMES) {
                const PairKey pair(full_symbol(symbol), timeframe);
                // Starts a week ahead, so that a day wrongly stored as complete, today's or a
                // later one, is found too. The margin also covers the difference between this UTC
                // time and the broker's days.
                EpochSeconds day = clock.now() + SECONDS_PER_WEEK;
                // A result of 0 means that no older day is stored and ends the walk.
                while ((day = files.latest_complete_day_before(pair, day).value()) > 0) {
                    days.emplace(pair, day);
                    EXPECT_TRUE(
                        same_bars(*files.load_day_if_complete(pair, day), served(pair, day)))
                        << (symbol + ' ' + timeframe).toStdString() << " day " << day;
                }
            }
        }
        // Both sets are sorted, as includes() requires. New days are welcome; only a missing one
        // fails. The first check compares with an empty set and cannot fail here.
        EXPECT_TRUE(std::ranges::includes(days, stored_days, std::less{}))
            << "a stored day was lost";
        stored_days = std::move(days);
    }

    // Takes off the offset of 180 minutes to get UTC, then 20 more, so the day begins at 23:40 on
    // the broker's clock.
    FakeClock clock{GetParam().midnight - (BROKER_OFFSET_MINUTES + 20) * SECONDS_PER_MINUTE};
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{server_options(), &clock};
    FakeWindow window;
    // Stands after everything it is given, so it is destroyed before them. Store, server and clock
    // outlive it, which lets the second run find the files of the first.
    std::optional<Client> client;
    std::set<std::pair<PairKey, EpochSeconds>> stored_days;

private:
    // The limit must be above zero. The result runs from 0 to limit - 1.
    int below(int limit) { return static_cast<int>(_random() % static_cast<unsigned>(limit)); }
    QString any_of(const QStringList& list) { return list[below(static_cast<int>(list.size()))]; }

    void run_events() {
        // Handles the events that are waiting and the jobs that are due, but does not move the
        // clock.
        QCoreApplication::processEvents();
        scheduler.run_due();
    }

    // Also turns the event loop once, so polling with it is what lets answers come in.
    bool is_answered() {
        run_events();
        return !client->feed.has_open_requests();
    }

    void reload_failed_charts() {
        for (int slot = 0; slot < PANEL_COUNT; ++slot) {
            const FakePanel& panel = window.panel_at(slot);
            // Texts of a running load contain three dots and those of a failure do not. A failure
            // text with dots would never be reloaded here, and a progress text without them would
            // be interrupted.
            if (!panel.accepts_live && !panel.status.contains("..."))
                client->loading.on_load_data(slot);
        }
    }

    void change_chart(int slot) {
        FakePanel& panel = window.panel_at(slot);
        if (below(2) == 0) {
            // The panel has to change first, since loading is told only the slot and the reason.
            // The draw may give the same symbol again, which tests a change to the pair already
            // shown.
            panel.shown_symbol = any_of(SYMBOLS);
            client->loading.schedule_symbol_change_reload_guard(slot);
        } else {
            panel.shown_timeframe = any_of(TIMEFRAMES);
        }
        client->loading.load_panel_data(slot, LoadReason::ContextChange);
    }

    void scroll_back(int slot) {
        FakePanel& panel = window.panel_at(slot);
        if (panel.view.bars.empty() || panel.view.is_waiting || panel.view.is_exhausted)
            return;
        // Nothing in this class sets it back. A request that loading forgets therefore keeps the
        // panel waiting, and charts_end_up_to_date() stays false.
        panel.view.is_waiting = true;
        client->loading.on_lazy_load_requested(
            slot,
            {panel.symbol(), panel.timeframe(), panel.view.first_candle_time(), 300, "scroll"});
    }

    void script_fault() {
        // The random delay is drawn on each call, whether or not it is then picked, so a call
        // always takes three draws.
        const standin::Fault faults[] = {fault::status(503), fault::CutBody{},
                                         fault::Drop{},      fault::Stall{},
                                         fault::Delay{20ms}, fault::Delay{Millis(below(200))}};
        // Listed twice so that two out of three faults hit the bootstrap.
        const char* paths[] = {standin::BOOTSTRAP_PATH, standin::BOOTSTRAP_PATH, standin::DAY_PATH};
        const char* path = paths[below(std::size(paths))];
        server.faults().add(path, faults[below(std::size(faults))]);
    }

    Bars served(const FakePanel& panel, int count) {
        return server.market().newest_bars(panel.symbol(), panel.timeframe(), count);
    }
    Bars served(const PairKey& pair, EpochSeconds day) {
        // The market is searched by display symbol, while a PairKey holds the full one. The range
        // is one day from the broker's midnight.
        return standin::client_bars(*server.market().find(display_symbol_from_full(pair.symbol)),
                                    {timeframe_seconds(pair.timeframe), day, day + SECONDS_PER_DAY},
                                    server.market().now());
    }
    testing::AssertionResult matches_server(const FakePanel& panel) {
        // At least one bar is expected, or an empty chart would match an empty answer. If the view
        // holds 500 bars and the market now has 480, only the newest 480 are compared.
        const Bars expected = served(panel, std::max(panel.view.candle_count(), 1));
        // The synthetic market forgets its oldest days as time passes, and the cache does not.
        return same_bars(newest_bars(panel.view.bars, expected.size()), expected);
    }
    bool charts_end_up_to_date() {
        return is_answered() && std::ranges::all_of(window.panels, [&](const auto& panel) {
                   const FakeView& view = panel->view;
                   // The emptiness test must come before back(). Only the newest bar is compared,
                   // which is cheap enough for polling; settle() does the rest.
                   return panel->accepts_live && !view.is_waiting && !view.bars.empty() &&
                          same_bars({view.bars.back()}, served(*panel, 1));
               });
    }

    // `--gtest_random_seed=N` tries other days.
    std::mt19937 _random{GetParam().seed + GTEST_FLAG_GET(random_seed)};
};

TEST_P(UnreliableNetworkTest, ChartsAndDayFilesEndUpWithExactlyTheServersBars) {
    if (GetParam().is_recorded && recorded_bars_file("EURUSD_M1.csv").isEmpty())
        GTEST_SKIP() << "no recorded bars";
    ASSERT_TRUE(succeeded(server.start()));

    // Each run is a fresh program on the same store and server.
    for (const int run : {1, 2}) {
        start_program();
        for (int round = 1; round <= ROUNDS_PER_RUN; ++round) {
            SCOPED_TRACE(testing::Message() << "run " << run << ", round " << round);
            for (int step = 0; step < STEPS_PER_ROUND; ++step)
                take_random_step();
            check_charts();
            // The checks report through EXPECT and return normally, so the test has to stop here
            // itself.
            ASSERT_FALSE(HasFailure());
            // Three pauses of 7 minutes make 21, one more than the 20 minutes left before
            // midnight. Each run's rounds thus cross or follow midnight even if the random steps
            // take no time, which is what the assertion below relies on.
            scheduler.advance(7min);
        }
        check_charts();
        ASSERT_GT(server.market().now().broker_time(), GetParam().midnight);
        check_scrolling_back();
        check_charts();
        check_day_files();
        ASSERT_FALSE(HasFailure());
        // The program must be gone before the clock jumps, so that it learns of the days away only
        // at its next start.
        client.reset();
        clock.advance(std::chrono::days(GetParam().days_away));
    }
    // With nothing stored, check_day_files() would have had nothing to compare and passed.
    EXPECT_THAT(stored_days, testing::Not(testing::IsEmpty()));
}

// Each midnight has to be a whole multiple of 86,400 s, or the trader would not start at 23:40.
// The names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Markets, UnreliableNetworkTest,
    testing::Values(Scenario{"SyntheticIntoASaturday", false, 1'768'608'000, 6, 1},
                    Scenario{"RecordedIntoTheCrash", true, 1'466'726'400, 5, 2},
                    Scenario{"RecordedIntoAWeekend", true, 1'468'022'400, 2, 3}),
    [](const auto& scenario) { return scenario.param.name; });

} // namespace
} // namespace morvane
