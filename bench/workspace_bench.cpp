// A switch of the workspace in the whole window at 1920 x 1080, on the real clock and event loop
// against the stand-in: from the pick of a layout until each of its charts is live and painted. The
// window answers input only between turns of its event loop, so the target is that no turn of a
// switch lasts over 100 ms (`longest_turn_ms`); `turns_over_50ms` counts those that come close.
// A start of the window again, over what the last one left, is judged the same way.
#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "base/theming/current_theme.h"
#include "live_window.h"
#include "standin/standin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace morvane {
namespace {

constexpr std::array EIGHT{"XAUUSD M1", "EURUSD M5", "GBPUSD M15", "USDJPY H1",
                           "AUDUSD H4", "DJIUSD D1", "BTCUSD M1",  "ETHUSD M30"};

// How long the loop runs on once the charts are live, for the old panels to go and the last paints.
constexpr qint64 SETTLE_MS = 300;

// The stand-in answers from a thread of its own, as far-off services would: on the window's thread
// its work would be counted in the window's turns.
class StandInThread {
public:
    explicit StandInThread(const Clock& clock)
        : _thread(QThread::create([this, &clock] {
              standin::StandIn server({}, &clock);
              const bool started = server.start().has_value();
              {
                  const std::scoped_lock lock(_mutex);
                  _started = started;
                  _base_url = server.base_url();
                  _token = server.token();
                  _ready = true;
              }
              _changed.notify_all();
              if (started)
                  QEventLoop().exec();
          })) {}
    ~StandInThread() {
        _thread->quit();
        _thread->wait();
    }

    bool start() {
        _thread->start();
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _ready; });
        return _started;
    }
    QString base_url() const { return _base_url; }
    QString token() const { return _token; }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _ready = false;
    bool _started = false;
    QString _base_url;
    QString _token;
    std::unique_ptr<QThread> _thread;
};

struct Layouts {
    SystemClock clock;
    EventLoopScheduler scheduler;
    TemporaryStore store{clock};
    StandInThread server{clock};
    std::optional<Workstation> workstation;
    std::int64_t four = 0;
    std::int64_t eight = 0;

    bool open() {
        if (!server.start())
            return false;
        PlanRepository& plans = store->plans();
        four = plans.create_plan("Four", "GRID2X2").value();
        eight = plans.create_plan("Eight", "GRID4X2").value();
        for (int slot = 0; const QString chart : EIGHT) {
            const QString symbol = chart.section(' ', 0, 0);
            const QString timeframe = chart.section(' ', 1);
            if (slot < 4)
                std::ignore = plans.set_plan_chart(four, slot, symbol, timeframe);
            std::ignore = plans.set_plan_chart(eight, slot++, symbol, timeframe);
        }
        return test::show_window(workstation, clock, scheduler, store, server.base_url(),
                                 server.token()) &&
               switch_to(1).has_value();
    }

    struct Turns {
        double longest_ms = 0;
        int over_50ms = 0;
    };

    // Nothing if the charts did not all go live in 60 s.
    std::optional<Turns> switch_to(int charts) {
        Workspace& workspace = workstation->services().workspace;
        return turns_until_live(charts, [&] {
            if (charts == 1)
                workspace.activate_single();
            else
                workspace.activate_plan(charts == 4 ? four : eight);
        });
    }

    // `first` runs in the first turn.
    template <class First>
    std::optional<Turns> turns_until_live(int charts, First first) {
        const OpenPanels& panels = workstation->services().panels;
        // A timer of no interval fires at every turn of the loop: from one firing to the next is a
        // turn, the switch itself in the first.
        QEventLoop loop;
        QTimer beat;
        beat.setInterval(0);
        QElapsedTimer since_beat;
        QElapsedTimer limit;
        QElapsedTimer settled;
        Turns turns;
        bool started = false;
        QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
            const double turn = since_beat.nsecsElapsed() / 1e6;
            since_beat.start();
            turns.longest_ms = std::max(turns.longest_ms, turn);
            turns.over_50ms += turn > 50 ? 1 : 0;
            if (!started) {
                started = true;
                first();
            } else if (limit.elapsed() > 60'000) {
                loop.exit(1);
            } else if (!settled.isValid() && test::charts_live(panels, charts)) {
                settled.start();
            } else if (settled.isValid() && settled.elapsed() > SETTLE_MS) {
                loop.exit(0);
            }
        });
        limit.start();
        since_beat.start();
        beat.start();
        if (loop.exec() != 0)
            return std::nullopt;
        return turns;
    }
};

