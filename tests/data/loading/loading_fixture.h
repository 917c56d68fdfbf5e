// Chart loading over real stores, between fake panels and a scripted feed.
#pragma once

#include "data/feeds/control_reports.h"
#include "data/loading/chart_loading.h"
#include "data/loading/loading_events.h"
#include "data/settings/settings.h"
#include "data/storage/history_file_store.h"
#include "fake_window.h"
#include "sample_bars.h"
#include "scripted_feed.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {

using Kind = ScriptedFeed::Kind;

inline const PairKey EURUSD_M1{":EURUSD", "M1"};
inline const PairKey EURUSD_H1{":EURUSD", "H1"};
inline const PairKey EURUSD_D1{":EURUSD", "D1"};
inline const QString WAITING_FOR_LIVE = "waiting for first live pack...";

// The hourly bars of the days in [start, end).
inline Bars hours_in(EpochSeconds start, EpochSeconds end) {
    return bars_in(start, end, HOUR);
}

class LoadingTest : public testing::Test {
protected:
    // The clock's time is reported before ChartLoading is built, and the history root has to point
    // into the temporary store by then too, which is why the limits come by value and the loader
    // is an optional filled in here.
    explicit LoadingTest(LoadingSettings limits = {}) {
        report_time();
        limits.history_root = store.file_path("hist");
        loading.emplace(window, feed, control, *store, settings, clock, scheduler, limits);
        QObject::connect(&loading->events(), &LoadingEvents::live_price,
                         [this](const QString&, const auto& bar) { prices.push_back(bar.close); });
        QObject::connect(&loading->events(), &LoadingEvents::demo_quote,
                         [this](const PairKey&, const auto& bar) { quotes.push_back(bar.close); });
    }

    // The report carries the time of this call as broker time in milliseconds, and it does not
    // follow the clock afterwards. The loader judges by the last report which bars lie in the
    // future, so a stale one can make it drop fresh bars.
    void report_time() {
        control.apply_report(
            {.storage_time = StorageTime{.broker_time_msc = (clock.now() + BROKER_OFFSET) * 1000,
                                         .broker_offset_minutes = BROKER_OFFSET_MINUTES}});
    }

    // Tests hold on to the returned reference while they open further panels, so the window must
    // not move its panels when it adds one. The new panel takes the last slot.
    FakePanel& open(const QString& symbol, const QString& timeframe,
                    LoadReason reason = LoadReason::Load) {
        FakePanel& panel = window.add(symbol, timeframe);
        load(window.panel_count() - 1, reason);
        return panel;
    }

    // Loads the panel, and waits for the stored days that it reads elsewhere.
    void load(int slot, LoadReason reason = LoadReason::Load) {
        loading->load_panel_data(slot, reason);
        settle();
    }
    // An ASSERT needs a void function and leaves only that one, so after a timeout the test is
    // marked as failed but the caller's next lines still run.
    void settle() {
        ASSERT_TRUE(wait_until([this] { return !loading->is_reading(); }));
    }
    // The same for the other ways in which panels load, and for loads that come with time.
    void on_load_data(int slot) {
        loading->on_load_data(slot);
        settle();
    }
    void reload_chart_data(int slot, const LoadRequest& request = {}) {
        loading->reload_chart_data(slot, request);
        settle();
    }
    void reload_all_charts(const LoadRequest& request) {
        loading->reload_all_charts(request);
        settle();
    }
    void serve_panel_again(int slot) {
        loading->serve_panel_again(slot);
        settle();
    }
    void advance(Millis duration) {
        scheduler.advance(duration);
        settle();
    }
    void run_due() { advance(0ms); }

    // This answers whatever request came last, so the load must have sent one. A second panel of a
    // pair that is already loaded sends none; use open() for it, or an older request gets
    // answered.
    FakePanel& open_live(const QString& symbol, const QString& timeframe, const Bars& bars) {
        FakePanel& panel = open(symbol, timeframe);
        feed.answer(feed.last(), bars);
        return panel;
    }

    // The panel has to show the new pair before the load starts, because the load is given only
    // the slot and the reason.
    void change(int slot, const QString& symbol, const QString& timeframe) {
        window.panel_at(slot).shown_symbol = symbol;
        window.panel_at(slot).shown_timeframe = timeframe;
        load(slot, LoadReason::ContextChange);
    }

    // The cursor is the first bar on the chart, so 300 bars before it are asked for. The call does
    // not settle, which lets tests look at a request in flight; the id comes back in the view's
    // answered or failed list.
    void scroll_back(int slot, const QString& request_id = "scroll") {
        FakePanel& panel = window.panel_at(slot);
        loading->on_lazy_load_requested(slot, {panel.symbol(), panel.timeframe(),
                                               panel.view.first_candle_time(), 300, request_id});
    }

    void tail(const PairKey& pair, const Bars& bars) { Q_EMIT feed.live_tail_batch(pair, bars); }

    // These two are for EURUSD H1.
    void store_days(EpochSeconds start, EpochSeconds end) {
        // The store returns how many days it wrote, so both ends must be day boundaries: a range
        // of 48 hourly bars has to give 2.
        ASSERT_EQ(
            loading->history_store()->write_historical_days(EURUSD_H1, hours_in(start, end), 0),
            (end - start) / DAY);
    }
    // A day that is not stored as complete comes back as empty bars and not as an error, which is
    // what tests for an unstored day check.
    Bars stored_day(EpochSeconds day_start) {
        return loading->history_store()->load_day_if_complete(EURUSD_H1, day_start).value();
    }

    // The order of these members matters: the scheduler and the store need the clock, and the
    // settings need the store. The loader stays last so that it is destroyed first, while the
    // objects it was given and the lists its signals write to still exist.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    Settings settings{store->state()};
    ControlReports control{clock};
    ScriptedFeed feed;
    FakeWindow window;
    std::vector<double> prices; // as the alerts get them
    std::vector<double> quotes; // as the demo engine does
    std::optional<ChartLoading> loading;
};

// Only the times are compared, so prices and volumes need checks of their own.
inline testing::AssertionResult shows(const FakePanel& panel, const Bars& bars) {
    const auto shown = times_of(panel.view.bars);
    const auto wanted = times_of(bars);
    if (shown == wanted)
        return testing::AssertionSuccess();
    // The ranges may differ in length. With 24 bars shown, equal to the first 24 of 25 wanted, the
    // reported position is 24, one past the last shown bar.
    const auto difference = std::ranges::mismatch(shown, wanted);
    return testing::AssertionFailure() << shown.size() << " bars in place of " << wanted.size()
                                       << ", differing from " << difference.in1 - shown.begin();
}

} // namespace morvane
