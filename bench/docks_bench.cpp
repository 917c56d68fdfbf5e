// The bottom dock opened and closed by its tab over eight live charts with drawings, in the whole
// window at 1920 x 1080: the charts above it are laid out and painted again at each. The window
// answers input only between turns of its event loop, so the target is that no turn of an opening
// lasts over 100 ms (`open_longest_ms`).
#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/panel_header.h"
#include "app/panel/ui/status_toast.h"
#include "app/shell/ui/docks/edge_docks.h"
#include "base/core/json.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/ui/toolbox/kept_picture_effect.h"
#include "chart/view/ui/native_chart_view.h"
#include "live_window.h"
#include "standin/standin.h"
#include "trading/demo/demo_engine.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

namespace morvane {
namespace {

const QStringList CHARTS{"XAUUSD M1", "EURUSD M5", "GBPUSD M15", "USDJPY H1",
                         "AUDUSD H4", "DJIUSD D1", "BTCUSD M1",  "ETHUSD M30"};
const TradeSessionId SESSION = "demo:1001";

// Lines and levels about the last bars of a chart, in sight.
drawings::ShapeList drawings_near(const CandlePayload& last, EpochSeconds step) {
    const Json style{{"strokeColor", "#d4af37"}, {"lineWidth", 1}, {"opacity", 1.0}};
    drawings::ShapeList shapes;
    for (int i = 0; i < 6; ++i) {
        const double price = last.close * (1.0 + 0.0004 * (i - 3));
        const EpochSeconds from = last.time - step * (40 + 10 * i);
        shapes.append(drawings::make_shape(
            drawings::ShapeKind::Trend,
            drawings::TwoPoints{{from, price}, {last.time - step * 5, last.close}},
            drawings::ShapeStyle(style), {}));
        shapes.append(drawings::make_shape(drawings::ShapeKind::HLine, drawings::AtPrice{price},
                                           drawings::ShapeStyle(style), {}));
    }
    return shapes;
}

// Counts the paints of the charts' headers and of the buttons and fields in them.
class HeaderPaints : public QObject {
public:
    void watch(QWidget& header) {
        header.installEventFilter(this);
        for (QWidget* child : header.findChildren<QWidget*>())
            child->installEventFilter(this);
    }

    std::uint64_t count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct EightChartsAndTrades {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{{}, &clock};
    std::optional<Workstation> workstation;
    // The longest turn of each dock's first opening, which builds and fills it, and the tools
    // panels' pictures painted then.
    double first_open_ms = 0;
    double history_first_open_ms = 0; // Trade History's alone.
    std::uint64_t first_pictures = 0;
    // The most tools panels' pictures painted in one turn of those openings.
    std::uint64_t first_pictures_a_turn = 0;
    // Those painted in one turn of the last `turns`.
    std::uint64_t most_pictures_a_turn = 0;

    Services& app() { return workstation->services(); }

    // An empty string when all went well.
    // With `own_tools`, each chart has a tool of its own picked, so that no two tools panels look
    // alike.
    QString open(int closed_trades, int positions, bool own_tools = false) {
        if (!server.start())
            return "the stand-in did not start";
        const auto plan = store->plans().create_plan("Eight", "GRID4X2").value();
        for (int slot = 0; const QString& chart : CHARTS)
            std::ignore = store->plans().set_plan_chart(plan, slot++, chart.section(' ', 0, 0),
                                                        chart.section(' ', 1));
        if (!store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}}))
            return "the demo account was not stored";
        if (!test::show_window(workstation, clock, scheduler, store, server.base_url(),
                               server.token()))
            return "the window did not sign in";
        if (!test::run_until(scheduler, [&] {
                return test::charts_live(app().panels, static_cast<int>(CHARTS.size()));
            }))
            return "the charts did not go live";
        app().trade_account.select_demo("1001");
        for (int slot = 0; slot < app().panels.count(); ++slot) {
            const LoadableView* view = app().panels.at(slot)->loadable_view();
            const std::optional<CandlePayload> last = view->last_candle();
            if (!last)
                return "a chart has no bars";
            const EpochSeconds step = std::max<EpochSeconds>(
                60, (last->time - view->first_candle_time()) / std::max(1, view->candle_count()));
            app().chart_sync.persistence().owned().persist_owned_drawings(
                slot, CHARTS[slot].section(' ', 0, 0), drawings_near(*last, step));
            app().chart_sync.persistence().apply_drawings_to_panel(slot);
            if (own_tools)
                app().panels.at(slot)->view()->canvas().set_tool_mode(
                    static_cast<ToolMode>(static_cast<int>(ToolMode::HLine) + slot));
        }
        DemoEngine& demo = *app().demo_engine;
        for (int i = 0; i < closed_trades + positions; ++i) {
            // The demo account trades at the live prices of the charts of minutes.
            const QString symbol = i % 2 ? "EURUSD" : "XAUUSD";
            if (!test::run_until(scheduler,
                                 [&] { return demo.quote(SESSION, symbol).has_value(); }))
                return "no quote for " + symbol;
            const auto opened = demo.order_create(SESSION, {.symbol = symbol, .volume = 0.1});
            if (!opened)
                return "a trade did not open: " + opened.error().message;
            if (i < closed_trades && !demo.position_close(SESSION, {.ticket = opened->position}))
                return "a trade did not close";
            clock.advance(1s);
        }
        // The tools panels painted with the tools picked, before the docks.
        if (own_tools)
            turns(20, [] {});
        // Each dock is built and filled at its first opening; the charts are then of a height
        // that their tools panels have not had.
        EdgeDocks& docks = app().window.docks();
        for (const EdgeDock dock : {EdgeDock::LiveTrades, EdgeDock::TradeHistory}) {
            const std::uint64_t painted = drawings::KeptPictureEffect::painted();
            const double longest = turns(60, [&] { docks.show_dock(dock); });
            first_open_ms = std::max(first_open_ms, longest);
            if (dock == EdgeDock::TradeHistory)
                history_first_open_ms = longest;
            first_pictures += drawings::KeptPictureEffect::painted() - painted;
            first_pictures_a_turn = std::max(first_pictures_a_turn, most_pictures_a_turn);
            turns(20, [&] { docks.hide_dock(dock); });
        }
        return {};
    }

