// How fast stored charts open, what the window spends on the first answers to charts whose days
// are not stored yet, and whether a live tail slows down as its series grows.
#include "data/feeds/control_reports.h"
#include "data/loading/chart_loading.h"
#include "data/loading/fake_window.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/scripted_feed.h"
#include "data/settings/settings.h"
#include "data/storage/history_file_store.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace morvane {
namespace {

constexpr EpochSeconds BROKER_OFFSET = 2 * SECONDS_PER_HOUR;
constexpr EpochSeconds BROKER_NOW = FakeClock::DEFAULT_START + BROKER_OFFSET;
constexpr EpochSeconds TODAY = BROKER_NOW - BROKER_NOW % SECONDS_PER_DAY;

// A random walk in five-digit prices that ends before a broker time.
Bars bars_before(EpochSeconds end, std::int64_t count, EpochSeconds step) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> move(-20, 20);
    std::uniform_int_distribution<int> wick(1, 12);
    Bars bars;
    int close = 110'000;
    for (EpochSeconds time = end - count * step; time < end; time += step) {
        const int open = std::exchange(close, close + move(random));
        bars.push_back({.time = time - BROKER_OFFSET,
                        .broker_open_ts = time,
                        .open = open / 1e5,
                        .high = (std::max(open, close) + wick(random)) / 1e5,
                        .low = (std::min(open, close) - wick(random)) / 1e5,
                        .close = close / 1e5,
                        .volume = 30.0 * wick(random)});
    }
    return bars;
}

struct Workstation {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    Settings settings{store->state()};
    ControlReports control{clock};
    ScriptedFeed feed;
    FakeWindow window;
    ChartLoading loading{window,   feed,  control,   *store,
                         settings, clock, scheduler, {.history_root = store.file_path("hist")}};
};

