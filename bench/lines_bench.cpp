/*
 * Times the work of keeping position and order lines up to date on charts, and counts the store
 * lookups that work causes. A fixture plays the chart host, the symbol lookup and the pending
 * order source at once, over a store in a temporary folder, while a fake clock and scheduler
 * decide when queued work runs. Row builders supply matching positions, polled orders and pending
 * lines. One benchmark replays an unchanged poll through the reconcile steps; the other moves a
 * stop on a single chart and flushes it, with or without a writer thread. Both build everything
 * before the timed loop and report lookups per iteration.
 */
#include "base/platform/secret_protector.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/candle_store.h"
#include "support/fake_time.h"
#include "trading/lines/classic_latency.h"
#include "trading/lines/ui/trade_line_steps.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace morvane {
namespace {

const QString ACCOUNT = "trade-account:morvane:demo:1";
const QStringList SYMBOLS = {"EURUSD", "GBPUSD", "USDJPY", "XAUUSD"};

// Eight charts of four symbols, with order entry's pending orders. The symbols' figures are read
// from a store, as the program reads them.
class BenchCharts final : public TradeLinesHost, public LineSymbolInfo, public PendingLineSource {
public:
    BenchCharts(const Clock& clock, Scheduler& scheduler)
        : _store(CandleStore::open(_folder.filePath("bench.sqlite"), clock, _secrets).value()) {
        std::vector<ChartSymbolMetadata> metadata;
        for (const QString& symbol : SYMBOLS)
            metadata.push_back({symbol, 5, 0.00001, 1.0});
        _store->symbols().replace_chart_symbol_metadata(metadata).value();
        // Ids start at 1 and symbols repeat after four, so charts 1 and 5 both show EURUSD and a
        // row for one symbol concerns two charts.
        for (int id = 1; id <= 8; ++id) {
            auto view = std::make_unique<NativeChartView>(clock, scheduler);
            view->set_context(SYMBOLS[(id - 1) % 4], "M1");
            views[id] = std::move(view);
        }
    }
    std::vector<int> open_chart_ids() const override { return {1, 2, 3, 4, 5, 6, 7, 8}; }
    QString chart_symbol(int id) const override { return SYMBOLS[(id - 1) % 4]; }
    // An id outside 1 to 8 throws here, since at() does not insert an empty entry as operator[]
    // would.
    NativeChartView* chart_view(int id) const override { return views.at(id).get(); }
    int last_interacted_chart_id() const override { return 1; }
    QString current_account_key() const override { return ACCOUNT; }
    ThemeMode theme() const override { return ThemeMode::Dark; }
    SymbolSpecLookup demo_specs() const override { return {}; }
    LineSymbolMath chart_symbol_math(const QString& symbol) const override {
        // Counted before the lookup, so a failed or empty one counts too. The field is mutable
        // because this method is const.
        ++store_reads;
        const auto found = _store->symbols().get_chart_symbol_metadata(symbol);
        LineSymbolMath math;
        // The outer test covers a failed read, the inner one a symbol with no stored row. In both
        // cases the caller gets a default LineSymbolMath.
        if (found && *found) {
            math.point = (*found)->point;
            math.digits = (*found)->digits;
            math.point_value_usd = (*found)->point_value_usd;
        }
        return math;
    }
    // Answers at once with default figures and leaves store_reads alone, so the counter reflects
    // chart_symbol_math only.
    std::optional<LineSymbolMath> symbol_info(const QString&, const QString&, Answer) override {
        return LineSymbolMath{};
    }
    std::vector<PendingLineRow> pending_line_rows() const override { return pending; }
    bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) const override {
        return false;
    }

    // Rewrites the figures for as long as it lives, as another thread may keep the store busy.
    std::jthread busy_store() {
        // The thread holds its own shared pointer to the store and never touches store_reads,
        // which is a plain int. Destroying or reassigning the returned jthread requests a stop and
        // joins, so the loop ends after the write in progress.
        return std::jthread([store = _store](std::stop_token stop) {
            std::vector<ChartSymbolMetadata> metadata;
            for (const QString& symbol : SYMBOLS)
                metadata.push_back({symbol, 5, 0.00001, 1.0});
            while (!stop.stop_requested())
                store->symbols().replace_chart_symbol_metadata(metadata).value();
        });
    }

