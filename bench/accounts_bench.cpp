#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "base/theming/ui/apply_theme.h"
#include "data/storage/candle_store.h"
#include "held_write.h"
#include "support/fake_time.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"
#include "trading/orders/pending/pending_order_book.h"
#include "trading/orders/ui/pending_orders_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>

namespace morvane {
namespace {

// A demo account selected and shown, whose polls the benchmark applies itself.
struct LiveDesk {
    LiveDesk()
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
          monitor({.selection = selection,
                   .book = book,
                   .client = TradeClient(demo, TradeTransport(gateway), clock),
                   .symbol_maps = maps,
                   .linked_accounts = store->linked_accounts(),
                   .workers = workers,
                   .clock = clock,
                   .scheduler = scheduler}),
          view(book, selection, ThemeMode::Dark) {
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}}).value();
        monitor.set_poll_runner([](auto, bool, auto) { return true; });
        selection.select_demo("1001");
        QObject::connect(&book, &LiveBook::changed, &view,
                         &LiveTradesView::refresh_live_trades_window);
        QObject::connect(&book, &LiveBook::quotes_changed, &view,
                         &LiveTradesView::refresh_live_trades_quote_pl_cells);
        view.resize(1400, 600);
        view.show();
    }

    // The turns after the first redraw, in which the rows beyond the first few hundred are
    // written and those beyond the first few dozen get their cells.
    void fill() {
        for (int turn = 0; turn < 1000 && view.writing_in_turns(); ++turn)
            QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

    std::vector<PositionRow> rows(int count, double profit) const {
        std::vector<PositionRow> list;
        for (int i = 0; i < count; ++i) {
            PositionRow row;
            row.ticket = 1000 + i;
            row.symbol = i % 2 ? "EURUSD" : "XAUUSD";
            row.volume = 0.1;
            row.price_open = i % 2 ? 1.1 : 2640.5;
            row.profit = profit + i;
            row.time_msc = 1'768'392'000'000 + i * 1000;
            list.push_back(row);
        }
        return list;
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
    LiveBook book;
    LiveTradesMonitor monitor;
    LiveTradesView view;
};

// A demo account picked in the Accounts dock, one of two in turn, while another connection is
// 10 ms into its own write to the store, as the chart cache's and the day files' are in their
// turns. What is timed is the window's wait.
void account_choice_store_busy(benchmark::State& state) {
    LiveDesk desk;
    desk.store->demo_accounts()
        .replace_demo_accounts_cache({Json{{"account_no", "1001"}}, Json{{"account_no", "1002"}}})
        .value();
    const auto other = Database::open(desk.store->db_path()).value();
    int choice = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, *other, 10ms);
        state.ResumeTiming();
        desk.selection.select_demo(++choice % 2 ? "1002" : "1001");
        state.PauseTiming();
        held.reset();
        state.ResumeTiming();
    }
    desk.store->state().wait_for_queued();
}
BENCHMARK(account_choice_store_busy)->Iterations(30)->Unit(benchmark::kMicrosecond);