// Until the feed has been asked `count` times in all: a chart that keeps day files asks once its
// stored days have been read elsewhere and shown.
void wait_for_requests(const ScriptedFeed& feed, std::size_t count) {
    QElapsedTimer waited;
    waited.start();
    while (feed.requests.size() < count && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Every timeframe that has day files, each with a full first picture.
void warm_open(benchmark::State& state) {
    const QStringList timeframes{"M1", "M5", "M15", "M30", "H1", "H2", "H4", "M1"};
    Workstation station;
    for (int slot = 0; slot < state.range(0); ++slot) {
        const PairKey pair(full_symbol(DEFAULT_SYMBOLS[slot]), timeframes[slot]);
        const Bars bars = bars_before(TODAY, history_days::lazy_page_bar_target(pair.timeframe),
                                      timeframe_seconds(pair.timeframe));
        std::ignore = station.loading.history_store()->write_historical_days(pair, bars, TODAY);
        station.window.add(DEFAULT_SYMBOLS[slot], pair.timeframe);
    }

    for (auto _ : state) {
        station.loading.forget_panels();
        for (int slot = 0; slot < state.range(0); ++slot) {
            FakePanel& panel = station.window.panel_at(slot);
            panel.view.bars.clear();
            station.loading.load_panel_data(slot);
            QElapsedTimer waited;
            waited.start();
            while (panel.view.candle_count() == 0 && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (panel.view.candle_count() != history_days::lazy_page_bar_target(panel.timeframe()))
                state.SkipWithError("a panel did not get its stored bars");
        }
    }
}
BENCHMARK(warm_open)->Arg(8)->Unit(benchmark::kMillisecond);

// Minute charts, M1, M5, M15 and M30 over and over, each with four weeks of stored days or its page
// of days, whichever is longer.
void add_stored_minute_charts(Workstation& station, int count) {
    const QStringList timeframes{"M1", "M5", "M15", "M30"};
    constexpr int STORED_DAYS = 28;
    for (int slot = 0; slot < count; ++slot) {
        const PairKey pair(full_symbol(DEFAULT_SYMBOLS[slot]), timeframes[slot % 4]);
        const int days = std::max(STORED_DAYS, history_days::page_days(pair.timeframe));
        const Bars bars = bars_before(TODAY, days * history_days::expected_count(pair.timeframe),
                                      timeframe_seconds(pair.timeframe));
        std::ignore = station.loading.history_store()->write_historical_days(pair, bars, TODAY);
        station.window.add(DEFAULT_SYMBOLS[slot], pair.timeframe);
    }
}

// Eight minute charts, each with four weeks of stored days or a page, whichever is longer, opened
// one after another as a workspace does: what each chart's first load costs the window until its
// stored bars are on it. `longest_chart_ms` is the dearest chart, `chart_ms` the mean.
void stored_seed(benchmark::State& state) {
    Workstation station;
    add_stored_minute_charts(station, static_cast<int>(state.range(0)));

    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        station.loading.forget_panels();
        for (int slot = 0; slot < state.range(0); ++slot) {
            FakePanel& panel = station.window.panel_at(slot);
            panel.view.bars.clear();
            QElapsedTimer took;
            took.start();
            station.loading.load_panel_data(slot);
            while (panel.view.candle_count() == 0 && took.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const double chart_ms = took.nsecsElapsed() / 1e6;
            longest = std::max(longest, chart_ms);
            total += chart_ms;
            if (panel.view.candle_count() != history_days::lazy_page_bar_target(panel.timeframe()))
                state.SkipWithError("a panel did not get its stored bars");
        }
    }
    state.counters["longest_chart_ms"] = longest;
    state.counters["chart_ms"] =
        total / static_cast<double>(state.iterations() * static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(stored_seed)->Arg(8)->Unit(benchmark::kMillisecond);

// The same eight charts shown, then all reloaded as a change of data source does: the window's
// turns from the reload until every chart shows its stored bars again, each turn the event loop
// would run one by one, the passes that take the days read elsewhere included. A pass is one over
// the events that are waiting, so it may hold more than one; a pass that finds none, while the
// days are still being read, is no turn. `longest_turn_ms` is the dearest turn of all rounds,
// `chart_turns` the turns of a round that gave a chart its bars.
void stored_reload(benchmark::State& state) {
    Workstation station;
    add_stored_minute_charts(station, static_cast<int>(state.range(0)));
    const auto pass = [] {
        return QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    };
    const auto is_due = [&] {
        const std::optional<Millis> due = station.scheduler.next_due();
        return due && *due <= station.clock.monotonic();
    };
    const auto all_shown = [&] {
        for (int slot = 0; slot < state.range(0); ++slot)
            if (station.window.panel_at(slot).view.candle_count() == 0)
                return false;
        return true;
    };
    std::size_t answered = 0;
    // The server has nothing newer, so that no chart waits on it at the next reload. A chart asks
    // once its days have been read, so the reading is waited for first.
    const auto settle = [&] {
        QElapsedTimer waited;
        waited.start();
        do {
            while (station.loading.is_reading() && waited.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            for (; answered < station.feed.requests.size(); ++answered)
                station.feed.fail(station.feed.requests[answered], "no-data");
            station.scheduler.advance(5s);
            QCoreApplication::processEvents();
        } while ((station.loading.is_reading() || answered < station.feed.requests.size()) &&
                 waited.elapsed() < 10'000);
    };
    station.loading.arm_startup_chart_init();
    settle();
    if (!all_shown())
        return state.SkipWithError("a panel did not get its stored bars");

    const auto timed = [](auto&& turn) {
        QElapsedTimer took;
        took.start();
        const bool did = turn();
        return std::pair(did, took.nsecsElapsed() / 1e6);
    };
    const auto renders = [&] {
        int total = 0;
        for (int slot = 0; slot < state.range(0); ++slot)
            total += station.window.panel_at(slot).renders;
        return total;
    };
    double longest = 0;
    std::int64_t chart_turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        for (int slot = 0; slot < state.range(0); ++slot)
            station.window.panel_at(slot).view.bars.clear();
        state.ResumeTiming();

        int rendered = renders();
        const auto turn = [&](auto&& work) {
            const auto [did, ms] = timed(work);
            if (did)
                longest = std::max(longest, ms);
            chart_turns += std::exchange(rendered, renders()) != rendered;
            return did;
        };
        turn([&] {
            station.loading.reload_all_charts(
                {.clear_existing = false, .reason = LoadReason::SourceChange});
            return true;
        });
        QElapsedTimer waited;
        waited.start();
        while ((is_due() || station.loading.is_reading() || !all_shown()) &&
               waited.elapsed() < 10'000) {
            if (is_due())
                turn([&] { return station.scheduler.run_next(); });
            if (!turn(pass) && !is_due())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        for (int slot = 0; slot < state.range(0); ++slot)
            if (const FakePanel& panel = station.window.panel_at(slot);
                panel.view.candle_count() != history_days::lazy_page_bar_target(panel.timeframe()))
                state.SkipWithError("a panel did not get its stored bars again");
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["chart_turns"] =
        static_cast<double>(chart_turns) / static_cast<double>(state.iterations());
}
BENCHMARK(stored_reload)->Arg(8)->Unit(benchmark::kMillisecond);

// The first answers to eight charts on a store that has none of their days, one chart at a time:
// the window's time from each answer's arrival until it is shown, storing included where the
// window does that itself. `longest_answer_ms` is the longest of the eight.
void cold_answers(benchmark::State& state) {
    const QStringList timeframes{"M1", "M5", "M15", "M30", "H1", "H2", "H4", "M1"};
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto station = std::make_unique<Workstation>();
        state.ResumeTiming();
        for (int slot = 0; slot < state.range(0); ++slot) {
            const QString timeframe = timeframes[slot];
            const Bars answer =
                bars_before(BROKER_NOW, history_days::lazy_page_bar_target(timeframe),
                            timeframe_seconds(timeframe));
            station->window.add(DEFAULT_SYMBOLS[slot], timeframe);
            station->loading.load_panel_data(slot);
            wait_for_requests(station->feed, static_cast<std::size_t>(slot) + 1);
            QElapsedTimer took;
            took.start();
            station->feed.answer(station->feed.last(), answer);
            longest = std::max(longest, took.nsecsElapsed() / 1e6);
        }
        state.PauseTiming();
        const auto stored = station->loading.history_store()->count_history_cache_records();
        if (!stored || stored->history_complete_days == 0)
            state.SkipWithError("no day was stored");
        station.reset();
        state.ResumeTiming();
    }
    state.counters["longest_answer_ms"] = longest;
}
BENCHMARK(cold_answers)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(10);

// The window's turns of the first load of one M1 chart: its first answer on a store without its
// days, then, with the chart closed and opened again, the stored days shown at once and the next
// answer on top of them. The counters are each turn's mean.
void first_bars(benchmark::State& state) {
    const Bars answer = bars_before(BROKER_NOW, state.range(0), SECONDS_PER_MINUTE);
    double cold_answer = 0;
    double stored_seed = 0;
    double warm_answer = 0;
    const auto timed = [](double& total, auto&& turn) {
        QElapsedTimer took;
        took.start();
        turn();
        total += took.nsecsElapsed() / 1e6;
    };
    const auto failed = [&](const char* why) {
        state.SkipWithError(why);
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        auto station = std::make_unique<Workstation>();
        FakePanel& panel = station->window.add("EURUSD", "M1");
        station->loading.load_panel_data(0);
        wait_for_requests(station->feed, 1);
        state.ResumeTiming();
        timed(cold_answer, [&] { station->feed.answer(station->feed.last(), answer); });

        state.PauseTiming();
        const auto stored = station->loading.history_store()->count_history_cache_records();
        if (!stored || stored->history_complete_days < 2) {
            failed("the past days were not stored");
            break;
        }
        station->loading.forget_panels();
        panel.view.bars.clear();
        state.ResumeTiming();
        timed(stored_seed, [&] { station->loading.load_panel_data(0); });
        wait_for_requests(station->feed, 2);
        timed(warm_answer, [&] { station->feed.answer(station->feed.last(), answer); });

        state.PauseTiming();
        const bool is_shown = panel.view.candle_count() >= history_days::lazy_page_bar_target("M1");
        station.reset();
        state.ResumeTiming();
        if (!is_shown && failed("the answer was not shown"))
            break;
    }
    const auto mean = [&](double total) { return total / static_cast<double>(state.iterations()); };
    state.counters["cold_answer_ms"] = mean(cold_answer);
    state.counters["stored_seed_ms"] = mean(stored_seed);
    state.counters["warm_answer_ms"] = mean(warm_answer);
}
BENCHMARK(first_bars)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Eight charts over three symbols, M1 to H4, each over months of stored days (the second
// argument), loaded in one turn as a start or a reload of every chart does, and then answered by a
// server that has the same bars: the window's turns from the loads until every chart is live.
// `load_ms` is the turn of the loads, `seed_ms` the longest turn in which stored days arrive (none
// where the loads read them), `answer_ms` the longest answer and `longest_turn_ms` the longest of
// all. A turn here is one pass over the events that are waiting, so it may hold more than one.
void start_stored_days(benchmark::State& state) {
    const QStringList symbols{"EURUSD", "GBPUSD", "XAUUSD"};
    const QStringList timeframes{"M1", "M5", "M15", "M30", "H1", "H2", "H4", "M1"};
    const auto stored_days = static_cast<int>(state.range(1));
    Workstation station;
    std::vector<PairKey> pairs;
    std::vector<Bars> answers;
    for (int slot = 0; slot < state.range(0); ++slot) {
        const QString symbol = symbols[slot % symbols.size()];
        const PairKey& pair = pairs.emplace_back(full_symbol(symbol), timeframes[slot]);
        const EpochSeconds step = timeframe_seconds(pair.timeframe);
        const std::int64_t today = (BROKER_NOW - TODAY) / step;
        const Bars bars =
            bars_before(TODAY + today * step,
                        stored_days * history_days::expected_count(pair.timeframe) + today, step);
        std::ignore = station.loading.history_store()->write_historical_days(pair, bars, TODAY);
        const auto asked = static_cast<std::size_t>(std::min<std::int64_t>(
            history_days::lazy_page_bar_target(pair.timeframe), std::ssize(bars)));
        answers.emplace_back(bars.end() - static_cast<std::ptrdiff_t>(asked), bars.end());
        station.window.add(symbol, pair.timeframe);
    }

    const auto timed = [](double& longest, auto&& turn) {
        QElapsedTimer took;
        took.start();
        const bool did = turn();
        longest = std::max(longest, took.nsecsElapsed() / 1e6);
        return did;
    };
    const auto pass = [] {
        return QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    };
    double load = 0;
    double seed = 0;
    double answer = 0;
    for (auto _ : state) {
        station.loading.forget_panels();
        const std::size_t asked_before = station.feed.requests.size();
        for (int slot = 0; slot < state.range(0); ++slot)
            station.window.panel_at(slot).view.bars.clear();
        timed(load, [&] {
            for (int slot = 0; slot < state.range(0); ++slot)
                station.loading.load_panel_data(slot);
            return true;
        });

        const auto all_shown = [&] {
            for (int slot = 0; slot < state.range(0); ++slot)
                if (station.window.panel_at(slot).view.candle_count() == 0)
                    return false;
            return true;
        };
        QElapsedTimer waited;
        waited.start();
        while (!all_shown() && waited.elapsed() < 10'000) {
            if (!timed(seed, pass))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }

        std::size_t answered = asked_before;
        int live = 0;
        waited.restart();
        while (live < state.range(0) && waited.elapsed() < 10'000) {
            if (answered < station.feed.requests.size()) {
                const ScriptedFeed::Request request = station.feed.requests[answered++];
                const auto slot = std::ranges::find(pairs, request.pair) - pairs.begin();
                timed(answer, [&] {
                    station.feed.answer(request, answers[static_cast<std::size_t>(slot)]);
                    return true;
                });
                ++live;
            } else if (!timed(seed, pass)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        if (live < state.range(0))
            state.SkipWithError("a chart was not asked for");
        for (int slot = 0; slot < state.range(0); ++slot) {
            if (station.window.panel_at(slot).view.candle_count() <
                std::ssize(answers[static_cast<std::size_t>(slot)]))
                state.SkipWithError("a chart did not get its bars");
        }
    }
    state.counters["load_ms"] = load;
    state.counters["seed_ms"] = seed;
    state.counters["answer_ms"] = answer;
    state.counters["longest_turn_ms"] = std::max({load, seed, answer});
}
BENCHMARK(start_stored_days)->Args({8, 90})->Unit(benchmark::kMillisecond)->Iterations(10);

// What the bar guard does to a series before a chart shows it: repairs of times and wicks against
// the median range of the bars before each.
void guard_series(benchmark::State& state) {
    const Bars bars = bars_before(BROKER_NOW, state.range(0), SECONDS_PER_MINUTE);
    const BarGuardMoment moment{.storage_offset_minutes = 120, .now = BROKER_NOW};
    for (auto _ : state)
        benchmark::DoNotOptimize(sanitize_bar_series("M1", bars, moment));
}
BENCHMARK(guard_series)->Arg(5000)->Unit(benchmark::kMicrosecond);

void session_tail(benchmark::State& state) {
    const PairKey pair(":EURUSD", "M1");
    const Bars bars = bars_before(BROKER_NOW, state.range(0), SECONDS_PER_MINUTE);
    const auto preload = bars.end() - 1000;

    Workstation station;
    FakePanel& panel = station.window.add("EURUSD", "M1");
    station.loading.load_panel_data(0);
    wait_for_requests(station.feed, 1);
    station.feed.answer(station.feed.last(), {preload, bars.end()});
    station.loading.on_lazy_load_requested(0, {"EURUSD", "M1", preload->time, 0, "older"});
    HistoryPageResponse page{.bars = {bars.begin(), preload}};
    for (const auto& [day, _] : history_days::split_by_day(page.bars))
        page.server_days.push_back({day, day + SECONDS_PER_DAY});
    station.feed.answer_page(station.feed.last(), page);

    Bars tail(bars.end() - LIVE_TAIL_LIMIT, bars.end());
    for (auto _ : state) {
        tail.back().volume += 1.0;
        Q_EMIT station.feed.live_tail_batch(pair, tail);
    }
    if (panel.view.candle_count() != state.range(0) || panel.live_batches != state.iterations())
        state.SkipWithError("the panel did not get its bars");
}
BENCHMARK(session_tail)->Arg(2000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace morvane