    std::map<int, std::unique_ptr<NativeChartView>> views;
    std::vector<PendingLineRow> pending;
    mutable int store_reads = 0;

private:
    // Members are initialised in declaration order, and opening the store uses both the folder and
    // the secrets, so _store must stay last. It is also released first, before the folder is
    // removed.
    QTemporaryDir _folder;
    SecretProtector _secrets{SecretKey::generate()};
    std::shared_ptr<CandleStore> _store;
};

// Order entry's records of the pending orders, by tag.
class BenchRecords final : public PendingOrderRecords {
public:
    std::optional<Found> find(const QString& tag) const override {
        const auto it = records.find(tag);
        return it == records.end() ? std::nullopt : std::optional(it->second);
    }
    // The map is keyed by tag, so a ticket needs a scan of the records. An unknown ticket gives a
    // null string.
    QString tag_for_ticket(const QString&, Ticket ticket) const override {
        for (const auto& [tag, found] : records) {
            if (found.order_ticket == ticket)
                return tag;
        }
        return {};
    }
    QString comment_tag(const QString& comment) const override {
        // The prefix is 13 characters long, so "morvane-zell:magic_3" gives "magic_3", the client
        // tag that orders() sets for the same order. The number must change with the prefix.
        return comment.startsWith("morvane-zell:") ? comment.mid(13) : QString();
    }
    void record_polled_order(const QString& tag, const PendingOrderRow& row, int chart_id,
                             const QString&) override {
        records[tag] = {chart_id, row.ticket, row.price, row.kind};
    }
    void drop(const QString& tag) override { records.erase(tag); }

    std::map<QString, Found> records;
};

// Row i must agree with row i of orders() in ticket, symbol, price, stop and tag, or the poll
// would report a change. For i = 1 both have ticket 1001, GBPUSD, price 1.0001 and stop 0.9951.
std::vector<PendingOrderRow> polled_orders(int count) {
    std::vector<PendingOrderRow> rows;
    for (int i = 1; i <= count; ++i) {
        PendingOrderRow row;
        row.ticket = 1000 + i;
        row.symbol = SYMBOLS[i % 4];
        row.kind = OrderKind::BuyLimit;
        row.volume = 0.1;
        row.price = 1.0 + i * 0.0001;
        row.sl = row.price - 0.005;
        row.comment = "morvane-zell:magic_" + QString::number(i);
        rows.push_back(row);
    }
    return rows;
}

// Tickets run from 1 to count, below the order tickets that start at 1001 for the counts used
// here. Ticket 4 is EURUSD, opened at 1.1004 with its stop at 1.0954 and target at 1.1104.
std::vector<PositionRow> positions(int count) {
    std::vector<PositionRow> rows;
    for (Ticket ticket = 1; ticket <= count; ++ticket) {
        PositionRow row;
        row.ticket = ticket;
        row.symbol = SYMBOLS[ticket % 4];
        row.volume = 0.1;
        row.price_open = 1.1 + ticket * 0.0001;
        row.sl = row.price_open - 0.005;
        row.tp = row.price_open + 0.01;
        row.profit = 1.0;
        rows.push_back(row);
    }
    return rows;
}

std::vector<PendingLineRow> orders(int count) {
    std::vector<PendingLineRow> rows;
    for (int i = 1; i <= count; ++i) {
        PendingLineRow row;
        row.client_tag = "magic_" + QString::number(i);
        row.symbol = SYMBOLS[i % 4];
        row.order_kind = "buy_limit";
        row.side = Side::Buy;
        row.volume = 0.1;
        row.price = 1.0 + i * 0.0001;
        row.sl = row.price - 0.005;
        row.account_key = ACCOUNT;
        row.order_ticket = 1000 + i;
        row.state = "placed";
        rows.push_back(row);
    }
    return rows;
}

// A measured poll, kept apart from those that set the lines up so that a profiler can count it
// alone.
[[gnu::noinline]] void timed_apply(const std::function<void()>& apply) {
    apply();
}

