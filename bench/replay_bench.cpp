// What one step of a replay of eight charts costs: four of minutes, four of hours whose bar in
// progress is built from the minutes. The argument after the charts is the bars each one holds.
// And what a click costs until the session is ready, with all history in day files, what the
// window's turns cost at a check's answers and at its end, and what the replay adds to the first
// answers of charts that load.

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/fixtures/bars.h"
#include "chart/replay/replay_bar_queue.h"
#include "chart/replay/replay_clock.h"
#include "chart/replay/replay_coordinator.h"
#include "chart/replay/replay_data_provider.h"
#include "chart/replay/replay_fakes.h"
#include "chart/replay/replay_materializer.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/feeds/control_reports.h"
#include "data/loading/chart_loading.h"
#include "data/loading/fake_window.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/scripted_feed.h"
#include "data/settings/settings.h"
#include "data/storage/candle_repository.h"
#include "data/storage/history_file_store.h"
#include "held_write.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morvane::test {
namespace {

constexpr QSize VIEW_SIZE{800, 450};

// As many hours as minutes, the newest covering the minutes' last hour.
Bars hours_ending_with(const Bars& minutes, int count) {
    const EpochSeconds last_hour = minutes.back().time - minutes.back().time % 3600;
    Bars hours = wavy_bars(0, count);
    for (int i = 0; i < count; ++i)
        hours[static_cast<std::size_t>(i)].time = last_hour - EpochSeconds{3600} * (count - 1 - i);
    return hours;
}

struct ReplayedChart {
    ReplayedChart(FakeClock& clock, FakeScheduler& scheduler, const QString& timeframe)
        : view(clock, scheduler) {
        QObject::connect(&view, &NativeChartView::render_complete, [this] { painted = true; });
        view.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        view.resize(VIEW_SIZE);
        view.show();
        view.set_context("EURUSD", timeframe);
        view.set_price_precision(FIVE_DIGITS.precision, FIVE_DIGITS.min_move);
    }

    NativeChartView view;
    bool painted = false;
};

// One tick: every chart goes to the minute and paints. Kept apart so that a profiler can count it
// alone.
[[gnu::noinline]] void step_charts(std::vector<std::unique_ptr<ReplayedChart>>& shown,
                                   const IntrabarSeries& intrabar, EpochSeconds time) {
    for (auto& chart : shown) {
        chart->painted = false;
        ChartReplayLayer& layer = chart->view.replay_layer();
        std::optional<CandlePayload> partial;
        if (chart->view.canvas().context().timeframe == "H1")
            if (auto target = layer.replay_candle_payload_for_time(time))
                partial = intrabar.partial_candle(*target, time, 3600);
        layer.sync_chart_replay_to_time(time, partial);
    }
    // A chart whose frame changed no pixel paints nothing.
    for (int turn = 0;
         turn < 50 && std::ranges::any_of(shown, [](auto& c) { return !c->painted; }); ++turn)
        QApplication::processEvents();
}

void replay_tick(benchmark::State& state) {
    const int charts = static_cast<int>(state.range(0));
    const int held = static_cast<int>(state.range(1));
    FakeClock clock;
    FakeScheduler scheduler{clock};

    const Bars minutes = wavy_bars(0, held);
    const Bars hours = hours_ending_with(minutes, held);
    const IntrabarSeries intrabar = IntrabarSeries::from_rows(minutes);
    std::vector<std::unique_ptr<ReplayedChart>> shown;
    const EpochSeconds start = minutes[static_cast<std::size_t>(held / 2)].time;
    for (int i = 0; i < charts; ++i) {
        const bool of_hours = i % 2 == 1;
        auto& chart = shown.emplace_back(
            std::make_unique<ReplayedChart>(clock, scheduler, of_hours ? "H1" : "M1"));
        chart->view.set_candles(of_hours ? hours : minutes);
        chart->view.replay_layer().enter_chart_replay_dataset(of_hours ? hours : minutes, start,
                                                              i == 0, false, false);
    }
    scheduler.advance(100ms);
    QApplication::processEvents();

    std::size_t cursor = static_cast<std::size_t>(held / 2);
    for (auto _ : state) {
        if (++cursor >= minutes.size())
            cursor = static_cast<std::size_t>(held / 2);
        scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
        step_charts(shown, intrabar, minutes[cursor].time);
    }
}
BENCHMARK(replay_tick)->Args({8, 2000})->Args({8, 100000})->Unit(benchmark::kMillisecond);

// A chart of the session: a real view, as the window's panel hands it over.
class ReplayedPanel : public QObject, public ReplayPanel {
public:
    ReplayedPanel(FakeClock& clock, FakeScheduler& scheduler, QString symbol, QString timeframe)
        : chart(clock, scheduler, timeframe),
          _symbol(std::move(symbol)),
          _timeframe(std::move(timeframe)) {
        chart.view.set_context(":" + _symbol, _timeframe);
    }

