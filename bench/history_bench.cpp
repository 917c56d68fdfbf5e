#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "base/theming/ui/apply_theme.h"
#include "data/storage/candle_store.h"
#include "support/fake_time.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"
#include "trading/history/broker_history_clock.h"
#include "trading/history/history_table.h"
#include "trading/history/level_traces.h"
#include "trading/history/trade_history.h"
#include "trading/history/ui/trade_history_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <thread>
#include <time.h>

namespace morvane {
namespace {

// The timed steps alone, which a profile can count with `--toggle-collect='*timed_track_steps*'`.
[[gnu::noinline]] void timed_track_steps(benchmark::State& state, LevelTraces& traces,
                                         FakeClock& clock, const MonitorAccountKey& account,
                                         const PositionRow& position) {
    std::vector<PositionRow> moving{position};
    double sl = 1.05;
    for (auto _ : state) {
        clock.advance(500ms);
        moving[0].sl = sl += 0.0001;
        traces.track(account, moving);
    }
}

// An applied poll that moves one stop-loss, with this many traces stored.
void level_traces_track(benchmark::State& state) {
    const QTemporaryDir folder;
    FakeClock clock;
    const SecretProtector secrets(SecretKey::generate());
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    LevelTraces traces(store->state(), clock, [](EpochMillis t) { return QString::number(t); });
    const MonitorAccountKey account = "trade-account:morvane:demo:1";
    std::vector<PositionRow> positions;
    for (Ticket ticket = 1; ticket <= state.range(0); ++ticket) {
        positions.push_back({.ticket = ticket, .symbol = "EURUSD", .sl = 1.05, .tp = 1.2});
        positions.back().time_msc = clock.now_ms();
    }
    traces.track(account, positions);
    timed_track_steps(state, traces, clock, account, positions.back());
}
BENCHMARK(level_traces_track)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The first applied poll after a start, which finds this many traces stored, each with a few
// moves of both levels, and comes this many milliseconds after the start.
void level_traces_first_track(benchmark::State& state) {
    const QTemporaryDir folder;
    FakeClock clock;
    const SecretProtector secrets(SecretKey::generate());
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    const auto time_text = [](EpochMillis t) { return QString::number(t); };
    const MonitorAccountKey account = "trade-account:morvane:demo:1";
    std::vector<PositionRow> positions;
    for (Ticket ticket = 1; ticket <= state.range(0); ++ticket) {
        positions.push_back({.ticket = ticket, .symbol = "EURUSD", .sl = 1.05, .tp = 1.2});
        positions.back().time_msc = clock.now_ms();
    }
    {
        LevelTraces traces(store->state(), clock, time_text);
        for (int move = 0; move < 6; ++move) {
            clock.advance(500ms);
            for (PositionRow& position : positions) {
                position.sl += 0.0001;
                position.tp -= 0.0001;
            }
            traces.track(account, positions);
        }
        traces.flush();
    }
    std::vector<PositionRow> moving{positions.back()};
    for (auto _ : state) {
        state.PauseTiming();
        auto traces = std::make_unique<LevelTraces>(store->state(), clock, time_text);
        std::this_thread::sleep_for(Millis(state.range(1)));
        clock.advance(500ms);
        moving[0].sl += 0.0001;
        state.ResumeTiming();
        traces->track(account, moving);
        state.PauseTiming();
        traces.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(level_traces_first_track)
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({2000, 1000})
    ->Args({20000, 1000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The visible history window rebuilt, with this many closed trades on the demo account.
struct HistoryDesk {
    HistoryDesk()
        : store(CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value()),
          demo(std::make_shared<DemoEngine>(store->db_path(), clock)),
          selection({.state = store->state(),
                     .demo_accounts = store->demo_accounts(),
                     .linked_accounts = store->linked_accounts(),
                     .demo_engine = demo,
                     .gateway = gateway,
                     .status = status,
                     .clock = clock,
                     .gates = RELEASE_GATES}),
          traces(store->state(), clock, [](EpochMillis t) { return QString::number(t); }),
          history({.selection = selection,
                   .state = store->state(),
                   .demo = demo,
                   .client = TradeClient(demo, TradeTransport(gateway), clock),
                   .symbol_maps = maps,
                   .traces = traces,
                   .workers = workers,
                   .clock = clock,
                   .scheduler = scheduler}),
          view(history, selection, scheduler, ThemeMode::Dark) {
        store->symbols().seed_default_symbols().value();
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}}).value();
        view.resize(1400, 600);
    }

    void quote(double price) {
        const EpochSeconds minute = clock.now() / 60 * 60;
        for (int i = 0; i < 2; ++i)
            demo->push_live_bar(
                ":EURUSD", "M1",
                {.time = minute, .open = price, .high = price, .low = price, .close = price});
    }

    // Lets a refresh's answer arrive, whichever thread gives it.
    void settle() {
        scheduler.advance(100ms);
        while (history.in_flight())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        scheduler.advance(100ms);
    }

    // Lets a redraw that writes its rows over several turns finish them.
    void finish_writing() {
        while (view.writing_in_turns())
            QCoreApplication::processEvents();
    }

    // With `unique_texts`, each trade has prices, a volume and so a profit of its own, as a
    // day's trades over several symbols have: most of its cells' texts are new to the fit.
    void close_trades(int count, bool unique_texts = false) {
        const TradeSessionId session = make_demo_session("1001");
        for (int i = 0; i < count; ++i) {
            const double entry = unique_texts ? 1.1 + 0.00001 * i : 1.1;
            quote(entry);
            OrderRequest order{.symbol = "EURUSD",
                               .kind = OrderKind::Buy,
                               .volume = unique_texts ? 0.2 + 0.01 * (i % 37) : 0.2};
            const Ticket ticket = demo->order_create(session, order).value().position;
            quote(unique_texts ? entry + 0.00003 * (i % 101 - 50) : 1.1 + 0.0001 * (i % 40 - 20));
            if (i % 3 == 0)
                demo->position_close(session, {.ticket = ticket, .volume = 0.1}).value();
            demo->position_close(session, {.ticket = ticket}).value();
            clock.advance(10s);
        }
    }

    QTemporaryDir folder;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SecretProtector secrets{SecretKey::generate()};
    std::shared_ptr<CandleStore> store;
    std::shared_ptr<DemoEngine> demo;
    std::shared_ptr<BrokerGateway> gateway = make_detached_gateway();
    StatusMessages status{clock};
    Workers workers;
    AccountSymbolMaps maps{store->symbol_mappings()};
    AccountSelection selection;
    LevelTraces traces;
    TradeHistory history;
    TradeHistoryView view;
};

void history_redraw(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    // The table keeps the rows that did not change; the time zone alternates so that every redraw
    // writes the whole window again, as after a sort, a new theme or a new zone.
    bool utc = false;
    desk.view.set_time_zone([&utc] { return utc ? QString("utc") : QString("Asia/Tokyo"); });
    for (auto _ : state) {
        utc = !utc;
        desk.view.refresh_window(false);
        desk.finish_writing();
    }
}
BENCHMARK(history_redraw)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// A redraw that finds the same rows, as at the start and end of each refresh: nothing is written.
void history_redraw_unchanged(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    for (auto _ : state)
        desk.view.refresh_window(false);
}
BENCHMARK(history_redraw_unchanged)->Arg(2000)->Unit(benchmark::kMillisecond);

// A click on the Open Time header, which turns the order of all the rows over: every row shows
// another trade, and partial closes land on the rows of trades.
void history_resort(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    RowOutlineTableWidget& table = desk.view.table();
    const int partials = trade_history_column_index(trade_history_columns(false), "partial_count");
    // A few trades show their partial closes.
    for (int row = 0; row < 40; ++row) {
        const QVariantMap tag = table.item(row, 0)->data(Qt::UserRole).toMap();
        if (tag.value("row_kind") == "trade" && tag.value("partial_count").toInt() > 0)
            Q_EMIT table.cellClicked(row, partials);
    }
    const int open_time = trade_history_column_index(trade_history_columns(false), "open_time");
    for (auto _ : state) {
        Q_EMIT table.horizontalHeader()->sectionClicked(open_time);
        desk.scheduler.advance(TradeHistoryView::REDRAW_DELAY);
        desk.finish_writing();
    }
}
BENCHMARK(history_resort)->Arg(2000)->Unit(benchmark::kMillisecond);

// A poll that brings one more closed trade to a shown Trade History: it lands on top, above every
// row shown. What is timed is the redraw; the poll's loading waits as if the user were busy on a
// chart.
void history_one_new_trade(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    bool busy = false;
    desk.view.set_chart_interaction([&busy] { return busy; });
    for (auto _ : state) {
        state.PauseTiming();
        busy = true;
        const std::size_t before = desk.history.rows().size();
        desk.close_trades(1);
        desk.history.refresh();
        desk.settle();
        busy = false;
        if (desk.history.rows().size() != before + 1) {
            state.SkipWithError("the new trade did not load");
            return;
        }
        state.ResumeTiming();
        desk.view.refresh_window(false);
    }
}
BENCHMARK(history_one_new_trade)->Arg(2000)->Unit(benchmark::kMillisecond);

// A reconnect's refresh into an emptied table: every one of the rows is new to it, and the
// columns are fitted to them all. The rows load while the window is hidden; what is timed is its
// showing, which writes them.
void history_full_rebuild(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        desk.history.reset();
        desk.view.refresh_window(false);
        const int emptied = desk.view.table().rowCount();
        desk.view.hide();
        desk.history.refresh();
        desk.settle();
        if (emptied != 0 || desk.history.rows().size() != std::size_t(state.range(0))) {
            state.SkipWithError("the table was not emptied and loaded again");
            return;
        }
        state.ResumeTiming();
        desk.view.show();
        desk.finish_writing();
    }
}
BENCHMARK(history_full_rebuild)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same reconnect, with the turns of the event loop that follow it while the window is still
// hidden: each writes a share of the rows. What is timed is the showing after them, and the
// longest of those turns is counted beside it.
void history_show_after_hidden_turns(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    double longest_turn = 0;
    double turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desk.history.reset();
        desk.view.refresh_window(false);
        desk.view.hide();
        desk.history.refresh();
        desk.settle();
        desk.scheduler.advance(TradeHistoryView::REDRAW_DELAY);
        while (desk.view.writing_in_turns()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest_turn = std::max(longest_turn, double(turn.nsecsElapsed()) / 1e6);
            ++turns;
        }
        if (desk.view.table().rowCount() != state.range(0)) {
            state.SkipWithError("the hidden table did not follow the trades");
            return;
        }
        state.ResumeTiming();
        desk.view.show();
    }
    state.counters["longest_turn_ms"] = longest_turn;
    state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
}
BENCHMARK(history_show_after_hidden_turns)->Arg(2000)->Unit(benchmark::kMillisecond);

// The theme switched while the window is hidden, under the application's sheet, after the same
// reconnect: the turns that follow write the rows in the new colours, and what is timed is the
// showing after them, which fits the columns.
void history_show_after_theme_switch(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        HistoryDesk desk;
        desk.close_trades(static_cast<int>(state.range(0)));
        desk.selection.select_demo("1001");
        desk.view.show();
        desk.history.set_preset("7d", true, false);
        desk.settle();
        if (desk.history.rows().size() != std::size_t(state.range(0))) {
            state.SkipWithError("the closed trades did not load");
            return;
        }
        bool light = false;
        for (auto _ : state) {
            state.PauseTiming();
            desk.history.reset();
            desk.view.refresh_window(false);
            desk.view.hide();
            light = !light;
            const ThemeMode mode = light ? ThemeMode::Light : ThemeMode::Dark;
            apply_theme(*qApp, mode, [&] { desk.view.apply_theme(mode); });
            desk.history.refresh();
            desk.settle();
            desk.scheduler.advance(TradeHistoryView::REDRAW_DELAY);
            while (desk.view.writing_in_turns())
                QCoreApplication::processEvents();
            if (desk.view.table().rowCount() != state.range(0)) {
                state.SkipWithError("the hidden table did not follow the trades");
                return;
            }
            state.ResumeTiming();
            desk.view.show();
        }
        apply_theme(*qApp, ThemeMode::Dark, [&] { desk.view.apply_theme(ThemeMode::Dark); });
    }
    qApp->setStyleSheet({});
}
BENCHMARK(history_show_after_theme_switch)->Arg(2000)->Unit(benchmark::kMillisecond);

