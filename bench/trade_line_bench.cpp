// A demo market order, from the Buy of a chart's trade panel until the chart has painted the
// position's line, through the parts that the program builds for it: the selected demo account,
// its live trades, order entry and the program's follow-up to the lines.

#include "app/panel/ui/trade_panel.h"
#include "app/shell/ui/lines_follow_up.h"
#include "demo_order_account.h"
#include "one_chart.h"
#include "shown_chart.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_sync_bursts.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/orders/live_follow_up.h"
#include "trading/orders/order_entry.h"

#include <QPushButton>
#include <benchmark/benchmark.h>

namespace morvane::test {
namespace {

constexpr int CHART = OneChart::ID;

// Until `done`, runs what the workers hand back and, while no worker's answer is outstanding, moves
// the fake clock to each task as it falls due, so that the waits of timers cost no time here; the
// benchmark reports them beside. While a worker runs, the timers wait as they would on a real
// clock, which the measured time already counts.
template <class Done>
void run_until(FakeClock& clock, FakeScheduler& scheduler, const Workers& workers, Done done) {
    while (!done()) {
        QApplication::processEvents();
        if (done())
            return;
        // Timers due later than the lines' flush are not on the order's road.
        const std::optional<Millis> due = scheduler.next_due();
        if (workers.is_idle() && due &&
            *due - clock.monotonic() <= TradeRaysManager::DEFAULT_FLUSH_DELAY)
            scheduler.advance(std::max(*due - clock.monotonic(), 0ms));
        else
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
}

// A demo market order, with the demo account's book empty before each.
void trade_to_line(benchmark::State& state) {
    ShownChart chart(2000);
    chart.show_newest(200);
    FakeClock& clock = chart.clock;
    FakeScheduler& scheduler = chart.scheduler;
    const DemoDesk desk(clock);
    const auto& store = desk.store;
    const auto& engine = desk.engine;

    Workers workers;
    StatusMessages status(clock);
    PendingOrderStates pending;
    SelectedDemo account(desk, clock, scheduler, workers);
    LiveTradesMonitor& monitor = account.monitor;

    OneChart charts(DEMO_SELECTION.monitor_account_key().value_or(QString()), &chart.view);
    TradeRaysManager lines(clock, scheduler, charts, charts);
    TradeHolds holds(clock);
    LiveFollowUp live(monitor, &account.book);
    LinesFollowUp follow_up(live, lines, holds);
    TradeSyncBursts bursts({scheduler, [] { return false; },
                            [&monitor] { monitor.schedule_live_trades_poll(true, true); }});
    follow_up.set_sync_bursts(&bursts);
    OrderEntry entry(
        {clock, scheduler, workers, status, store->state(), account.math, pending, {}, [](Millis) {
         }});
    entry.set_account_source(&account.source);
    entry.set_charts(&charts);
    entry.set_follow_up(&follow_up);
    Ticket ticket = 0;
    QObject::connect(&entry, &OrderEntry::position_opened,
                     [&](const OpenedPosition& position) { ticket = position.ticket; });

    TradePanel panel(ThemeMode::Dark, &chart.view);
    panel.set_trading_enabled(true);
    panel.show();
    QObject::connect(&panel, &TradePanel::order_clicked, &entry, [&](Side side, double volume) {
        // What the chart panel and the program's wiring ask of order entry for the panel's click.
        entry.request_classic_order(CHART, {.symbol = "EURUSD",
                                            .side = side,
                                            .volume = volume,
                                            .trade_type = RiskOrderType::Market,
                                            .expected_price = charts.last_price(CHART)});
    });
    QPushButton* buy = nullptr;
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        if (button->text() == "Buy")
            buy = button;
    }

    bool shown = false;
    QObject::connect(&chart.view, &NativeChartView::render_complete,
                     [&] { shown = !chart.view.export_trade_positions_state().shapes.isEmpty(); });
    chart.finish_frame();
    Millis waited{0};
    for (auto _ : state) {
        ticket = 0;
        const Millis clicked = clock.monotonic();
        buy->click();
        run_until(clock, scheduler, workers, [&] { return shown; });
        waited += clock.monotonic() - clicked;

        state.PauseTiming();
        engine->position_close(DEMO_SESSION, {.ticket = ticket}).value();
        lines.remove_position_lines(ticket, charts.current_account_key());
        monitor.apply_local_position_closed_hint(ticket, account.selection.monitor_account_key());
        run_until(clock, scheduler, workers, [&] { return !shown; });
        state.ResumeTiming();
    }
    // What the program waits on its timers besides, such as the lines' wait before a flush.
    state.counters["waits_ms"] =
        benchmark::Counter(static_cast<double>(waited.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(trade_to_line)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane::test