    QObject* life() override { return this; }
    QString symbol() const override { return _symbol; }
    QString timeframe() const override { return _timeframe; }
    ReplayChart* replay_chart() override { return &chart.view.replay_layer(); }
    void apply_replay_default_position() override {}

    ReplayedChart chart;

private:
    QString _symbol;
    QString _timeframe;
};

constexpr EpochSeconds BROKER_OFFSET = 7200;
constexpr int DAYS = 80; // the context of a chart of four hours reaches about 70 days back

// Minutes of every broker day, a pair's prices of their own.
Bars minutes_of_day(EpochSeconds broker_day_start, double base) {
    Bars bars;
    for (int i = 0; i < 1440; ++i) {
        CandlePayload bar;
        bar.time = broker_day_start - BROKER_OFFSET + 60 * i;
        bar.broker_open_ts = bar.time + BROKER_OFFSET;
        bar.open = base + 1e-4 * std::sin((bar.time / 60) / 7.0);
        bar.close = base + 1e-4 * std::sin((bar.time / 60 + 1) / 7.0);
        bar.high = std::max(bar.open, bar.close) + 2e-5;
        bar.low = std::min(bar.open, bar.close) - 2e-5;
        bar.volume = 1;
        bars.push_back(bar);
    }
    return bars;
}

Bars aggregated(const Bars& minutes, EpochSeconds seconds) {
    Bars out;
    for (const CandlePayload& bar : minutes) {
        const EpochSeconds start = bar.time - bar.time % seconds;
        if (out.empty() || out.back().time != start) {
            CandlePayload first = bar;
            first.time = start;
            first.broker_open_ts = start + BROKER_OFFSET;
            out.push_back(first);
            continue;
        }
        CandlePayload& into = out.back();
        into.high = std::max(into.high, bar.high);
        into.low = std::min(into.low, bar.low);
        into.close = bar.close;
        into.volume += bar.volume;
    }
    return out;
}

// Eight charts over three pairs; every bar of the days given (eighty unless told) lies in day
// files, each chart holds its own bars as a loaded chart does. No request goes out.
struct ReplayDesk {
    explicit ReplayDesk(int charts, int stored_days = DAYS)
        : days(HistoryFileStore::open(store->db_path(), store.file_path("hist")).value()),
          weekends{store->state(), days.get()} {
        const EpochSeconds first_day =
            (clock.now() / SECONDS_PER_DAY - stored_days) * SECONDS_PER_DAY;
        const std::vector<std::pair<QString, double>> pairs{
            {"EURUSD", 1.1}, {"XAUUSD", 2300.0}, {"BTCUSD", 90000.0}};
        std::map<QString, Bars> minutes_by_pair;
        for (const auto& [symbol, base] : pairs) {
            Bars& all = minutes_by_pair[symbol];
            for (int d = 0; d < stored_days; ++d) {
                const EpochSeconds day = first_day + d * SECONDS_PER_DAY;
                const Bars bars = minutes_of_day(day, base);
                if (!days->write_complete_day({":" + symbol, "M1"}, day, bars).value())
                    error = "a day file was not written";
                all.insert(all.end(), bars.begin(), bars.end());
            }
            // The newest minute, as the live chart left it, tells the broker's offset.
            (void)store->candles().upsert_bars({":" + symbol, "M1"}, {all.back()});
        }

        const std::vector<std::pair<QString, QString>> layout{
            {"EURUSD", "M1"}, {"XAUUSD", "M5"}, {"BTCUSD", "M15"}, {"EURUSD", "H1"},
            {"XAUUSD", "M1"}, {"BTCUSD", "H1"}, {"EURUSD", "M5"},  {"XAUUSD", "H4"}};
        for (int i = 0; i < charts; ++i) {
            const auto& [symbol, timeframe] = layout[static_cast<std::size_t>(i) % layout.size()];
            auto& panel = panels.emplace_back(
                std::make_unique<ReplayedPanel>(clock, scheduler, symbol, timeframe));
            const EpochSeconds seconds = timeframe_seconds(timeframe);
            const Bars bars = seconds == 60 ? minutes_by_pair[symbol]
                                            : aggregated(minutes_by_pair[symbol], seconds);
            if (seconds != 60)
                for (int d = 0; d < stored_days; ++d) {
                    const EpochSeconds day = first_day + d * SECONDS_PER_DAY - BROKER_OFFSET;
                    Bars of_day;
                    for (const CandlePayload& bar : bars)
                        if (bar.time >= day && bar.time < day + SECONDS_PER_DAY)
                            of_day.push_back(bar);
                    (void)days->write_complete_day({":" + symbol, timeframe}, day + BROKER_OFFSET,
                                                   of_day);
                }
            (void)store->candles().upsert_bars({":" + symbol, timeframe}, {bars.back()});
            panel->chart.view.set_candles(bars);
            host.panels.push_back(panel.get());
        }
        scheduler.advance(100ms);
        QApplication::processEvents();
    }