// One applied poll whose profits all moved, redrawn in the table. The counter is the longest poll.
void live_refresh(benchmark::State& state) {
    LiveDesk desk;
    const int count = static_cast<int>(state.range(0));
    desk.monitor.apply_live_trades_snapshot({.account_key = desk.selection.monitor_account_key(),
                                             .ok = true,
                                             .positions = desk.rows(count, 0)});
    desk.fill();
    double profit = 0;
    double longest = 0;
    for (auto _ : state) {
        profit += 0.01;
        QElapsedTimer spent;
        spent.start();
        desk.monitor.apply_live_trades_snapshot(
            {.account_key = desk.selection.monitor_account_key(),
             .ok = true,
             .positions = desk.rows(count, profit)});
        longest = std::max(longest, static_cast<double>(spent.nsecsElapsed()) / 1e6);
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(live_refresh)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// Only the quotes moved: the profit cells and the summary.
void live_quote_pl(benchmark::State& state) {
    LiveDesk desk;
    const int count = static_cast<int>(state.range(0));
    desk.monitor.apply_live_trades_snapshot({.account_key = desk.selection.monitor_account_key(),
                                             .ok = true,
                                             .positions = desk.rows(count, 0)});
    desk.fill();
    const MonitorAccountKey key = desk.selection.monitor_account_key();
    double profit = 0;
    for (auto _ : state) {
        profit += 0.01;
        desk.monitor.apply_broker_gateway_quote_pl_update(key, desk.rows(count, profit),
                                                          std::nullopt);
    }
}
BENCHMARK(live_quote_pl)->Arg(200)->Unit(benchmark::kMillisecond);

// A poll of a styled window in which one position's profit moved and kept its sign: one row of
// the table changes.
void live_one_moved(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        const int count = static_cast<int>(state.range(0));
        std::vector<PositionRow> rows = desk.rows(count, 1);
        desk.monitor.apply_live_trades_snapshot(
            {.account_key = desk.selection.monitor_account_key(), .ok = true, .positions = rows});
        desk.fill();
        const double profit = rows[3].profit;
        for (auto _ : state) {
            rows[3].profit = rows[3].profit == profit ? profit + 0.5 : profit;
            desk.monitor.apply_live_trades_snapshot(
                {.account_key = desk.selection.monitor_account_key(),
                 .ok = true,
                 .positions = rows});
        }
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_one_moved)->Arg(50)->Unit(benchmark::kMillisecond);

// The positions come back after the book was emptied, as after a dropped stream: every row and
// its cells are made anew. The counter is the longest redraw.
void live_rows_return(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    LiveDesk desk;
    const int count = static_cast<int>(state.range(0));
    // The longest of the redraws.
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desk.book.set_positions({});
        desk.view.refresh_live_trades_window();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<PositionRow> rows = desk.rows(count, 1);
        state.ResumeTiming();
        QElapsedTimer spent;
        spent.start();
        desk.book.set_positions(std::move(rows));
        desk.view.refresh_live_trades_window();
        longest = std::max(longest, static_cast<double>(spent.nsecsElapsed()) / 1e6);
    }
    state.counters["longest_ms"] = longest;
    qApp->setStyleSheet({});
}
BENCHMARK(live_rows_return)->Arg(12)->Arg(300)->Unit(benchmark::kMillisecond);

// A shown book of a few hundred positions that the broker's next poll holds none of, or only a
// few, as when its gateway comes back with the book emptied: every other row goes at once, with
// its cell widgets. The second argument is the positions kept, spread through the book.
void live_rows_gone(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        const int count = static_cast<int>(state.range(0));
        const int kept = static_cast<int>(state.range(1));
        // The longest of the turns after, in which the cells that the table gave up are deleted.
        double deleted_ms = 0;
        for (auto _ : state) {
            state.PauseTiming();
            std::vector<PositionRow> rows = desk.rows(count, 1);
            desk.book.set_positions(rows);
            desk.view.refresh_live_trades_window();
            desk.fill();
            if (desk.view.table().rowCount() != count)
                state.SkipWithError("the book was not shown");
            std::vector<PositionRow> left;
            for (int i = 0; i < kept; ++i)
                left.push_back(rows[static_cast<std::size_t>((i + 1) * count / (kept + 1))]);
            state.ResumeTiming();
            desk.book.set_positions(std::move(left));
            desk.view.refresh_live_trades_window();
            state.PauseTiming();
            QElapsedTimer spent;
            spent.start();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            deleted_ms = std::max(deleted_ms, static_cast<double>(spent.nsecsElapsed()) / 1e6);
            state.ResumeTiming();
        }
        state.counters["deleted_ms"] = deleted_ms;
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_rows_gone)
    ->Args({300, 0})
    ->Args({300, 3})
    ->Args({800, 0})
    ->Unit(benchmark::kMillisecond);

// Counts the widgets that a style change reached.
class StyleChanges : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
    int count = 0;
};

