// A demo market order, from the Buy of a chart's trade panel until the chart has painted the
// position's line.

#include "app/panel/ui/trade_panel.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "demo_order_account.h"
#include "shown_chart.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/order_entry.h"

#include <QPushButton>
#include <benchmark/benchmark.h>

namespace morvane::test {
namespace {

constexpr int CHART = 1;

// One EURUSD chart on screen, for order entry and for the lines.
class OneChart final : public OrderCharts, public TradeLinesHost, public LineSymbolInfo {
public:
    explicit OneChart(ShownChart& chart) : _chart(chart) {}

    std::optional<QString> symbol(int) const override { return QString("EURUSD"); }
    double last_price(int) const override { return 1.085; }
    void clear_parallel_draft(int) override {}

    std::vector<int> open_chart_ids() const override { return {CHART}; }
    QString chart_symbol(int) const override { return "EURUSD"; }
    NativeChartView* chart_view(int) const override { return &_chart.view; }
    int last_interacted_chart_id() const override { return CHART; }
    QString current_account_key() const override {
        return DEMO_SELECTION.monitor_account_key().value_or(QString());
    }
    ThemeMode theme() const override { return ThemeMode::Dark; }
    SymbolSpecLookup demo_specs() const override { return {}; }
    LineSymbolMath chart_symbol_math(const QString&) const override {
        return {.point = 0.00001, .digits = 5, .point_value_usd = 1.0};
    }
    std::optional<LineSymbolMath> symbol_info(const QString&, const QString&, Answer) override {
        return LineSymbolMath{};
    }

private:
    ShownChart& _chart;
};

// What the program's follow-up does for the lines when a position opens.
class LinesOnOpen final : public OrderFollowUp {
public:
    explicit LinesOnOpen(TradeRaysManager& lines) : _lines(lines) {}

    void position_opened(const OpenedPosition& position) override {
        ticket = position.ticket;
        _lines.create_lines_for_position(position.chart_id, position.symbol, position.ticket,
                                         position.entry, position.sl, position.tp, position.side,
                                         position.volume, position.account_key, 0ms);
    }
    void pending_order_placed(const PendingOrderState&, bool) override {}
    void kick_sync_burst() override {}

    Ticket ticket = 0;

private:
    TradeRaysManager& _lines;
};

// Until `done`, runs what the workers hand back and moves the fake clock to each task as it falls
// due, so that the waits of timers cost no time here; the benchmark reports them beside.
template <class Done>
void run_until(FakeClock& clock, FakeScheduler& scheduler, Done done) {
    while (!done()) {
        QApplication::processEvents();
        if (done())
            return;
        // Timers due later than the lines' flush are not on the order's road.
        const std::optional<Millis> due = scheduler.next_due();
        if (due && *due - clock.monotonic() <= TradeRaysManager::DEFAULT_FLUSH_DELAY)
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
    LocalTradeMath math(store->symbols(), engine);
    PendingOrderStates pending;
    DemoOrderAccount account(engine, clock);
    OneChart charts(chart);
    TradeRaysManager lines(clock, scheduler, charts, charts);
    LinesOnOpen follow_up(lines);
    OrderEntry entry(
        {clock, scheduler, workers, status, store->state(), math, pending, {}, [](Millis) {}});
    entry.set_account_source(&account);
    entry.set_charts(&charts);
    entry.set_follow_up(&follow_up);

    TradePanel panel(&chart.view);
    panel.set_trading_enabled(true);
    panel.show();
    QObject::connect(&panel, &TradePanel::order_clicked, &entry, [&](Side side, double volume) {
        entry.request_classic_order(CHART, {.symbol = "EURUSD", .side = side, .volume = volume});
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
        follow_up.ticket = 0;
        const Millis clicked = clock.monotonic();
        buy->click();
        run_until(clock, scheduler, [&] { return shown; });
        waited += clock.monotonic() - clicked;

        state.PauseTiming();
        engine->position_close(DEMO_SESSION, {.ticket = follow_up.ticket}).value();
        lines.remove_position_lines(follow_up.ticket, charts.current_account_key());
        run_until(clock, scheduler, [&] { return !shown; });
        state.ResumeTiming();
    }
    // What the program waits on its timers besides, such as the lines' wait before a flush.
    state.counters["waits_ms"] =
        benchmark::Counter(static_cast<double>(waited.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(trade_to_line)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane::test