// Each iteration switches from the first layout to the second; the way back is not timed. The
// first switch each way is not counted either.
void plan_switch(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    Layouts layouts;
    if (!layouts.open() || !layouts.switch_to(from) || !layouts.switch_to(to) ||
        !layouts.switch_to(from)) {
        state.SkipWithError("the charts did not go live");
        return;
    }
    double longest = 0;
    int over_50ms = 0;
    for (auto _ : state) {
        const std::optional<Layouts::Turns> turns = layouts.switch_to(to);
        state.PauseTiming();
        if (!turns || !layouts.switch_to(from)) {
            state.SkipWithError("the charts did not go live");
            return;
        }
        longest = std::max(longest, turns->longest_ms);
        over_50ms += turns->over_50ms;
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["turns_over_50ms"] = over_50ms;
}
BENCHMARK(plan_switch)
    ->ArgNames({"from", "to"})
    ->Args({1, 8})
    ->Args({8, 1})
    ->Args({4, 8})
    ->Args({8, 4})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// The window started again over the store that the last one left, as after Exit, with `charts`
// charts open in the dark (0) or light (1) theme, from its showing until each chart is live and
// painted. Neither the first start nor the first start again is timed. `show_ms` is the show
// itself, which polishes and lays out the window before its first turn; `longest_turn_ms` the
// longest turn after it, the figure that a trader's start must keep under 100 ms;
// `turns_over_50ms` those that come close.
void window_start(benchmark::State& state) {
    const int charts = static_cast<int>(state.range(0));
    const bool light = state.range(1) != 0;
    Layouts layouts;
    if (!layouts.open() || !layouts.switch_to(charts)) {
        state.SkipWithError("the charts did not go live");
        return;
    }
    layouts.workstation->services().theme.set_mode(light ? ThemeMode::Light : ThemeMode::Dark);
    double longest = 0;
    double show = 0;
    int over_50ms = 0;
    const auto start = [&] {
        layouts.workstation.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer shown;
        shown.start();
        layouts.workstation.emplace(Environment{.clock = layouts.clock,
                                                .scheduler = layouts.scheduler,
                                                .store = layouts.store.shared(),
                                                .site = Site(layouts.server.base_url())});
        MainWindow& window = layouts.workstation->window();
        window.show();
        const double show_ms = shown.nsecsElapsed() / 1e6;
        // Shown at the size it was built with, then made as large as the screen allows, as a
        // window manager does with a window shown maximized.
        std::optional<Layouts::Turns> turns =
            layouts.turns_until_live(charts, [&] { window.resize(1920, 1080); });
        if (layouts.workstation->services().theme.mode() !=
            (light ? ThemeMode::Light : ThemeMode::Dark))
            return std::optional<Layouts::Turns>();
        if (turns)
            show = std::max(show, show_ms);
        return turns;
    };
    // The first start again, whose process has not painted this window's charts yet.
    if (!start()) {
        state.SkipWithError("the charts did not go live");
        return;
    }
    show = 0;
    for (auto _ : state) {
        const std::optional<Layouts::Turns> turns = start();
        if (!turns) {
            state.SkipWithError("the charts did not go live");
            return;
        }
        longest = std::max(longest, turns->longest_ms);
        over_50ms += turns->over_50ms;
    }
    state.counters["show_ms"] = show;
    state.counters["longest_turn_ms"] = longest;
    state.counters["turns_over_50ms"] = over_50ms;
}
BENCHMARK(window_start)
    ->ArgNames({"charts", "light"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

} // namespace
} // namespace morvane