    // Runs the window's event loop, `first` in its first turn, for at least `count` turns and
    // 150 ms, the clock moving 10 ms at each; answers the longest turn. A timer of no interval
    // fires once a turn: from one firing to the next is a turn.
    template <class First>
    double turns(int count, First first) {
        QEventLoop loop;
        QTimer beat;
        beat.setInterval(0);
        QElapsedTimer since_beat;
        QElapsedTimer running;
        double longest = 0;
        int done = -1;
        most_pictures_a_turn = 0;
        std::uint64_t painted = drawings::KeptPictureEffect::painted();
        QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
            longest = std::max(longest, since_beat.nsecsElapsed() / 1e6);
            since_beat.start();
            most_pictures_a_turn =
                std::max(most_pictures_a_turn, drawings::KeptPictureEffect::painted() - painted);
            painted = drawings::KeptPictureEffect::painted();
            if (++done == 0)
                first();
            else if (done >= count && running.elapsed() >= 150)
                loop.exit();
            else
                scheduler.advance_a_turn(10ms);
        });
        running.start();
        since_beat.start();
        beat.start();
        loop.exec();
        return longest;
    }
};

// Each iteration opens a dock (0: Live Trades, 1: Trade History, 2: the two by turns), as its tab
// does, and closes it again, each followed by the turns of 150 ms at least; the time is that of
// the openings' turns, most of it the wait. `open_longest_ms` and `close_longest_ms` are the
// longest turns of the openings and the closings, `pictures` the tools panels' pictures painted
// an opening, `header_paints` the paints of the charts' headers and their controls an opening
// and its closing, and `first_open_ms` the longest turn of the docks' first openings, with
// `first_pictures` painted in them, at most `first_pictures_a_turn` in one turn;
// `history_first_open_ms` that of Trade History's. In `dock_open_own_tools` no two tools panels
// look alike.
void open_and_close_docks(benchmark::State& state, bool own_tools) {
    EightChartsAndTrades window;
    if (const QString failed = window.open(200, 3, own_tools); !failed.isEmpty()) {
        state.SkipWithError(failed.toStdString().c_str());
        return;
    }
    EdgeDocks& docks = window.app().window.docks();
    HeaderPaints header_paints;
    for (int slot = 0; slot < window.app().panels.count(); ++slot)
        header_paints.watch(window.app().panels.at(slot)->header());
    double open_longest = 0;
    double close_longest = 0;
    std::uint64_t pictures = 0;
    std::int64_t openings = 0;
    for (auto _ : state) {
        const bool history = state.range(0) == 2 ? openings % 2 != 0 : state.range(0) == 1;
        const EdgeDock dock = history ? EdgeDock::TradeHistory : EdgeDock::LiveTrades;
        const std::uint64_t painted = drawings::KeptPictureEffect::painted();
        open_longest = std::max(open_longest, window.turns(10, [&] { docks.show_dock(dock); }));
        pictures += drawings::KeptPictureEffect::painted() - painted;
        ++openings;
        state.PauseTiming();
        if (!docks.is_shown(dock)) {
            state.SkipWithError("the dock did not open");
            return;
        }
        close_longest = std::max(close_longest, window.turns(10, [&] { docks.hide_dock(dock); }));
        state.ResumeTiming();
    }
    state.counters["open_longest_ms"] = open_longest;
    state.counters["close_longest_ms"] = close_longest;
    state.counters["pictures"] = openings ? double(pictures) / double(openings) : 0;
    state.counters["header_paints"] = openings ? double(header_paints.count) / double(openings) : 0;
    state.counters["first_open_ms"] = window.first_open_ms;
    state.counters["history_first_open_ms"] = window.history_first_open_ms;
    state.counters["first_pictures"] = static_cast<double>(window.first_pictures);
    state.counters["first_pictures_a_turn"] = static_cast<double>(window.first_pictures_a_turn);
    state.counters["positions"] = window.app().live_book.positions().size();
    state.counters["closed_trades"] = window.app().trade_history.rows().size();
}
void dock_open(benchmark::State& state) {
    open_and_close_docks(state, false);
}
BENCHMARK(dock_open)
    ->ArgName("dock")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void dock_open_own_tools(benchmark::State& state) {
    open_and_close_docks(state, true);
}
BENCHMARK(dock_open_own_tools)
    ->ArgName("dock")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The charts resized with a status toast up on each (`toasts` 1) or on none (0), in the dark