// The GUI thread's own time, which the other loads of a shared machine change less than the
// turn's time on the wall.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A Trade History that has never measured its texts, as after a start, shown over a list of this
// many closed trades that arrived while it was hidden and was not yet written: with an argument
// of 0 the list is in before the show, with 1 it arrives while the window is shown. What is timed
// is the show and the turns that follow until the table holds every trade; `longest_turn_ms` is
// the longest of them, the show's own turn included, and `longest_turn_cpu_ms` the GUI thread's
// own time in the longest.
void first_show(benchmark::State& state, bool unique_texts) {
    double longest_turn = 0;
    double longest_turn_cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<HistoryDesk>();
        desk->close_trades(static_cast<int>(state.range(0)), unique_texts);
        desk->selection.select_demo("1001");
        desk->history.set_preset("7d", false, false);
        const bool arrives_shown = state.range(1) == 1;
        if (!arrives_shown) {
            desk->history.refresh();
            desk->settle();
        }
        state.ResumeTiming();
        const auto turn = [&](const auto& run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu = thread_cpu_ms();
            run();
            longest_turn = std::max(longest_turn, double(timer.nsecsElapsed()) / 1e6);
            longest_turn_cpu = std::max(longest_turn_cpu, thread_cpu_ms() - cpu);
        };
        turn([&] { desk->view.show(); });
        if (arrives_shown) {
            desk->history.refresh();
            while (desk->history.in_flight())
                turn([&] { QCoreApplication::processEvents(); });
        }
        for (int step = 0; step < 400; ++step) {
            turn([&] { desk->scheduler.run_due(); });
            turn([&] { QCoreApplication::processEvents(); });
            if (step > 20 && desk->view.table().rowCount() == state.range(0) &&
                !desk->view.writing_in_turns())
                break;
            desk->clock.advance(5ms);
        }
        if (desk->view.table().rowCount() != state.range(0)) {
            state.SkipWithError("the table did not show the trades");
            return;
        }
        state.PauseTiming();
        desk.reset();
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest_turn;
    state.counters["longest_turn_cpu_ms"] = longest_turn_cpu;
}