// As `live_rows_return`, with the theme switched while the book was empty, as when the trader
// switches it while the gateway is away: the cells kept from the rows taken out were hidden when
// the theme changed. The counters are the widgets that each redraw restyled, the rows left
// without their cells for the turns that follow, the longest of those turns, and the longest turn
// of all, the redraw's included.
void live_rows_return_restyled(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        const int count = static_cast<int>(state.range(0));
        desk.book.set_positions(desk.rows(count, 1));
        desk.fill();
        StyleChanges changes;
        bool light = false;
        double restyled = 0;
        double owed = 0;
        double longest_next = 0;
        double longest = 0;
        for (auto _ : state) {
            state.PauseTiming();
            desk.book.set_positions({});
            desk.view.refresh_live_trades_window();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            light = !light;
            const ThemeMode mode = light ? ThemeMode::Light : ThemeMode::Dark;
            apply_theme(*qApp, mode, [&] { desk.view.apply_theme(mode); });
            std::vector<PositionRow> rows = desk.rows(count, 1);
            qApp->installEventFilter(&changes);
            changes.count = 0;
            state.ResumeTiming();
            QElapsedTimer redraw;
            redraw.start();
            desk.book.set_positions(std::move(rows));
            desk.view.refresh_live_trades_window();
            state.PauseTiming();
            longest = std::max(longest, static_cast<double>(redraw.nsecsElapsed()) / 1e6);
            qApp->removeEventFilter(&changes);
            restyled += changes.count;
            const QTableWidget& table = desk.view.table();
            for (int row = 0; row < table.rowCount(); ++row)
                owed += !table.cellWidget(row, LiveTradesView::PL_COLUMN) ||
                        !table.cellWidget(row, LiveTradesView::ACTION_COLUMN);
            for (int turn = 0; turn < 100; ++turn) {
                QElapsedTimer spent;
                spent.start();
                QCoreApplication::sendPostedEvents();
                longest_next =
                    std::max(longest_next, static_cast<double>(spent.nsecsElapsed()) / 1e6);
            }
            state.ResumeTiming();
        }
        state.counters["next_turn_ms"] = longest_next;
        state.counters["longest_ms"] = std::max(longest, longest_next);
        state.counters["restyled"] =
            benchmark::Counter(restyled, benchmark::Counter::kAvgIterations);
        state.counters["rows_owed"] = benchmark::Counter(owed, benchmark::Counter::kAvgIterations);
        apply_theme(*qApp, ThemeMode::Dark, [&] { desk.view.apply_theme(ThemeMode::Dark); });
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_rows_return_restyled)->Arg(300)->Unit(benchmark::kMillisecond);