    // Arms, clicks the first chart at the start and lets the check run. Empty when ready.
    QString start_at(EpochSeconds start, const std::function<void()>& turn) {
        const auto timed = [this](const std::function<void()>& click) {
            const auto begun = std::chrono::steady_clock::now();
            click();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - begun;
            click_ms = std::max(click_ms, took.count());
        };
        timed([&] { replay.start_requested(); });
        ReplayChart& clicked = *host.panels.front()->replay_chart();
        timed([&] { replay.select_replay_start_from_view(clicked, start); });
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (replay.state() == ReplaySessionState::Checking &&
               std::chrono::steady_clock::now() < until) {
            turn();
            if (!workers.is_idle())
                std::this_thread::sleep_for(100us); // what the window would do meanwhile
        }
        if (replay.state() == ReplaySessionState::Ready && feed.requests.empty())
            return {};
        QString why = QString("state %1:").arg(static_cast<int>(replay.state()));
        for (const ScriptedFeed::Request& r : feed.requests)
            why += QString(" %1 %2 %3 %4;")
                       .arg(r.pair.symbol, r.pair.timeframe)
                       .arg(r.cursor)
                       .arg(r.count);
        return why;
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    std::shared_ptr<HistoryFileStore> days;
    ControlReports control{clock};
    BarGuard guard{control, clock};
    TradingWeekends weekends;
    ScriptedFeed feed;
    FakeReplayHost host;
    std::vector<std::unique_ptr<ReplayedPanel>> panels;
    Workers workers;
    ReplayBarQueue writes{store->db_path()};
    ChartReplayCoordinator replay{host,
                                  {store.shared_candles(), &guard, days, &weekends, &writes},
                                  &feed,
                                  scheduler,
                                  workers};
    QString error;
    // The longest of the turns at the arming and at the click, of every start so far.
    double click_ms = 0;
};

// The start is two days back.
void replay_ready(benchmark::State& state) {
    ReplayDesk desk(static_cast<int>(state.range(0)));
    const EpochSeconds start = (desk.clock.now() - 2 * SECONDS_PER_DAY) / 60 * 60;
    for (auto _ : state) {
        const QString why = desk.start_at(start, [&] {
            desk.scheduler.run_due();
            QApplication::processEvents();
        });
        if (!why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        desk.replay.request_stop_from_view();
        desk.scheduler.run_due();
        state.ResumeTiming();
    }
}
BENCHMARK(replay_ready)->Arg(8)->Unit(benchmark::kMillisecond);

// The longest turn of the event loop in a replay whose start lies this many days back: from the
// click until the session is ready, then while it steps a day of minutes by hand and plays with a
// change of speed, and at Close, when every chart shows its live bars again. What the session
// reads elsewhere meanwhile does not count. The first session
// copies the day files into the store; the next finds them there. The third argument is the days
// stored, as many as a program kept open for months has.
void replay_longest_turn(benchmark::State& state) {
    ReplayDesk desk(static_cast<int>(state.range(0)), static_cast<int>(state.range(2)));
    const EpochSeconds start = (desk.clock.now() - state.range(1) * SECONDS_PER_DAY) / 60 * 60;
    double first_check = -1;
    double check = 0;
    double step = 0;
    double close = 0;
    const auto timed = [](double& longest, const std::function<void()>& turn) {
        const auto begun = std::chrono::steady_clock::now();
        turn();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begun;
        longest = std::max(longest, took.count());
    };
    for (auto _ : state) {
        const QString why = desk.start_at(start, [&] {
            timed(check, [&] { desk.scheduler.run_due(); });
            timed(check, [] { QApplication::processEvents(); });
        });
        if (!why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        for (int i = 0; i < 1440; ++i) {
            timed(step, [&] { desk.replay.step_forward_from_view(); });
            timed(step, [] { QApplication::processEvents(); });
        }
        desk.replay.toggle_play_from_view();
        for (int i = 0; i < 2000; ++i) {
            if (i == 1000)
                desk.replay.set_speed_from_view(10);
            timed(step, [&] { desk.scheduler.advance(70ms); });
            timed(step, [] { QApplication::processEvents(); });
        }
        timed(close, [&] { desk.replay.request_stop_from_view(); });
        for (int i = 0; i < 20; ++i) {
            timed(close, [&] { desk.scheduler.run_due(); });
            timed(close, [] { QApplication::processEvents(); });
        }
        if (first_check < 0)
            first_check = std::exchange(check, 0);
    }
    state.counters["first_check_turn_ms"] = first_check;
    state.counters["check_turn_ms"] = check;
    state.counters["step_turn_ms"] = step;
    state.counters["close_turn_ms"] = close;
    state.counters["click_turn_ms"] = desk.click_ms;
}
BENCHMARK(replay_longest_turn)
    ->Args({8, 20, DAYS})
    ->Args({8, 60, 150})
    ->Args({8, 120, 210})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The longest turn of a replay's steps by hand on eight charts, twenty days back, across the end of
// the bars first loaded. With 1, another connection is in a long write from 700 steps before the
// nearest loaded end, with bars queued behind it, as the chart cache is at times; the steps go 50
// past it. `step_turn_ms` is the longest step, `steps` how many there were.
void replay_step_turn(benchmark::State& state) {
    const bool held = state.range(0) != 0;
    ReplayDesk desk(8);
    const EpochSeconds start = (desk.clock.now() - 20 * SECONDS_PER_DAY) / 60 * 60;
    double longest = 0;
    int steps = 0;
    const auto step = [&] {
        const auto begun = std::chrono::steady_clock::now();
        const bool stepped = desk.replay.step_forward_from_view();
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begun;
        longest = std::max(longest, took.count());
        ++steps;
        return stepped;
    };
    for (auto _ : state) {
        const QString why = desk.start_at(start, [&] {
            desk.scheduler.run_due();
            QApplication::processEvents();
        });
        if (!why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        EpochSeconds end = std::numeric_limits<EpochSeconds>::max();
        for (const ReplayParticipant& p : desk.replay.participants())
            if (const ReplayDatasetPtr d = desk.replay.dataset(p.panel_idx); d && d->has_more)
                end = std::min(end, d->loaded_until);
        while (desk.replay.clock().current_time() < end - 700 * 60 && step()) {
        }
        {
            const auto other = Database::open(desk.store->db_path()).value();
            std::optional<HeldWrite> hold;
            if (held) {
                hold.emplace(*other, 4000ms);
                desk.writes.queue_upsert({":USDJPY", "M1"}, minutes_of_day(end, 150.0),
                                         desk.clock.now_ms());
            }
            while (desk.replay.clock().current_time() < end + 50 * 60 && step()) {
            }
        }
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!desk.workers.is_idle() && std::chrono::steady_clock::now() < give_up)
            QApplication::processEvents();
        state.PauseTiming();
        desk.replay.request_stop_from_view();
        desk.scheduler.run_due();
        state.ResumeTiming();
    }
    state.counters["step_turn_ms"] = longest;
    state.counters["steps"] = steps;
}
BENCHMARK(replay_step_turn)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The window's turn at each growth of a long replay: eight charts, ten days back, stepped by hand
// until the first chart of minutes has read the bars ahead ten times, each read let in before the
// next step. `growth_N_ms` is the turn that gave that chart its Nth stretch, `longest_growth_ms`
// the dearest turn that gave any chart one.
void replay_growth_turn(benchmark::State& state) {
    constexpr int GROWTHS = 10;
    ReplayDesk desk(8);
    const EpochSeconds start = (desk.clock.now() - 10 * SECONDS_PER_DAY) / 60 * 60;
    std::vector<double> turns(GROWTHS, 0.0);
    double longest = 0;
    for (auto _ : state) {
        const QString why = desk.start_at(start, [&] {
            desk.scheduler.run_due();
            QApplication::processEvents();
        });
        if (!why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        std::map<int, ReplayDatasetPtr> held;
        for (const ReplayParticipant& p : desk.replay.participants())
            held[p.panel_idx] = desk.replay.dataset(p.panel_idx);
        int growths = 0;
        const auto give_up = std::chrono::steady_clock::now() + 120s;
        while (growths < GROWTHS && std::chrono::steady_clock::now() < give_up) {
            if (!desk.replay.step_forward_from_view())
                break;
            do {
                const auto begun = std::chrono::steady_clock::now();
                QApplication::processEvents();
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - begun;
                for (auto& [panel_idx, dataset] : held) {
                    const ReplayDatasetPtr now = desk.replay.dataset(panel_idx);
                    if (now == dataset)
                        continue;
                    dataset = now;
                    longest = std::max(longest, took.count());
                    if (panel_idx == 0 && growths < GROWTHS) {
                        turns[static_cast<std::size_t>(growths)] =
                            std::max(turns[static_cast<std::size_t>(growths)], took.count());
                        ++growths;
                    }
                }
            } while (!desk.workers.is_idle());
        }
        if (growths < GROWTHS)
            state.SkipWithError("the replay did not grow ten times");
        state.PauseTiming();
        desk.replay.request_stop_from_view();
        desk.scheduler.run_due();
        state.ResumeTiming();
    }
    for (int i = 0; i < GROWTHS; ++i)
        state.counters["growth_" + std::to_string(i + 1) + "_ms"] =
            turns[static_cast<std::size_t>(i)];
    state.counters["longest_growth_ms"] = longest;
}
BENCHMARK(replay_growth_turn)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every minute from one time to another, a pair's prices of their own.
Bars minutes_between(EpochSeconds from, EpochSeconds to, double base) {
    Bars bars;
    for (EpochSeconds time = from; time < to; time += 60) {
        const double open = base + 1e-5 * static_cast<double>((time / 60) % 97);
        bars.push_back({.time = time,
                        .broker_open_ts = time + BROKER_OFFSET,
                        .open = open,
                        .high = open + 4e-4,
                        .low = open - 3e-4,
                        .close = open + 1e-4,
                        .volume = 1});
    }
    return bars;
}

// The window's turn at a page that a replay's check asked for: three charts of minutes whose start
// lies this many days back, stored from a little after the start to now, so that only the
// context before the start is asked of the server. Each answer brings it, and the check then
// looks over the whole range for holes. With a hold in ms, another connection is that far into a
// write when the answers come, and the page's bars queue behind it; with a third argument of 1,
// when the replay is started instead, with a snapshot's bars queued behind it. `answer_turn_ms` is
// the longest of the three answers, `click_turn_ms` the window's turn at the start.
void replay_answer_turn(benchmark::State& state) {
    const EpochSeconds days_back = state.range(0);
    const auto hold = std::chrono::milliseconds(state.range(1));
    const bool at_click = state.range(2) != 0;
    double longest = 0;
    double click = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeClock clock;
        FakeScheduler scheduler{clock};
        TemporaryStore store{clock};
        std::shared_ptr<HistoryFileStore> day_files =
            HistoryFileStore::open(store->db_path(), store.file_path("hist")).value();
        TradingWeekends weekends{store->state(), day_files.get()};
        ReplayBarQueue writes(store->db_path());
        ScriptedFeed feed;
        Workers workers;
        ReplayHistoryMaterializer materializer(
            {store.shared_candles(), nullptr, day_files, &weekends, &writes}, &feed, scheduler,
            workers);
        const EpochSeconds now = clock.now() / 60 * 60;
        const EpochSeconds start = now - days_back * SECONDS_PER_DAY;
        const auto minutes = minutes_between;
        std::vector<ReplayParticipant> participants;
        const std::vector<std::pair<QString, double>> pairs{
            {"EURUSD", 1.1}, {"XAUUSD", 2300.0}, {"BTCUSD", 90000.0}};
        for (const auto& [symbol, base] : pairs) {
            ReplayParticipant p;
            p.panel_idx = static_cast<int>(participants.size());
            p.symbol = symbol;
            p.full_symbol = ":" + symbol;
            participants.push_back(p);
            (void)store->candles().upsert_bars({":" + symbol, "M1"},
                                               minutes(start - 3600, now + 60, base));
        }
        bool done = false;
        QObject::connect(&materializer, &ReplayHistoryMaterializer::materialization_finished,
                         [&] { done = true; });
        const auto settle = [&](const std::function<bool()>& until) {
            const auto give_up = std::chrono::steady_clock::now() + 60s;
            while (!until() && std::chrono::steady_clock::now() < give_up) {
                QApplication::processEvents();
                std::this_thread::sleep_for(100us);
            }
        };
        const auto other = Database::open(store->db_path()).value();
        std::optional<HeldWrite> held;
        if (hold > 0ms && at_click) {
            held.emplace(*other, hold);
            writes.queue_upsert({":EURUSD", "M1"}, minutes(now - 600, now + 60, 1.1),
                                clock.now_ms());
        }
        const auto clicked = std::chrono::steady_clock::now();
        (void)materializer.materialize(participants, start, now);
        click = std::max(click, std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - clicked)
                                    .count());
        settle([&] { return feed.requests.size() == pairs.size(); });
        held.reset();
        if (feed.requests.size() != pairs.size()) {
            state.SkipWithError("the check asked no page of each pair");
            break;
        }
        if (hold > 0ms && !at_click)
            held.emplace(*other, hold);
        state.ResumeTiming();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const ScriptedFeed::Request request = feed.requests[i];
            HistoryPageResponse page;
            page.bars = minutes(start - 400 * 60, start - 3600, pairs[i].second);
            const auto begun = std::chrono::steady_clock::now();
            feed.answer_page(request, page);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - begun;
            longest = std::max(longest, took.count());
        }
        settle([&] { return done; });
        state.PauseTiming();
        held.reset();
        if (!done || !materializer.last_result().ready)
            state.SkipWithError("the check did not end ready");
        state.ResumeTiming();
    }
    state.counters["answer_turn_ms"] = longest;
    state.counters["click_turn_ms"] = click;
}
BENCHMARK(replay_answer_turn)
    ->Args({30, 0, 0})
    ->Args({120, 0, 0})
    ->Args({120, 300, 0})
    ->Args({120, 300, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The window's turn at an answer to a replay's fetch of what a failed check lacked: a chart of
// minutes whose start lies 120 days back, stored from a little after the start to now, and an old
// stretch well before it. The page brings the hour before the start and says the server has more,
// so whether the context is there is read from the store. With a hold in ms, another connection
// is that far into a write when the answer comes, and the page's bars queue behind it.
// `answer_turn_ms` is the window's turn at the answer.
void replay_fetch_answer_turn(benchmark::State& state) {
    const auto hold = std::chrono::milliseconds(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeClock clock;
        FakeScheduler scheduler{clock};
        TemporaryStore store{clock};
        ReplayBarQueue writes(store->db_path());
        ScriptedFeed feed;
        Workers workers;
        ReplayDataProvider provider({store.shared_candles(), nullptr, nullptr, nullptr, &writes},
                                    &feed, scheduler, workers);
        const EpochSeconds now = clock.now() / 60 * 60;
        const EpochSeconds start = now - 120 * SECONDS_PER_DAY;
        const PairKey pair{":EURUSD", "M1"};
        (void)store->candles().upsert_bars(
            pair, minutes_between(start - 900 * 60, start - 800 * 60, 1.1));
        (void)store->candles().upsert_bars(pair, minutes_between(start + 1800, now + 60, 1.1));
        ReplayParticipant p;
        p.symbol = "EURUSD";
        p.full_symbol = ":EURUSD";
        (void)provider.request_missing_failures(
            {{p, "missing start candle", start, now, start + 1800, now}}, start);
        const auto asked_by = std::chrono::steady_clock::now() + 60s;
        while (feed.requests.empty() && std::chrono::steady_clock::now() < asked_by) {
            QApplication::processEvents();
            std::this_thread::sleep_for(100us);
        }
        if (feed.requests.size() != 1) {
            state.SkipWithError("the fetch asked no page");
            break;
        }
        const auto other = Database::open(store->db_path()).value();
        std::optional<HeldWrite> held;
        if (hold > 0ms)
            held.emplace(*other, hold);
        HistoryPageResponse page;
        page.has_more = true;
        page.bars = minutes_between(start - 3600, start + 1800, 1.1);
        page.next_cursor = start - 3600 + BROKER_OFFSET;
        state.ResumeTiming();
        const auto begun = std::chrono::steady_clock::now();
        feed.answer_page(feed.last(), page);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begun;
        longest = std::max(longest, took.count());
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (provider.pending() && std::chrono::steady_clock::now() < give_up) {
            QApplication::processEvents();
            std::this_thread::sleep_for(100us);
        }
        state.PauseTiming();
        held.reset();
        if (provider.pending() || feed.requests.size() != 1)
            state.SkipWithError("the fetch did not end without an older page");
        state.ResumeTiming();
    }
    state.counters["answer_turn_ms"] = longest;
}
BENCHMARK(replay_fetch_answer_turn)->Arg(0)->Arg(300)->Iterations(2)->Unit(benchmark::kMillisecond);

// The window's turn at a replay's fetch of what a failed check lacked: a chart of minutes whose
// start lies 120 days back, stored from eight days after the start to now, whose check saw its
// first bar half an hour after the start, a bar that the store does not hold. With a hold in ms,
// another connection is that far into a write, with a snapshot's bars queued behind it.
// `request_turn_ms` is the window's turn at the call, `until_sent_ms` the time until the request
// has gone out.
void replay_fetch_request_turn(benchmark::State& state) {
    const auto hold = std::chrono::milliseconds(state.range(0));
    double longest = 0;
    double until_sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeClock clock;
        FakeScheduler scheduler{clock};
        TemporaryStore store{clock};
        ReplayBarQueue writes(store->db_path());
        ScriptedFeed feed;
        Workers workers;
        ReplayDataProvider provider({store.shared_candles(), nullptr, nullptr, nullptr, &writes},
                                    &feed, scheduler, workers);
        const EpochSeconds now = clock.now() / 60 * 60;
        const EpochSeconds start = now - 120 * SECONDS_PER_DAY;
        const PairKey pair{":EURUSD", "M1"};
        (void)store->candles().upsert_bars(
            pair, minutes_between(start + 8 * SECONDS_PER_DAY, now + 60, 1.1));
        ReplayParticipant p;
        p.symbol = "EURUSD";
        p.full_symbol = ":EURUSD";
        const auto other = Database::open(store->db_path()).value();
        std::optional<HeldWrite> held;
        if (hold > 0ms) {
            held.emplace(*other, hold);
            writes.queue_upsert(pair, minutes_between(now - 600, now + 60, 1.1), clock.now_ms());
        }
        state.ResumeTiming();
        const auto begun = std::chrono::steady_clock::now();
        (void)provider.request_missing_failures(
            {{p, "missing start candle", start, now, start + 1800, now}}, start);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begun;
        longest = std::max(longest, took.count());
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (feed.requests.empty() && std::chrono::steady_clock::now() < give_up) {
            QApplication::processEvents();
            std::this_thread::sleep_for(100us);
        }
        const std::chrono::duration<double, std::milli> sent =
            std::chrono::steady_clock::now() - begun;
        until_sent = std::max(until_sent, sent.count());
        state.PauseTiming();
        held.reset();
        if (feed.requests.size() != 1 ||
            feed.last().cursor != start + 8 * SECONDS_PER_DAY + BROKER_OFFSET)
            state.SkipWithError("the fetch did not ask from the oldest stored minute");
        state.ResumeTiming();
    }
    state.counters["request_turn_ms"] = longest;
    state.counters["until_sent_ms"] = until_sent;
}
BENCHMARK(replay_fetch_request_turn)
    ->Arg(0)
    ->Arg(300)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The end of a replay's check whose last page never comes, while charts that load have this many
// days of minutes queued for the store: three charts of minutes, 120 days back, stored from an
// hour before the start to now; two pages come, the third times out. `timeout_turn_ms` is the
// window's turn at the time-out, `finish_turn_ms` the longest turn from there until the run has
// ended, `finish_ms` the time until it has.
void replay_finish_turn(benchmark::State& state) {
    const int queued = static_cast<int>(state.range(0));
    constexpr EpochSeconds DAYS_BACK = 120;
    double at_timeout = 0;
    double longest = 0;
    double until_done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeClock clock;
        FakeScheduler scheduler{clock};
        TemporaryStore store{clock};
        std::shared_ptr<HistoryFileStore> day_files =
            HistoryFileStore::open(store->db_path(), store.file_path("hist")).value();
        TradingWeekends weekends{store->state(), day_files.get()};
        ReplayBarQueue writes(store->db_path());
        ScriptedFeed feed;
        Workers workers;
        ReplayHistoryMaterializer materializer(
            {store.shared_candles(), nullptr, day_files, &weekends, &writes}, &feed, scheduler,
            workers);
        const EpochSeconds now = clock.now() / 60 * 60;
        const EpochSeconds start = now - DAYS_BACK * SECONDS_PER_DAY;
        std::vector<ReplayParticipant> participants;
        const std::vector<std::pair<QString, double>> pairs{
            {"EURUSD", 1.1}, {"XAUUSD", 2300.0}, {"BTCUSD", 90000.0}};
        for (const auto& [symbol, base] : pairs) {
            ReplayParticipant p;
            p.panel_idx = static_cast<int>(participants.size());
            p.symbol = symbol;
            p.full_symbol = ":" + symbol;
            participants.push_back(p);
            (void)store->candles().upsert_bars({":" + symbol, "M1"},
                                               minutes_between(start - 3600, now + 60, base));
        }
        bool done = false;
        QObject::connect(&materializer, &ReplayHistoryMaterializer::materialization_finished,
                         [&] { done = true; });
        const auto settle = [&](const std::function<bool()>& until) {
            const auto give_up = std::chrono::steady_clock::now() + 60s;
            while (!until() && std::chrono::steady_clock::now() < give_up) {
                QApplication::processEvents();
                std::this_thread::sleep_for(100us);
            }
        };
        (void)materializer.materialize(participants, start, now);
        settle([&] { return feed.requests.size() == pairs.size(); });
        if (feed.requests.size() != pairs.size()) {
            state.SkipWithError("the check asked no page of each pair");
            break;
        }
        for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
            HistoryPageResponse page;
            page.bars = minutes_between(start - 400 * 60, start - 3600, pairs[i].second);
            feed.answer_page(feed.requests[i], page);
        }
        // The answered pages are settled; what is queued now comes after them.
        settle([&] { return workers.is_idle(); });
        writes.waiter()();
        for (int day = 0; day < queued; ++day)
            writes.queue_upsert({":USDJPY", "M1"},
                                minutes_between(now - (day + 1) * SECONDS_PER_DAY,
                                                now - day * SECONDS_PER_DAY, 150.0),
                                clock.now_ms());
        state.ResumeTiming();
        const auto begun = std::chrono::steady_clock::now();
        scheduler.advance(ReplayHistoryMaterializer::DEFAULT_TIMEOUT);
        const std::chrono::duration<double, std::milli> fired =
            std::chrono::steady_clock::now() - begun;
        at_timeout = std::max(at_timeout, fired.count());
        longest = std::max(longest, fired.count());
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!done && std::chrono::steady_clock::now() < give_up) {
            const auto turn = std::chrono::steady_clock::now();
            QApplication::processEvents();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - turn;
            longest = std::max(longest, took.count());
            std::this_thread::sleep_for(100us);
        }
        const std::chrono::duration<double, std::milli> whole =
            std::chrono::steady_clock::now() - begun;
        until_done = std::max(until_done, whole.count());
        state.PauseTiming();
        if (!done || materializer.last_result().ready ||
            materializer.last_result().failures.size() != 1 ||
            materializer.last_result().failures.front().reason != MATERIALIZER_TIMED_OUT)
            state.SkipWithError("the check did not end with the one time-out");
        writes.waiter()();
        state.ResumeTiming();
    }
    state.counters["timeout_turn_ms"] = at_timeout;
    state.counters["finish_turn_ms"] = longest;
    state.counters["finish_ms"] = until_done;
}
BENCHMARK(replay_finish_turn)->Arg(0)->Arg(20)->Iterations(2)->Unit(benchmark::kMillisecond);