// One applied poll in which nothing changed, on the GUI thread, with its flushes.
void trade_poll_apply(benchmark::State& state) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    BenchCharts charts(clock, scheduler);
    // One order for every five positions: 40 positions come with 8 orders, 200 with 40. The polled
    // rows below must use the same division.
    charts.pending = orders(int(state.range(0)) / 5);
    TradeRaysManager lines(clock, scheduler, charts, charts);
    lines.set_pending_source(&charts);
    ClassicLatency latency(clock);
    TradeLineSteps steps(lines, charts, latency);
    BenchRecords records;
    steps.set_pending_records(&records);
    const std::vector<PositionRow> rows = positions(int(state.range(0)));
    const std::vector<PendingOrderRow> polled = polled_orders(int(state.range(0)) / 5);
    const std::function<void()> apply = [&] {
        steps.reconcile_trade_visuals(ACCOUNT, rows, polled);
        steps.sync_open_positions_cache(rows, ACCOUNT);
        // Moves fake time on without a real wait, so the work that falls due within that half
        // second is part of the measured poll.
        scheduler.advance(500ms);
    };
    // Two untimed polls bring the records and lines to a settled state. The read count is taken
    // only after them, which keeps their lookups out of the result.
    apply();
    apply();
    const int reads = charts.store_reads;
    for (auto _ : state)
        timed_apply(apply);
    // kAvgIterations divides by the number of iterations, so 300 lookups over 100 polls show as 3.
    state.counters["store_reads"] =
        benchmark::Counter(double(charts.store_reads - reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(trade_poll_apply)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

// One chart's flush of 50 positions and 20 pending orders over 200 drawings, while another
// thread may be writing to the store.
void flush_one_chart(benchmark::State& state, bool store_busy) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    BenchCharts charts(clock, scheduler);
    // The assignment yields charts.pending itself, so the loop edits the stored rows. All of them
    // move to EURUSD, the symbol of chart 1, and the resize keeps tickets 1001 to 1020.
    for (PendingLineRow& row : charts.pending = orders(80))
        row.symbol = "EURUSD";
    charts.pending.resize(20);
    drawings::DrawingsPayload own;
    // The drawings are horizontal lines from 1.0 to 1.199, a span that includes the position
    // entries, which begin at 1.1001.
    for (int i = 0; i < 200; ++i) {
        drawings::DrawingShape shape;
        shape.id = "native-0-" + QString::number(i);
        shape.kind = drawings::ShapeKind::HLine;
        shape.geometry = drawings::AtPrice{1.0 + i * 0.001};
        own.shapes.append(shape);
    }
    charts.views[1]->set_drawings_state(own);
    TradeRaysManager lines(clock, scheduler, charts, charts);
    lines.set_pending_source(&charts);
    for (Ticket ticket = 1; ticket <= state.range(0); ++ticket)
        lines.create_lines_for_position(1, "EURUSD", ticket, 1.1 + ticket * 0.0001, 1.09, 1.12,
                                        Side::Buy, 0.1, ACCOUNT, -1ms);
    // Lives outside the loop so that it keeps growing: 1.09001 in the first iteration, 1.09002 in
    // the second. A value reset each time would stop changing after the first pass.
    double sl = 1.09;
    const int reads = charts.store_reads;
    // Stays empty when the store is to be quiet. Declared after charts, it is joined before the
    // fixture goes away, even on an early exit.
    std::jthread writer;
    if (store_busy)
        writer = charts.busy_store();
    for (auto _ : state) {
        // A moved stop, so that the position lines are sent each time.
        lines.refresh_position_lines(1, ACCOUNT, sl += 0.00001, 1.12, 0ms);
        scheduler.run_due();
    }
    // Stops and joins the writer, if there is one, before the results are worked out. For an empty
    // thread this does nothing.
    writer = {};
    state.counters["store_reads"] =
        benchmark::Counter(double(charts.store_reads - reads), benchmark::Counter::kAvgIterations);
}

void trade_flush(benchmark::State& state) {
    flush_one_chart(state, false);
}
// The argument is the number of positions. The busy variant below uses the same one, so the two
// timings differ only by the writer thread.
BENCHMARK(trade_flush)->Arg(50)->Unit(benchmark::kMillisecond);

void trade_flush_store_busy(benchmark::State& state) {
    flush_one_chart(state, true);
}
BENCHMARK(trade_flush_store_busy)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