// A gateway's bursts as Live Trades sees them over a reconnect: the book falls to a few positions
// and comes back with some hundreds, their prices moving at every other turn, and every other
// time with the theme switched while the book was small. What is timed is each turn, from the
// burst's arrival until the table is written through; the counters are the longest turn and the
// turns that a return took.
void live_burst_turns(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        // A poll's book is redrawn in the turn after, as the window's is.
        const auto set_book = [&](std::vector<PositionRow> rows) {
            desk.book.set_positions(std::move(rows));
            desk.view.refresh_live_trades_window_soon();
        };
        const int count = static_cast<int>(state.range(0));
        int step = 0;
        const auto book_rows = [&](int rows) {
            std::vector<PositionRow> list = desk.rows(rows, 0);
            for (std::size_t i = 0; i < list.size(); ++i)
                list[i].profit = std::sin(0.37 * static_cast<double>(i) + 0.5 * step) * 40;
            return list;
        };
        // A turn of the event loop: the table's own delayed layout and the paints run in it too.
        const auto turn = [] {
            QElapsedTimer spent;
            spent.start();
            QCoreApplication::processEvents();
            return static_cast<double>(spent.nsecsElapsed()) / 1e6;
        };
        bool light = false;
        double longest = 0;
        double turns = 0;
        int burst = 0;
        for (auto _ : state) {
            state.PauseTiming();
            set_book(book_rows(6));
            for (int i = 0; i < 1000 && (i < 3 || desk.view.writing_in_turns()); ++i)
                turn();
            if (++burst % 2 == 0) {
                light = !light;
                const ThemeMode mode = light ? ThemeMode::Light : ThemeMode::Dark;
                apply_theme(*qApp, mode, [&] { desk.view.apply_theme(mode); });
                for (int i = 0; i < 1000 && (i < 3 || desk.view.writing_in_turns()); ++i)
                    turn();
            }
            state.ResumeTiming();
            set_book(book_rows(count));
            int at = 0;
            for (; at < 1000 && (at < 6 || desk.view.writing_in_turns()); ++at) {
                if (at % 2 == 1) {
                    ++step;
                    set_book(book_rows(count));
                }
                longest = std::max(longest, turn());
            }
            turns += at;
        }
        state.counters["longest_ms"] = longest;
        state.counters["turns"] = benchmark::Counter(turns, benchmark::Counter::kAvgIterations);
        apply_theme(*qApp, ThemeMode::Dark, [&] { desk.view.apply_theme(ThemeMode::Dark); });
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_burst_turns)->Arg(300)->Arg(800)->Iterations(8)->Unit(benchmark::kMillisecond);

// A poll of a styled window on a book whose prices all moved since the last: every
// profit changes, and those near nothing change their sign and colour. The counter is the longest
// poll.
void live_prices_move(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        const int count = static_cast<int>(state.range(0));
        std::vector<PositionRow> rows = desk.rows(count, 0);
        const auto move = [&rows](int step) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i].profit = std::sin(0.37 * static_cast<double>(i) + 0.5 * step) * 40;
        };
        move(0);
        desk.monitor.apply_live_trades_snapshot(
            {.account_key = desk.selection.monitor_account_key(), .ok = true, .positions = rows});
        desk.fill();
        int step = 0;
        // The longest of the polls.
        double longest = 0;
        for (auto _ : state) {
            move(++step);
            QElapsedTimer spent;
            spent.start();
            desk.monitor.apply_live_trades_snapshot(
                {.account_key = desk.selection.monitor_account_key(),
                 .ok = true,
                 .positions = rows});
            longest = std::max(longest, static_cast<double>(spent.nsecsElapsed()) / 1e6);
        }
        state.counters["longest_ms"] = longest;
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_prices_move)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

// A poll of a styled window on a few hundred positions that brings nothing new.
void live_nothing_changed(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        const std::vector<PositionRow> rows = desk.rows(static_cast<int>(state.range(0)), -20);
        desk.monitor.apply_live_trades_snapshot(
            {.account_key = desk.selection.monitor_account_key(), .ok = true, .positions = rows});
        desk.fill();
        for (auto _ : state)
            desk.monitor.apply_live_trades_snapshot(
                {.account_key = desk.selection.monitor_account_key(),
                 .ok = true,
                 .positions = rows});
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_nothing_changed)->Arg(300)->Unit(benchmark::kMillisecond);