void history_first_show(benchmark::State& state) {
    first_show(state, false);
}
BENCHMARK(history_first_show)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The same over trades whose prices, volumes and profits are each their own, so that nearly every
// text is shaped for the first time, as it is over a real account's day.
void history_first_show_unique_texts(benchmark::State& state) {
    first_show(state, true);
}
BENCHMARK(history_first_show_unique_texts)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A Trade History built ahead and never shown, as after a start, that has never measured its
// texts, over this many closed trades of texts each their own that arrive while it is hidden.
// What is timed is the turns of the event loop from the refresh, its answer's included, till the
// table holds every trade; `longest_turn_ms` is the longest of them, `longest_turn_cpu_ms` the GUI
// thread's own time in the longest, `writing_turns` the turns of the event loop that began with
// rows still to write, and `show_ms` the longest show that follows them.
void history_hidden_first_write(benchmark::State& state) {
    double longest_turn = 0;
    double longest_turn_cpu = 0;
    double longest_show = 0;
    double writing_turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<HistoryDesk>();
        desk->close_trades(static_cast<int>(state.range(0)), true);
        desk->selection.select_demo("1001");
        desk->history.set_preset("7d", false, false);
        desk->view.ensurePolished();
        desk->history.refresh();
        state.ResumeTiming();
        const auto turn = [&](const auto& run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu = thread_cpu_ms();
            run();
            longest_turn = std::max(longest_turn, double(timer.nsecsElapsed()) / 1e6);
            longest_turn_cpu = std::max(longest_turn_cpu, thread_cpu_ms() - cpu);
        };
        const auto loop_turn = [&] {
            writing_turns += desk->view.writing_in_turns() ? 1 : 0;
            turn([&] { QCoreApplication::processEvents(); });
        };
        while (desk->history.in_flight())
            loop_turn();
        for (int step = 0; step < 2000; ++step) {
            turn([&] { desk->scheduler.run_due(); });
            loop_turn();
            if (step > 20 && desk->view.table().rowCount() == state.range(0) &&
                !desk->view.writing_in_turns())
                break;
            desk->clock.advance(5ms);
        }
        if (desk->view.isVisible() || desk->view.table().rowCount() != state.range(0)) {
            state.SkipWithError("the hidden table did not follow the trades");
            return;
        }
        state.PauseTiming();
        QElapsedTimer show;
        show.start();
        desk->view.show();
        longest_show = std::max(longest_show, double(show.nsecsElapsed()) / 1e6);
        desk.reset();
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest_turn;
    state.counters["longest_turn_cpu_ms"] = longest_turn_cpu;
    state.counters["show_ms"] = longest_show;
    state.counters["writing_turns"] =
        benchmark::Counter(writing_turns, benchmark::Counter::kAvgIterations);
}
BENCHMARK(history_hidden_first_write)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The theme switched back and forth: every row is written again in the other colours.
void history_theme(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    bool light = false;
    for (auto _ : state) {
        light = !light;
        desk.view.apply_theme(light ? ThemeMode::Light : ThemeMode::Dark);
        desk.view.refresh_window(false);
        desk.finish_writing();
    }
}
BENCHMARK(history_theme)->Arg(2000)->Unit(benchmark::kMillisecond);

