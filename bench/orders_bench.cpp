/*
 * Times two order paths with Google Benchmark: opening one trade through to the end of its set-up,
 * and saving one money-management record. The trade bench wires order entry, lines, holds and
 * money management around a single demo account, then drives them by hand from one loop that turns
 * the Qt event queue and a fake scheduler. Each iteration opens one position under the timer and
 * removes its traces with the timer paused, so that the next starts from the same state. The save
 * bench fills a store first and then overwrites its records in turn.
 */
#include "app/shell/ui/lines_follow_up.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "data/market/candle_payload.h"
#include "data/storage/candle_store.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/state_repository.h"
#include "data/storage/symbol_repository.h"
#include "demo_order_account.h"
#include "one_chart.h"
#include "support/fake_time.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_sync_bursts.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/orders/box_charts.h"
#include "trading/orders/live_follow_up.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/money/money_management.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/order_entry.h"
#include "trading/orders/position_actions.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

using test::DEMO_SESSION;
using test::DemoDesk;
using test::OneChart;
using test::SelectedDemo;

// A demo Magic market trade from the request to the last step of its set-up, with positions open:
// the open hint in the live trades, the position's lines and hold, its money-management record
// and its automatic risk/reward box, as the program's follow-up and money management make them.
void demo_magic_trade(benchmark::State& state) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    const DemoDesk desk(clock);
    const auto& store = desk.store;
    const auto& engine = desk.engine;
    store->state()
        .set_state(MONEY_MANAGEMENT_SETTINGS_KEY, R"({"risk": {"fixed": {"value": 100}}})")
        .value();
    // These positions stay open for the whole run, since the loop closes only the ticket it opened
    // itself. The argument is thus the number already open at each request.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        engine->order_create(DEMO_SESSION, {"EURUSD", OrderKind::Buy, 0.1, {}, 1.0, 1.2}).value();

    Workers workers;
    StatusMessages status(clock);
    // Shared by order entry and the position actions, so both work on the same pending states.
    // Being declared before them, it also outlives them.
    PendingOrderStates pending;
    SelectedDemo account(desk, clock, scheduler, workers);
    const QString account_key = account.selection.monitor_account_key();
    OneChart charts(account_key);
    // The one chart object is passed twice, once for each of two interfaces it implements.
    TradeRaysManager lines(clock, scheduler, charts, charts);
    TradeHolds holds(clock);
    LiveFollowUp live(account.monitor, &account.book);
    LinesFollowUp follow_up(live, lines, holds);
    TradeSyncBursts bursts({scheduler, [] { return false; },
                            [&account] { account.monitor.schedule_live_trades_poll(true, true); }});
    follow_up.set_sync_bursts(&bursts);
    OrderEntry entry(
        {clock, scheduler, workers, status, store->state(), account.math, pending, {}, [](Millis) {
         }});
    entry.set_account_source(&account.source);
    entry.set_charts(&charts);
    entry.set_follow_up(&follow_up);

    PositionActions actions({workers, status, store->state(), account.math, pending});
    PositionManagementStore records(store->state());
    MoneyManagement money({clock, scheduler, store->state(), records, account.math, actions,
                           [&] { return account_key; }});
    BoxCharts boxes;
    // Key 1 is OneChart::ID, the chart that the request below names and whose drawings are cleared
    // after each trade.
    boxes.symbols[1] = "EURUSD";
    money.set_auto_rr(&boxes, &boxes);
    QObject::connect(&entry, &OrderEntry::position_opened, &money,
                     &MoneyManagement::register_opened);
    // Connected after money management, so that it sees the registration done.
    Ticket opened = 0;
    QObject::connect(&entry, &OrderEntry::position_opened,
                     [&](const OpenedPosition& position) { opened = position.ticket; });

    for (auto _ : state) {
        // Zero means no ticket yet. Left at the previous trade's ticket, it would end the wait
        // below before the new position was set up.
        opened = 0;
        entry.request_magic_trade(1, 1.0860, 1.0835, RiskOrderType::Market);
        // Sleeps only while the order's worker runs: the turns of the set-up are tasks of the
        // fake scheduler, which no event wakes.
        while (opened == 0) {
            QCoreApplication::processEvents();
            scheduler.run_due();
            // Read again because run_due may just have finished the set-up; a wait here would then
            // add up to a millisecond to the measured time.
            if (opened == 0 && !workers.is_idle())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        state.PauseTiming();
        // Closed at the engine and not through order entry, so the lines, the live-trades hint,
        // the records and the box are each cleared by the calls that follow.
        engine->position_close(DEMO_SESSION, {.ticket = opened}).value();
        lines.remove_position_lines(opened, account_key);
        account.monitor.apply_local_position_closed_hint(opened, account_key);
        money.clear_live_records();
        for (const QString& uid : records.uids())
            records.remove(uid).value();
        boxes.drawings[1].clear();
        // The post-open runs and the sync burst's polls, which come after the set-up.
        scheduler.advance(5000ms);
        // Moves fake time only, and does so while the timer is paused, so these tasks do not fall
        // into the next iteration's measurement.
        state.ResumeTiming();
    }
    // The requests add up over all iterations and are divided by their number: 200 requests in 200
    // trades show as 1.
    state.counters["boxes"] =
        benchmark::Counter(static_cast<double>(boxes.requests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(demo_magic_trade)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// One record saved into a store that holds many.
void mm_state_save(benchmark::State& state) {
    // Declared first and so destroyed last, after the store whose file lies in it.
    const QTemporaryDir folder;
    FakeClock clock;
    SecretProtector secrets{SecretKey::generate()};
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    PositionManagementStore records(store->state());
    const auto record = [](Ticket ticket) {
        return Json{{"uid", position_uid("trade-account:demo:1001", ticket).toStdString()},
                    {"ticket", ticket},
                    {"symbol", "EURUSD"},
                    {"side", "buy"},
                    {"entry", 1.085},
                    {"initial_sl", 1.0835},
                    {"initial_volume", 0.5},
                    {"auto_rr_created", true},
                    {"trail_last_step", 2},
                    {"last_seen_ms", 1}};
    };
    // Fills tickets 1 to the argument, the same range that the timed loop goes through, so each
    // timed save meets an existing uid and the number of records stays constant.
    for (std::int64_t i = 1; i <= state.range(0); ++i)
        records.save(position_uid("trade-account:demo:1001", i), record(i)).value();
    Ticket ticket = 1;
    for (auto _ : state) {
        records.save(position_uid("trade-account:demo:1001", ticket), record(ticket)).value();
        // Wraps within the filled range: with 200 records, 199 gives 200, and 200 gives 1.
        ticket = ticket % state.range(0) + 1;
    }
}
BENCHMARK(mm_state_save)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