// (`theme` 0) or the light theme (1): each iteration opens Live Trades and closes it, the charts
// above it made lower and higher again (`resize` 0), or makes the whole window 1600 x 900 and
// then 1920 x 1080 again (1), each followed by its turns. `longest_ms` is the longest turn of
// them all, `toasts_up` the toasts still up at the end.
void panel_resize_toasts(benchmark::State& state) {
    EightChartsAndTrades window;
    if (const QString failed = window.open(200, 3); !failed.isEmpty()) {
        state.SkipWithError(failed.toStdString().c_str());
        return;
    }
    Services& app = window.app();
    if (state.range(1) == 1) {
        app.theme.set_mode(ThemeMode::Light);
        do
            window.turns(5, [] {});
        while (theme_switch_in_progress());
    }
    const auto toasts_up = [&] {
        return std::ranges::count_if(app.panels.all(), [](ChartPanel* panel) {
            return !panel->toast().message().isEmpty();
        });
    };
    if (state.range(0) == 1) {
        for (int slot = 0; slot < app.panels.count(); ++slot)
            app.panels.at(slot)->toast().show_status_toast(
                QString("The order on %1 could not be sent: the broker's gateway closed the "
                        "connection before it answered, and the order may or may not have reached "
                        "the market. Check Live Trades before sending it again.")
                    .arg(CHARTS[slot]),
                ToastKind::Error, 1h);
        window.turns(20, [] {});
        if (toasts_up() != app.panels.count()) {
            state.SkipWithError("a toast is not up");
            return;
        }
    }
    EdgeDocks& docks = app.window.docks();
    double longest = 0;
    const auto turns = [&](auto first) { longest = std::max(longest, window.turns(10, first)); };
    for (auto _ : state) {
        if (state.range(2) == 0) {
            turns([&] { docks.show_dock(EdgeDock::LiveTrades); });
            turns([&] { docks.hide_dock(EdgeDock::LiveTrades); });
        } else {
            turns([&] { app.window.resize(1600, 900); });
            turns([&] { app.window.resize(1920, 1080); });
        }
    }
    state.counters["longest_ms"] = longest;
    state.counters["toasts_up"] = static_cast<double>(toasts_up());
}
BENCHMARK(panel_resize_toasts)
    ->ArgNames({"toasts", "theme", "resize"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace
} // namespace morvane
