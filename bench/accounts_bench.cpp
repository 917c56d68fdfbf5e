#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "base/theming/ui/apply_theme.h"
#include "data/storage/candle_store.h"
#include "support/fake_time.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

// One applied poll whose profits all moved, redrawn in the table.
void live_refresh(benchmark::State& state) {
    LiveDesk desk;
    const int count = static_cast<int>(state.range(0));
    desk.monitor.apply_live_trades_snapshot({.account_key = desk.selection.monitor_account_key(),
                                             .ok = true,
                                             .positions = desk.rows(count, 0)});
    double profit = 0;
    for (auto _ : state) {
        profit += 0.01;
        desk.monitor.apply_live_trades_snapshot(
            {.account_key = desk.selection.monitor_account_key(),
             .ok = true,
             .positions = desk.rows(count, profit)});
    }
}
BENCHMARK(live_refresh)->Arg(200)->Unit(benchmark::kMillisecond);

// Only the quotes moved: the profit cells and the summary.
void live_quote_pl(benchmark::State& state) {
    LiveDesk desk;
    const int count = static_cast<int>(state.range(0));
    desk.monitor.apply_live_trades_snapshot({.account_key = desk.selection.monitor_account_key(),
                                             .ok = true,
                                             .positions = desk.rows(count, 0)});
    const MonitorAccountKey key = desk.selection.monitor_account_key();
    double profit = 0;
    for (auto _ : state) {
        profit += 0.01;
        desk.monitor.apply_broker_gateway_quote_pl_update(key, desk.rows(count, profit),
                                                          std::nullopt);
    }
}
BENCHMARK(live_quote_pl)->Arg(200)->Unit(benchmark::kMillisecond);

// The positions come back after the book was emptied, as after a dropped stream: every row and
// its cells are made anew.
void live_rows_return(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    LiveDesk desk;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        desk.book.set_positions({});
        desk.view.refresh_live_trades_window();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<PositionRow> rows = desk.rows(count, 1);
        state.ResumeTiming();
        desk.book.set_positions(std::move(rows));
        desk.view.refresh_live_trades_window();
    }
    qApp->setStyleSheet({});
}
BENCHMARK(live_rows_return)->Arg(12)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
