// The opening of each dialog a trader can open, in the whole window with two live charts, under
// each theme: from the click until the dialog has been shown and painted. The store holds what a
// trader's would: a few display plans and replay plans, the active one of eight charts. The
// target: about 60 ms, so that a loaded machine stays under 100 ms.
#include "app/shell/ui/symbols/symbol_list_dialog.h"
#include "app/shell/ui/window_commands.h"
#include "base/core/time_units.h"
#include "base/theming/current_theme.h"
#include "base/theming/ui/apply_theme.h"
#include "data/settings/reply_plan_store.h"
#include "data/storage/database.h"
#include "live_window.h"
#include "standin/standin.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

namespace morvane {
namespace {

struct TwoLiveCharts {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{{}, &clock};
    std::optional<Workstation> workstation;

    bool open() {
        if (!server.start())
            return false;
        const auto plan = store->plans().create_plan("Two", "HC2").value();
        std::ignore = store->plans().set_plan_chart(plan, 0, "EURUSD", "M5");
        std::ignore = store->plans().set_plan_chart(plan, 1, "XAUUSD", "H1");
        const std::optional<std::int64_t> practice = add_replay_plans();
        if (!practice || !test::show_window(workstation, clock, scheduler, store, server.base_url(),
                                            server.token()))
            return false;
        workstation->services().reply_plan.set_active_reply_plan(*practice);
        const OpenPanels& panels = workstation->services().panels;
        return test::run_until(scheduler, [&] { return test::charts_live(panels, 2); });
    }

    // More display plans, and replay plans on them; returns the one of eight charts over three
    // symbols and four timeframes.
    std::optional<std::int64_t> add_replay_plans() {
        ReplyPlanStore replays(store->state());
        std::optional<std::int64_t> eight;
        for (const char* layout : {"HC3", "GRID2X2", "GRID3X2", "GRID4X2"}) {
            const auto display = store->plans().create_plan(layout, layout);
            if (!display)
                return std::nullopt;
            ReplyPlanSetup setup{.name = QString("Practice %1").arg(layout),
                                 .zell_plan_id = *display,
                                 .zell_plan_name = layout,
                                 .zell_layout_code = layout};
            const int count = QString(layout) == "GRID4X2" ? 8 : 4;
            for (int chart = 0; chart < count; ++chart) {
                const char* symbols[] = {"EURUSD", "XAUUSD", "GBPUSD"};
                const char* timeframes[] = {"M5", "M15", "H1", "H4"};
                setup.charts.push_back({symbols[chart % 3], timeframes[chart % 4]});
            }
            setup.chart_count = count;
            const auto saved = replays.save({}, setup, clock.now());
            if (!saved)
                return std::nullopt;
            if (count == 8)
                eight = *saved;
        }
        return eight;
    }

    void use_theme(ThemeMode mode) {
        CurrentTheme& theme = workstation->services().theme;
        if (theme.mode() == mode)
            return;
        theme.set_mode(mode);
        do {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        } while (theme_switch_in_progress());
    }
};

// The benchmarks' argument: 0 for the dark theme, 1 for the light.
ThemeMode theme_of(const benchmark::State& state) {
    return state.range(0) == 0 ? ThemeMode::Dark : ThemeMode::Light;
}

// Notes the first paint of a dialog other than those open when it was made.
class FirstDialogPaint final : public QObject {
public:
    FirstDialogPaint() { qApp->installEventFilter(this); }
    ~FirstDialogPaint() override { qApp->removeEventFilter(this); }

    QPointer<QDialog> painted;
    QObject* ignored = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && watched != ignored) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                painted = dialog;
        }
        return false;
    }
};

// Times `open` (which may run the dialog's own event loop) until the dialog it opens has been
// painted, then closes it unanswered. Returns the milliseconds, or a negative value if no dialog
// was painted within 20 s.
double time_opening(const std::function<void()>& open, QObject* ignored = nullptr) {
    FirstDialogPaint watch;
    watch.ignored = ignored;
    QElapsedTimer clock;
    double opened_ms = -1;
    // Checked at each turn of whichever event loop runs, the dialog's own included.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (watch.painted && opened_ms < 0) {
            opened_ms = clock.nsecsElapsed() / 1e6;
            watch.painted->reject();
        }
    });
    poll.start();
    clock.start();
    open();
    QElapsedTimer limit;
    limit.start();
    while (opened_ms < 0 && limit.elapsed() < 20'000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    poll.stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return opened_ms;
}