// A styled window shown again after being hidden while the book moved on: a score of positions
// opened and as many closed, and with the second argument the theme switched meanwhile too. What
// is timed is the showing, which writes what changed and fits the columns. The counters are the
// widgets that the showing restyled, the longest of the turns that follow it, and the longest turn
// of all, the showing's included.
void live_show_after_hidden(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    {
        LiveDesk desk;
        const int count = static_cast<int>(state.range(0));
        const bool switch_theme = state.range(1) != 0;
        constexpr int TURNOVER = 20;
        int opened = 0;
        // The newest `count` of the positions opened so far.
        const auto book_rows = [&] {
            std::vector<PositionRow> rows = desk.rows(count + opened, 1);
            rows.erase(rows.begin(), rows.begin() + opened);
            return rows;
        };
        desk.book.set_positions(book_rows());
        desk.fill();
        StyleChanges changes;
        bool light = false;
        double restyled = 0;
        double longest_next = 0;
        double longest = 0;
        for (auto _ : state) {
            state.PauseTiming();
            desk.view.hide();
            opened += TURNOVER;
            desk.book.set_positions(book_rows());
            if (switch_theme) {
                light = !light;
                const ThemeMode mode = light ? ThemeMode::Light : ThemeMode::Dark;
                apply_theme(*qApp, mode, [&] { desk.view.apply_theme(mode); });
            }
            qApp->installEventFilter(&changes);
            changes.count = 0;
            QElapsedTimer shown;
            state.ResumeTiming();
            shown.start();
            desk.view.show();
            const double show_ms = static_cast<double>(shown.nsecsElapsed()) / 1e6;
            state.PauseTiming();
            longest = std::max(longest, show_ms);
            qApp->removeEventFilter(&changes);
            restyled += changes.count;
            // Turns of the event loop, the table's delayed layout and the paints in them.
            for (int turn = 0; turn < 100; ++turn) {
                QElapsedTimer spent;
                spent.start();
                QCoreApplication::processEvents();
                longest_next =
                    std::max(longest_next, static_cast<double>(spent.nsecsElapsed()) / 1e6);
            }
            state.ResumeTiming();
        }
        state.counters["next_turn_ms"] = longest_next;
        state.counters["longest_ms"] = std::max(longest, longest_next);
        state.counters["restyled"] =
            benchmark::Counter(restyled, benchmark::Counter::kAvgIterations);
        apply_theme(*qApp, ThemeMode::Dark, [&] { desk.view.apply_theme(ThemeMode::Dark); });
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_show_after_hidden)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

std::vector<PendingOrderRow> pending_orders(int count) {
    std::vector<PendingOrderRow> orders;
    for (int i = 0; i < count; ++i)
        orders.push_back({.ticket = 5000 + i,
                          .symbol = i % 2 ? "EURUSD" : "XAUUSD",
                          .kind = i % 3 ? OrderKind::BuyLimit : OrderKind::SellStop,
                          .volume = 0.1,
                          .price = i % 2 ? 1.08 + i * 1e-4 : 2600.25 + i,
                          .sl = i % 2 ? 1.07 : 2590.0,
                          .time_setup_msc = 1'768'392'000'000 + i * 1000});
    return orders;
}

// Those orders as the Pendings dock lists them.
std::vector<PendingOrderBookRow> pending_book_rows(int count) {
    std::vector<PendingOrderBookRow> rows;
    for (const PendingOrderRow& order : pending_orders(count))
        rows.push_back({.ticket = order.ticket,
                        .symbol = order.symbol,
                        .kind = order.kind,
                        .volume = order.volume,
                        .price = order.price,
                        .sl = order.sl,
                        .time_ms = order.time_setup_msc});
    return rows;
}

// The dock's source on a connected account, its rows as `rows` holds them at each refresh.
PendingOrdersView::Source connected_source(const std::vector<PendingOrderBookRow>& rows) {
    return {.rows = [&rows] { return rows; },
            .connected = [] { return true; },
            .last_error = [] { return QString(); },
            .last_update_ms = [] { return EpochMillis(1); },
            .zone_id = [] { return QString("utc"); }};
}

// The turns of a dock's first showing: the show's own, then each that follows until every row of
// the table has its cells. The time is that of the longest.
struct ShownTurns {
    template <class Show>
    void time(benchmark::State& state, const QTableWidget& table, int action_column, Show show) {
        const auto filled = [&] {
            for (int row = 0; row < table.rowCount(); ++row)
                if (!table.cellWidget(row, action_column))
                    return false;
            return true;
        };
        QElapsedTimer timer;
        timer.start();
        show();
        qint64 longest = timer.nsecsElapsed();
        show_ms += static_cast<double>(longest) / 1e6;
        int turns = 1;
        for (; !filled() && turns < 1000; ++turns) {
            const qint64 before = timer.nsecsElapsed();
            QCoreApplication::sendPostedEvents();
            longest = std::max(longest, timer.nsecsElapsed() - before);
        }
        // The layout that the last turn asked for.
        const qint64 before = timer.nsecsElapsed();
        QCoreApplication::sendPostedEvents();
        longest = std::max(longest, timer.nsecsElapsed() - before);
        filled_ms += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        turn_count += turns + 1;
        ++count;
        state.SetIterationTime(static_cast<double>(longest) / 1e9);
    }
    void report(benchmark::State& state) const {
        state.counters["show_ms"] = count ? show_ms / count : 0;
        state.counters["filled_ms"] = count ? filled_ms / count : 0;
        state.counters["turns"] = count ? turn_count / count : 0;
    }
    double show_ms = 0;
    double filled_ms = 0;
    double turn_count = 0;
    int count = 0;
};

// The Live Trades dock shown for the first time in a run, as when the trader opens it after a
// start: a view made and shown on a book of positions and 100 pending orders, under the dark
// theme's application sheet.
void live_dock_shown(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    LiveDesk desk;
    desk.view.hide();
    desk.book.set_positions(desk.rows(static_cast<int>(state.range(0)), 1));
    desk.book.set_pending_orders(pending_orders(100), desk.clock.now_ms());
    ShownTurns turns;
    for (auto _ : state) {
        auto view = std::make_unique<LiveTradesView>(desk.book, desk.selection, ThemeMode::Dark);
        view->set_close_request([](Ticket, const QString&) {});
        view->resize(980, 260);
        QCoreApplication::sendPostedEvents();
        turns.time(state, view->table(), LiveTradesView::ACTION_COLUMN, [&] { view->show(); });
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    turns.report(state);
    qApp->setStyleSheet({});
}
BENCHMARK(live_dock_shown)
    ->Arg(24)
    ->Arg(200)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The Pendings dock shown for the first time in a run on a book of pending orders, under the dark
// theme's application sheet; its refresh is what the dock's showing asks for.
void pending_dock_shown(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    const std::vector<PendingOrderBookRow> rows =
        pending_book_rows(static_cast<int>(state.range(0)));
    ShownTurns turns;
    for (auto _ : state) {
        auto view = std::make_unique<PendingOrdersView>(connected_source(rows), ThemeMode::Dark);
        view->resize(940, 250);
        QCoreApplication::sendPostedEvents();
        turns.time(state, view->table(), PendingOrdersView::ACTION_COLUMN, [&] {
            view->show();
            view->refresh_pending_orders_window();
        });
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    turns.report(state);
    qApp->setStyleSheet({});
}
BENCHMARK(pending_dock_shown)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// A shown Pendings dock after a poll in which one order's price moved, as after an edit or a drag.
void pending_one_moved(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    std::vector<PendingOrderBookRow> rows = pending_book_rows(static_cast<int>(state.range(0)));
    PendingOrdersView view(connected_source(rows), ThemeMode::Dark);
    view.resize(940, 250);
    view.show();
    view.refresh_pending_orders_window();
    for (int turn = 0; turn < 100; ++turn)
        QCoreApplication::sendPostedEvents();
    const double price = rows[3].price;
    for (auto _ : state) {
        rows[3].price = rows[3].price == price ? price + 1 : price;
        view.refresh_pending_orders_window();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qApp->setStyleSheet({});
}
BENCHMARK(pending_one_moved)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