// A poll's new closed trade that reaches the table with a new theme, in one redraw.
void history_new_trade_and_theme(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    bool busy = false;
    bool light = false;
    desk.view.set_chart_interaction([&busy] { return busy; });
    for (auto _ : state) {
        state.PauseTiming();
        busy = true;
        desk.close_trades(1);
        desk.history.refresh();
        desk.settle();
        busy = false;
        state.ResumeTiming();
        light = !light;
        desk.view.apply_theme(light ? ThemeMode::Light : ThemeMode::Dark);
        desk.view.refresh_window(false);
        desk.finish_writing();
    }
}
BENCHMARK(history_new_trade_and_theme)->Arg(2000)->Iterations(30)->Unit(benchmark::kMillisecond);

// The rows in sight painted under the application's style sheet, as after a scroll.
void history_paint(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        HistoryDesk desk;
        desk.close_trades(static_cast<int>(state.range(0)));
        desk.selection.select_demo("1001");
        desk.view.show();
        desk.history.set_preset("7d", true, false);
        desk.settle();
        if (desk.history.rows().size() != std::size_t(state.range(0))) {
            state.SkipWithError("the closed trades did not load");
            return;
        }
        QWidget& viewport = *desk.view.table().viewport();
        for (auto _ : state)
            benchmark::DoNotOptimize(viewport.grab());
    }
    qApp->setStyleSheet({});
}
BENCHMARK(history_paint)->Arg(2000)->Unit(benchmark::kMillisecond);

