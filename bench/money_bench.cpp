#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "data/storage/state_repository.h"
#include "data/storage/symbol_repository.h"
#include "demo_order_account.h"
#include "support/fake_time.h"
#include "trading/accounts/live_book.h"
#include "trading/demo/demo_engine.h"
#include "trading/model/row_readers.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/box_charts.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/money/money_management.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/pending/pending_order_book.h"
#include "trading/orders/pending/pending_order_sync.h"
#include "trading/orders/position_actions.h"
#include "trading/orders/ui/pending_orders_view.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <optional>

namespace morvane {
namespace {

const QString ACCOUNT = MORVANE_DEMO_PREFIX + "1001";
const QStringList SYMBOLS = {"EURUSD", "GBPUSD", "USDJPY", "XAUUSD"};

double price_of(const QString& symbol) {
    return symbol == "USDJPY" ? 151.25 : symbol == "XAUUSD" ? 2355.0 : 1.085;
}

// A trend line of the trader's, to be read past on the way to the boxes.
drawings::DrawingShape trend_line(int chart_id, int i, double price) {
    return {.id = QString("line-%1-%2").arg(chart_id).arg(i),
            .kind = drawings::ShapeKind::Trend,
            .owner_slot = chart_id - 1,
            .style = drawings::ShapeStyle(Json{{"color", "#ffd54a"}, {"width", 1}}),
            .geometry = drawings::TwoPoints{{1'700'000'000 + i * 60, price},
                                            {1'700'000'000 + i * 120, price * 1.001}}};
}

// Four charts, one a symbol, each with 200 of the trader's lines.
void show_symbols(BoxCharts& charts) {
    for (int chart = 1; chart <= 4; ++chart) {
        charts.symbols[chart] = SYMBOLS[chart - 1];
        for (int i = 0; i < 200; ++i)
            charts.drawings[chart].push_back(trend_line(chart, i, price_of(SYMBOLS[chart - 1])));
    }
}

std::vector<PositionRow> managed_positions(int count, EpochMillis opened) {
    std::vector<PositionRow> rows;
    for (Ticket ticket = 1; ticket <= count; ++ticket) {
        const QString symbol = SYMBOLS[ticket % 4];
        const double price = price_of(symbol);
        rows.push_back({.ticket = ticket,
                        .symbol = symbol,
                        .side = Side::Buy,
                        .volume = 0.1,
                        .price_open = price,
                        .price_current = price,
                        .sl = price * 0.995,
                        .tp = price * 1.01,
                        .time_msc = opened,
                        .magic = MAGIC,
                        .comment = "Morvane-magic"});
    }
    return rows;
}

// The settings that the passes run under: a fixed risk, with the default take-profit, the trailing
// step and the boxes drawn after three candles all on.
void save_settings(StateRepository& saved) {
    saved
        .set_state(MONEY_MANAGEMENT_SETTINGS_KEY,
                   R"({"risk": {"fixed": {"value": 100}}, "defaults": {
                       "default_tp": {"enabled": true, "value": 2},
                       "trail": {"enabled": true, "value": 1},
                       "auto_rr": {"enabled": true, "candles": 3}}})")
        .value();
}

// A store with the default symbols and the settings above.
std::shared_ptr<CandleStore> open_store(const QTemporaryDir& folder, const Clock& clock,
                                        const SecretProtector& secrets) {
    auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    store->symbols().seed_default_symbols().value();
    save_settings(store->state());
    return store;
}

// That store, its demo engine, and the actions that the automation carries its plans out through.
struct Desk {
    const QTemporaryDir folder;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SecretProtector secrets{SecretKey::generate()};
    const std::shared_ptr<CandleStore> store = open_store(folder, clock, secrets);
    const std::shared_ptr<DemoEngine> engine =
        std::make_shared<DemoEngine>(store->db_path(), clock);
    Workers workers;
    StatusMessages status{clock};
    LocalTradeMath math{store->symbols(), engine};
    PendingOrderStates pending;
    PositionActions actions{PositionActions::Parts{workers, status, store->state(), math, pending}};

    StateRepository& saved() { return store->state(); }
};

// A measured pass, kept apart from those that set the records up so that a profiler can count it
// alone.
[[gnu::noinline]] void timed_pass(MoneyManagement& automation,
                                  const std::vector<PositionRow>& rows) {
    automation.process_positions(rows);
}

// A pass over the polled positions when every one is managed, has its box among 200 drawings of
// its symbol and nothing is due: no take-profit, no trailing step, no box to draw.
void mm_pass(benchmark::State& state) {
    Desk desk;
    FakeClock& clock = desk.clock;
    PositionManagementStore records(desk.saved());
    MoneyManagement automation({clock, desk.scheduler, desk.saved(), records, desk.math,
                                desk.actions, [] { return ACCOUNT; }});
    BoxCharts charts;
    show_symbols(charts);
    automation.set_auto_rr(&charts, &charts);

    const std::vector<PositionRow> rows =
        managed_positions(static_cast<int>(state.range(0)), clock.now_ms() - 600'000);
    for (int i = 0; i < 3; ++i) {
        automation.process_positions(rows);
        clock.advance(std::chrono::seconds(3));
    }
    for (auto _ : state)
        timed_pass(automation, rows);
    state.counters["boxes"] = static_cast<double>(charts.requests);
}
BENCHMARK(mm_pass)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// What each first pass starts from: no records, the symbols' math read afresh, the boxes' charts
// anew. All are kept past the measured pass, so that what the pass left to its writer ends off the
// clock.
struct FirstPasses {
    std::optional<BoxCharts> charts;
    std::optional<PositionManagementStore> records;
    std::optional<MoneyManagement> automation;

    MoneyManagement& start(const Clock& clock, Scheduler& scheduler, StateRepository& saved,
                           LocalTradeMath& math, PositionActions& actions,
                           AccountSymbolMath* account_math = nullptr) {
        automation.reset();
        records.reset();
        saved.set_state(POSITION_MANAGEMENT_STATE_KEY, "{}").value();
        records.emplace(saved);
        math.metadata_changed();
        if (account_math)
            account_math->metadata_changed();
        automation.emplace(MoneyManagement::Parts{clock, scheduler, saved, *records, math, actions,
                                                  [] { return ACCOUNT; }});
        if (account_math)
            automation->set_symbol_math(account_math);
        show_symbols(charts.emplace());
        automation->set_auto_rr(&*charts, &*charts);
        return *automation;
    }
};

// The first pass after the positions were opened, or after a restart that found no records: each
// position gets its record and its box in this one pass, and the records are stored.
void mm_first_pass(benchmark::State& state) {
    Desk desk;
    FakeClock& clock = desk.clock;
    StateRepository& saved = desk.saved();
    // As the program's records read it: once a symbol, here once a measured pass.
    LocalTradeMath managed_math(desk.store->symbols(), desk.engine, {},
                                LocalTradeMath::Reading::OncePerSymbol);
    const std::vector<PositionRow> rows =
        managed_positions(static_cast<int>(state.range(0)), clock.now_ms() - 600'000);
    FirstPasses passes;
    for (auto _ : state) {
        state.PauseTiming();
        MoneyManagement& automation =
            passes.start(clock, desk.scheduler, saved, managed_math, desk.actions);
        state.ResumeTiming();
        timed_pass(automation, rows);
    }
}
BENCHMARK(mm_first_pass)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The same first pass on the selected demo account, whose new records take their symbols' math
// from the account as the program's do.
void mm_first_pass_demo(benchmark::State& state) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    Workers workers;
    test::DemoDesk desk(clock);
    test::SelectedDemo demo(desk, clock, scheduler, workers);
    StateRepository& saved = desk.store->state();
    save_settings(saved);
    StatusMessages status(clock);
    PendingOrderStates pending;
    PositionActions actions({workers, status, saved, demo.math, pending});
    LocalTradeMath managed_math(desk.store->symbols(), desk.engine, {},
                                LocalTradeMath::Reading::OncePerSymbol);
    AccountSymbolMath symbol_math(workers, managed_math);
    symbol_math.set_account_source(&demo.source);
    const std::vector<PositionRow> rows =
        managed_positions(static_cast<int>(state.range(0)), clock.now_ms() - 600'000);
    FirstPasses passes;
    for (auto _ : state) {
        state.PauseTiming();
        MoneyManagement& automation =
            passes.start(clock, scheduler, saved, managed_math, actions, &symbol_math);
        state.ResumeTiming();
        timed_pass(automation, rows);
    }
    state.counters["records"] = static_cast<double>(
        passes.automation && !passes.automation->record(position_uid(ACCOUNT, 1)).empty());
}
BENCHMARK(mm_first_pass_demo)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

class NoLines final : public PendingOrderLineSync {
public:
    std::vector<ChartShowing> charts() const override {
        return {{1, "EURUSD"}, {2, "GBPUSD"}, {3, "USDJPY"}, {4, "XAUUSD"}};
    }
    void draw_line(const PendingOrderState&, const QString&, std::optional<Millis>) override {}
    void remove_line(const QString&, Ticket, const QString&) override {}
    void prune(const QString&) override {}
    bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) override {
        return false;
    }
};

// Buy limits a little below the market, on the four symbols in turn, as the demo book lists them.
std::vector<PendingOrderRow> buy_limits(std::int64_t count) {
    std::vector<PendingOrderRow> orders;
    for (Ticket ticket = 1000; ticket < 1000 + count; ++ticket) {
        const QString symbol = SYMBOLS[ticket % 4];
        const double price = price_of(symbol) * 0.99;
        orders.push_back(pending_order_row_from(Json{{"ticket", ticket},
                                                     {"symbol", symbol.toStdString()},
                                                     {"type", 2},
                                                     {"type_name", "buy_limit"},
                                                     {"volume_current", 0.1},
                                                     {"price_open", price},
                                                     {"sl", price * 0.995},
                                                     {"time_setup_msc", 1'700'000'000'000 + ticket},
                                                     {"comment", "Morvane-magic"},
                                                     {"magic", MAGIC}}));
    }
    return orders;
}

// A measured poll, kept apart from the one that sets the orders up so that a profiler can count
// it alone.
[[gnu::noinline]] void timed_poll(const std::function<void()>& poll) {
    poll();
}

// What a demo poll does for the pending orders, with the Pendings dock shown: the projection of
// the demo book, the drop of filled orders against 50 positions, the book rows and the dock's
// refresh, which finds nothing changed.
void pending_poll(benchmark::State& state) {
    FakeClock clock;
    PendingOrderStates pending;
    LiveBook book;
    NoLines lines;
    PendingOrderSync sync({clock, pending, book});
    sync.set_lines(&lines);

    const std::vector<PendingOrderRow> orders = buy_limits(state.range(0));
    const std::vector<PositionRow> positions = managed_positions(50, clock.now_ms() - 600'000);
    const auto rows = [&] {
        return pending_order_book_rows(
            {.live_orders = book.pending_orders(), .records = pending, .account_key = ACCOUNT});
    };
    PendingOrdersView view({.rows = rows,
                            .connected = [] { return true; },
                            .last_error = [] { return QString(); },
                            .last_update_ms = [&] { return book.last_update_ms(); },
                            .zone_id = [] { return QString("utc"); }},
                           ThemeMode::Dark);
    view.resize(940, 250);
    view.show();
    sync.set_book_changed([&] { view.refresh_pending_orders_window(); });
    sync.sync_demo_pending_projection(ACCOUNT, orders);

    const std::function<void()> poll = [&] {
        sync.sync_demo_pending_projection(ACCOUNT, orders);
        sync.drop_converted_pending_projection_for_positions(ACCOUNT, positions);
        benchmark::DoNotOptimize(rows());
    };
    for (auto _ : state)
        timed_poll(poll);
    state.counters["rows"] = view.table().rowCount();
}
BENCHMARK(pending_poll)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// What the pending-order lines of eight charts read when each redraws after a poll: the book's
// rows with the cancel holds asked, turned into line rows, made once for all eight.
void pending_lines_redraw(benchmark::State& state) {
    FakeClock clock;
    PendingOrderStates pending;
    LiveBook book;
    NoLines lines;
    PendingOrderSync sync({clock, pending, book});
    sync.set_lines(&lines);
    const std::vector<PendingOrderRow> orders = buy_limits(state.range(0));
    sync.sync_demo_pending_projection(ACCOUNT, orders);
    const std::vector<PendingOrderRow> listed = book.pending_orders();
    PendingLineBook line_book;
    for (auto _ : state) {
        state.PauseTiming();
        book.set_pending_orders(listed, clock.now_ms()); // The poll that the redraws follow.
        state.ResumeTiming();
        for (int chart = 1; chart <= 8; ++chart) {
            benchmark::DoNotOptimize(
                line_book.rows({.live_orders = book.pending_orders(),
                                .records = pending,
                                .account_key = ACCOUNT,
                                .cancel_hold_active = [](const QString&, Ticket, const QString&,
                                                         const QString&) { return false; }},
                               {pending.revision(), book.pending_orders_revision(), 0, ACCOUNT}));
        }
    }
    state.counters["orders"] = static_cast<double>(book.pending_orders().size());
}
BENCHMARK(pending_lines_redraw)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