// Minutes to hours of bars before the broker's time now, as a chart's first answer brings them.
Bars first_answer(EpochSeconds broker_now, const QString& timeframe) {
    constexpr EpochSeconds OFFSET = 2 * SECONDS_PER_HOUR;
    const EpochSeconds step = timeframe_seconds(timeframe);
    const EpochSeconds end = broker_now - broker_now % step;
    Bars bars;
    for (EpochSeconds time = end - history_days::lazy_page_bar_target(timeframe) * step; time < end;
         time += step) {
        const double open = 1.1 + 1e-5 * static_cast<double>((time / step) % 97);
        bars.push_back({.time = time - OFFSET,
                        .broker_open_ts = time,
                        .open = open,
                        .high = open + 0.0004,
                        .low = open - 0.0003,
                        .close = open + 0.0001});
    }
    return bars;
}

// The first answers to eight charts on a store without their days, one chart at a time, with the
// replay keeping every snapshot: the window's time from each answer until it is shown. With 0 the
// replay writes the candles at once and goes over the chart's days again, as it used to; with 1
// it queues the candles. `longest_answer_ms` is the longest of the eight.
void replay_snapshot_answers(benchmark::State& state) {
    const QStringList timeframes{"M1", "M5", "M15", "M30", "H1", "H2", "H4", "M1"};
    const bool queued = state.range(1) != 0;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeClock clock;
        FakeScheduler scheduler{clock};
        TemporaryStore store{clock};
        Settings settings{store->state()};
        ControlReports control{clock};
        ScriptedFeed feed;
        FakeWindow window;
        ChartLoading loading{window,   feed,  control,   *store,
                             settings, clock, scheduler, {.history_root = store.file_path("hist")}};
        auto writes = std::make_unique<ReplayBarQueue>(store->db_path());
        ReplayStores stores{store.shared_candles(), &loading.bar_guard(), loading.history_store(),
                            loading.weekends(), queued ? writes.get() : nullptr};
        Workers workers;
        std::optional<ReplayDataProvider> provider;
        ReplayBarWriter writer(stores);
        if (queued)
            provider.emplace(stores, &feed, scheduler, workers);
        else
            QObject::connect(&feed, &ChartFeed::bars_snapshot,
                             [&](const PairKey& pair, const Bars& bars) {
                                 writer.keep_historical_days(pair, writer.store(pair, bars), 0);
                             });
        const EpochSeconds broker_now = clock.now() + 2 * SECONDS_PER_HOUR;
        state.ResumeTiming();
        for (int slot = 0; slot < state.range(0); ++slot) {
            const QString timeframe = timeframes[slot];
            const Bars answer = first_answer(broker_now, timeframe);
            window.add(DEFAULT_SYMBOLS[slot], timeframe);
            loading.load_panel_data(slot);
            // A chart that keeps day files asks once its stored days have been read elsewhere.
            for (QDeadlineTimer waited(10s);
                 feed.requests.size() <= std::size_t(slot) && !waited.hasExpired();)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const auto begun = std::chrono::steady_clock::now();
            feed.answer(feed.last(), answer);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - begun;
            longest = std::max(longest, took.count());
        }
        state.PauseTiming();
        writes.reset();
        const PairKey first(full_symbol(DEFAULT_SYMBOLS[0]), "M1");
        if (store->candles().get_bars(first).value_or(Bars()).empty())
            state.SkipWithError("the replay kept no bars");
        loading.close();
        state.ResumeTiming();
    }
    state.counters["longest_answer_ms"] = longest;
}
BENCHMARK(replay_snapshot_answers)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A preload answer of a chart of minutes, 4,320 bars, that the replay keeps as the feed sends it
// on as a snapshot, with its candles queued: the window's turn at the snapshot.
void replay_snapshot_turn(benchmark::State& state) {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    ControlReports control{clock};
    BarGuard guard{control, clock};
    TradingWeekends weekends{store->state(), nullptr};
    ReplayBarQueue writes(store->db_path());
    const ReplayStores stores{store.shared_candles(), &guard, nullptr, &weekends, &writes};
    ScriptedFeed feed;
    Workers workers;
    ReplayDataProvider provider(stores, &feed, scheduler, workers);
    const PairKey pair(":EURUSD", "M1");
    const Bars bars = first_answer(clock.now() + 2 * SECONDS_PER_HOUR, pair.timeframe);
    for (auto _ : state) {
        Q_EMIT feed.bars_snapshot(pair, bars);
        state.PauseTiming();
        writes.waiter()();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (store->candles().get_bars(pair).value().size() != bars.size())
        state.SkipWithError("the snapshot was not kept");
}
BENCHMARK(replay_snapshot_turn)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace
} // namespace morvane::test