// A hidden Trade History whose account closed one more trade meanwhile, shown again.
void history_show(benchmark::State& state) {
    HistoryDesk desk;
    desk.close_trades(static_cast<int>(state.range(0)));
    desk.selection.select_demo("1001");
    desk.view.show();
    desk.history.set_preset("7d", true, false);
    desk.settle();
    desk.finish_writing();
    if (desk.history.rows().size() != std::size_t(state.range(0))) {
        state.SkipWithError("the closed trades did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        desk.view.hide();
        desk.close_trades(1);
        desk.history.refresh();
        desk.settle();
        state.ResumeTiming();
        desk.view.show();
    }
}
BENCHMARK(history_show)->Arg(1000)->Unit(benchmark::kMillisecond);

// A broker account's closed trades given the broker's clock once they have arrived.
void history_broker_times(benchmark::State& state) {
    FakeClock clock;
    BrokerTime time(clock);
    const MonitorAccountKey key = "trade-account:broker:demo-broker:5001";
    time.set_scope({.broker_selected = true, .selected_account_key = key, .monitor_key = key});
    time.remember(Json{{"broker_utc_offset_sec", 7200}}, key);
    BrokerHistoryClock broker_clock(time);
    std::vector<HistoryRow> loaded;
    for (int i = 0; i < state.range(0); ++i) {
        HistoryRow row;
        row.trade.position = 1000 + i;
        row.trade.open_time_msc = 1'768'392'000'000 + i * 60'000;
        row.trade.close_time_msc = row.trade.open_time_msc + 30'000;
        loaded.push_back(row);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<HistoryRow> rows = loaded;
        state.ResumeTiming();
        broker_clock.enrich(rows, key);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(history_broker_times)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