TwoLiveCharts* shared_chart() {
    static TwoLiveCharts* chart = [] {
        auto* made = new TwoLiveCharts;
        return made->open() ? made : nullptr;
    }();
    return chart;
}

void run_opening(benchmark::State& state, const std::function<void(TwoLiveCharts&)>& open,
                 const std::function<QObject*(TwoLiveCharts&)>& before = {}) {
    TwoLiveCharts* chart = shared_chart();
    if (!chart) {
        state.SkipWithError("the chart did not go live");
        return;
    }
    chart->use_theme(theme_of(state));
    for (auto _ : state) {
        QObject* outer = before ? before(*chart) : nullptr;
        const double ms = time_opening([&] { open(*chart); }, outer);
        if (ms < 0) {
            state.SkipWithError("no dialog was painted");
            return;
        }
        state.SetIterationTime(ms / 1000);
        if (auto* dialog = qobject_cast<QDialog*>(outer))
            dialog->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void command(benchmark::State& state, Command which) {
    run_opening(state, [which](TwoLiveCharts& chart) {
        chart.workstation->window().commands().action(which)->trigger();
    });
}

#define DIALOG_OPEN(name, which)                                                                   \
    void name(benchmark::State& state) {                                                           \
        command(state, Command::which);                                                            \
    }                                                                                              \
    BENCHMARK(name)                                                                                \
        ->ArgName("light")                                                                         \
        ->DenseRange(0, 1)                                                                         \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseManualTime()                                                                          \
        ->Iterations(10);

DIALOG_OPEN(about_open, About)
DIALOG_OPEN(authentication_open, Authentication)
DIALOG_OPEN(bug_report_open, BugReport)
DIALOG_OPEN(trade_tools_report_open, TradeToolsReport)
DIALOG_OPEN(general_settings_open, GeneralSettings)
DIALOG_OPEN(chart_panel_settings_open, ChartPanelSettings)
DIALOG_OPEN(sessions_settings_open, SessionsSettings)
DIALOG_OPEN(data_server_settings_open, RealServerSettings)
DIALOG_OPEN(replay_plan_manager_open_in_window, ReplyPlanManager)
DIALOG_OPEN(plan_manager_open, PlanManager)
DIALOG_OPEN(symbol_list_open, SymbolList)
DIALOG_OPEN(money_management_open, MoneyManagement)
DIALOG_OPEN(update_open, Update)

// The catalog opens from the symbol list, which is opened first and not timed.
void symbol_catalog_open(benchmark::State& state) {
    QPointer<SymbolListDialog> list;
    run_opening(
        state, [&](TwoLiveCharts&) { Q_EMIT list->catalog_requested(); },
        [&](TwoLiveCharts& chart) -> QObject* {
            chart.workstation->window().commands().action(Command::SymbolList)->trigger();
            QApplication::processEvents();
            list = chart.workstation->window().findChild<SymbolListDialog*>();
            return list;
        });
}
BENCHMARK(symbol_catalog_open)
    ->ArgName("light")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// Another thread writes on the store's connection for 300 ms, as a slow disk can make it, and the
// Symbol List opens meanwhile.
void symbol_list_open_behind_write(benchmark::State& state) {
    TwoLiveCharts* chart = shared_chart();
    if (!chart) {
        state.SkipWithError("the chart did not go live");
        return;
    }
    for (auto _ : state) {
        std::latch holding(1);
        std::jthread writer([&] {
            std::ignore = chart->store->database().write([&](Sql&) {
                holding.count_down();
                std::this_thread::sleep_for(300ms);
            });
        });
        holding.wait();
        const double ms = time_opening([&] {
            chart->workstation->window().commands().action(Command::SymbolList)->trigger();
        });
        writer.join();
        if (ms < 0) {
            state.SkipWithError("no dialog was painted");
            return;
        }
        state.SetIterationTime(ms / 1000);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(symbol_list_open_behind_write)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void price_alerts_open(benchmark::State& state) {
    run_opening(state, [](TwoLiveCharts& chart) {
        Q_EMIT chart.workstation->services().panels.all().front()->alerts_requested();
    });
}
BENCHMARK(price_alerts_open)
    ->ArgName("light")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace
} // namespace morvane
