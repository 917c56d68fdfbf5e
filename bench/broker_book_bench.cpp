/*
 * Times a table of 2000 open positions on a broker account, once for redraws after the book
 * changes and once for its first showing. A desk object holds real storage, account selection and
 * broker clock over a gateway whose sockets are stubbed. Generated rows go into the desk's book,
 * the view draws from that book, and its callbacks lead back into the desk, where preparation time
 * and symbol reads are added up. Those totals are shared by setup and measurement, so both
 * benchmarks clear them just before timing starts. The view must be destroyed before the desk.
 */
#include "base/core/status_messages.h"
#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "support/fake_time.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/position_display_policy.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/demo/demo_engine.h"
#include "trading/model/row_readers.h"
#include "trading/orders/local_trade_math.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace morvane {
namespace {

// The stored account, the selection and the connection share this id, so they all speak of one
// account.
constexpr std::int64_t BROKER_ID = 7;
// The stub reports a connected socket for this session alone, so the connection given to the
// selection has to carry it.
const TradeSessionId SESSION = "broker-gateway:s1";
// Used twice, and the two must agree: rows() adds it to the opening times, and the constructor
// tells the broker clock of it so that the shift can be undone.
constexpr std::int64_t BROKER_OFFSET_SEC = 7200;

// One symbol's decimals and base price. The point follows from the digits: 5 gives 0.00001, 1
// gives 0.1.
struct SymbolFigures {
    const char* name;
    int digits;
    double price;
};
// No name here is the ending of another, so the suffix search in figures_of has at most one match
// and the order does not matter to it.
constexpr SymbolFigures SYMBOLS[] = {
    {"EURUSD", 5, 1.0852},  {"GBPUSD", 5, 1.2731}, {"USDJPY", 3, 151.42}, {"XAUUSD", 2, 2641.5},
    {"BTCUSD", 2, 96250.0}, {"AUDUSD", 5, 0.6612}, {"USDCAD", 5, 1.3571}, {"US30", 1, 42870.0}};

// The gateway's far side: a session whose sockets stand. Commands go nowhere.
class StandingSockets final : public BrokerGateway {
public:
    TradeEngineResult<Json> proxy_call(const TradeSessionId&, const Json&, Millis,
                                       const std::stop_token&) override {
        return not_sent("not in a benchmark");
    }
    bool socket_connected(const TradeSessionId& session) const override {
        return session == SESSION;
    }
    Result<TradeConnectionContext> ensure_socket_connected(const TradeConnectionContext& connection,
                                                           const QString&, StatusUpdates,
                                                           const std::stop_token&) override {
        return connection;
    }
    Result<TradeConnectionContext> reconnect(std::int64_t, const QString&, StatusUpdates,
                                             const std::stop_token&) override {
        return fail("not in a benchmark");
    }
    bool error_needs_reconnect(const Error&) const override { return false; }
    Result<> ensure_required_broker_time_context() override { return {}; }
    bool broker_time_error_is_transient(const Error&) const override { return false; }
    // Hands the rows back untouched, so this stub adds no time work of its own to the measured
    // preparation.
    std::vector<PositionRow> enrich_time_fields(std::vector<PositionRow> positions,
                                                const MonitorAccountKey&) const override {
        return positions;
    }
};

// A broker account selected and connected, with its clock known, and Live Trades wired as the
// window wires it: the rows sanitized and placed on UTC before the view writes them, the prices'
// digits from the symbols' figures on this machine, read once a symbol. The figures are not in the
// store, as before a catalog's first sync: each reading of a symbol asks the store for both its
// names, then the chart's figures, which are counted.
struct BrokerDesk {
    BrokerDesk()
        : store(CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value()),
          demo(std::make_shared<DemoEngine>(store->db_path(), clock)),
          selection({.state = store->state(),
                     .demo_accounts = store->demo_accounts(),
                     .linked_accounts = store->linked_accounts(),
                     .demo_engine = demo,
                     .gateway = gateway,
                     .status = status,
                     .clock = clock,
                     .gates = {}}),
          math(
              store->symbols(), demo,
              [this](const QString& symbol) {
                  // Counts calls that get as far as the chart's figures; a lookup answered from
                  // what was already read does not come here.
                  ++math_reads;
                  return figures_of(symbol);
              },
              LocalTradeMath::Reading::OncePerSymbol) {
        // The account is stored before it is selected, so the id selected next names an account
        // that the store knows.
        store->linked_accounts()
            .upsert_broker_account_cache(Json{{"id", BROKER_ID},
                                              {"account_number", "5001"},
                                              {"login", "5001"},
                                              {"broker_name", "Broker"},
                                              {"broker_slug", "mvb"}})
            .value();
        selection.select_broker(BROKER_ID);
        const TradeConnectionContext connection{
            .host = BROKER_GATEWAY_HOST, .port = 443, .session = SESSION, .account_id = BROKER_ID};
        selection.set_connection(connection);
        // The scope is built from the selection's key and monitor key, so it comes after the
        // account is selected and connected. The offset is remembered after that, once the clock
        // has its scope.
        time->set_scope({.broker_selected = true,
                         .selected_account_key = selection.selection().key,
                         .monitor_key = selection.monitor_account_key(),
                         .connection = connection,
                         .display_zone = "system"});
        time->remember(Json{{"broker_utc_offset_sec", BROKER_OFFSET_SEC}}, {});
    }

    // Matches on the ending, so a symbol with a prefix before the plain name still finds its
    // figures. An unknown symbol gives nothing.
    static std::optional<ChartSymbolMetadata> figures_of(const QString& symbol) {
        for (const SymbolFigures& figures : SYMBOLS)
            if (symbol.endsWith(figures.name))
                return ChartSymbolMetadata{.symbol = figures.name,
                                           .digits = figures.digits,
                                           .point = std::pow(10.0, -figures.digits),
                                           .point_value_usd = 1.0};
        return std::nullopt;
    }

    // A view wired as the dock's is.
    std::unique_ptr<LiveTradesView> make_view() {
        // The callbacks set below capture the desk by pointer, so the desk must outlive the view
        // returned.
        auto view = std::make_unique<LiveTradesView>(book, selection, ThemeMode::Dark);
        view->set_time_zone([] { return QString("system"); });
        view->set_display_rows([this](std::vector<PositionRow> rows) {
            // The stopwatch spans the sanitizing call alone, so prepare_ms leaves out the writing
            // of cells.
            QElapsedTimer spent;
            spent.start();
            rows = broker_sanitize_live_positions_for_display(
                std::move(rows), selection.selection(), selection.connection().session, *gateway);
            const double ms = static_cast<double>(spent.nsecsElapsed()) / 1e6;
            prepare_ms += ms;
            longest_prepare_ms = std::max(longest_prepare_ms, ms);
            ++prepared;
            return rows;
        });
        // An empty object tells the view that no figures were found for the symbol.
        view->set_trade_math([this](const QString& symbol) {
            const auto found = math.math_for(symbol);
            if (!found)
                return Json::object();
            return Json{{"digits", found->digits},
                        {"point", found->point},
                        {"trade_tick_size", found->tick_size()},
                        {"tick_size", found->tick_size()}};
        });
        view->set_close_in_flight([](Ticket) { return false; });
        view->set_close_request([](Ticket, const QString&) {});
        return view;
    }

    // The book as the gateway's stream gives it, on the broker's clock; `step` moves every price.
    static std::vector<PositionRow> rows(int count, int step) {
        std::vector<PositionRow> list;
        list.reserve(static_cast<std::size_t>(count));
        // Seconds on UTC plus the broker's 7200, then milliseconds: the times run 7,200,000 ms
        // ahead, as a broker two hours east would send them.
        const std::int64_t opened = (1'767'225'600 + BROKER_OFFSET_SEC) * 1000;
        for (int i = 0; i < count; ++i) {
            // The eight symbols take turns, so 2000 rows hold 250 of each.
            const SymbolFigures& symbol = SYMBOLS[static_cast<std::size_t>(i) % std::size(SYMBOLS)];
            // Rows 0, 3, 6 and so on are sells, the rest buys.
            const bool buy = i % 3 != 0;
            const double price = symbol.price * (1 + 1e-4 * (i % 17));
            // The price swings within 0.01% of the opening price, and the step shifts the phase.
            // Row 0 at step 0 has sin(0) = 0 and no profit; at step 1 the factor is about
            // 1.000048, and this EURUSD sell shows -0.05. The same step gives the same book again.
            const double now = price * (1 + 1e-4 * std::sin(0.37 * i + 0.5 * step));
            // The stop lies 1% on the losing side: below the opening price for a buy, above it for
            // a sell.
            const double stop = price * (buy ? 0.99 : 1.01);
            // Rows open 37.25 s apart. The index is widened first, since a 32-bit product would
            // overflow from row 57,651 on.
            const std::int64_t time_msc = opened + std::int64_t(i) * 37'250;
            // A target is set on one row in four and a comment on one in nine, so filled and empty
            // cells are both drawn. The plain seconds are cut down from the milliseconds: row 1
            // opens 37 s after row 0 in one field and 37,250 ms after it in the other.
            list.push_back(position_row_from(
                Json{{"ticket", 900'000 + i},
                     {"identifier", 900'000 + i},
                     {"symbol", symbol.name},
                     {"type", buy ? 0 : 1},
                     {"volume", 0.01 * (1 + i % 5)},
                     {"price_open", price},
                     {"price_current", now},
                     {"sl", stop},
                     {"tp", i % 4 ? 0.0 : price * (buy ? 1.02 : 0.98)},
                     {"swap", -0.12 * (i % 7)},
                     {"commission", -0.35},
                     {"profit", std::round((now - price) * (buy ? 1 : -1) * 1e5) / 100},
                     {"time", time_msc / 1000},
                     {"time_msc", time_msc},
                     {"time_update", time_msc / 1000 + 60},
                     {"time_update_msc", time_msc + 60'000},
                     {"magic", 0},
                     {"comment", i % 9 ? "" : "from the chart"}}));
        }
        return list;
    }

    void report(benchmark::State& state) const {
        // The mean for one preparation, or 0 if none ran, which avoids dividing by zero.
        state.counters["prepare_ms"] = prepared ? prepare_ms / prepared : 0;
        state.counters["longest_prepare_ms"] = longest_prepare_ms;
        state.counters["math_reads"] =
            benchmark::Counter(math_reads, benchmark::Counter::kAvgIterations);
    }

    // Members are built in this order and destroyed in reverse. The store needs the folder, clock
    // and secrets; the selection needs the store, demo engine, gateway and status; so moving a
    // line can hand a constructor something not yet built.
    QTemporaryDir folder;
    FakeClock clock;
    SecretProtector secrets{SecretKey::generate()};
    std::shared_ptr<CandleStore> store;
    std::shared_ptr<DemoEngine> demo;
    std::shared_ptr<BrokerTime> time = std::make_shared<BrokerTime>(clock);
    std::shared_ptr<BrokerGateway> gateway =
        make_account_gateway(std::make_shared<StandingSockets>(), time);
    StatusMessages status{clock};
    AccountSelection selection;
    LiveBook book;
    LocalTradeMath math;
    int math_reads = 0;
    double prepare_ms = 0;
    double longest_prepare_ms = 0;
    int prepared = 0;
};

// A shown Live Trades of a broker's book redrawn after a poll: with the second argument every
// price and profit moved, without it nothing did, as when the dock is shown again. The counters
// are the longest redraw, the rows' preparation (sanitizing and the times placed on UTC) in a
// redraw, and the symbols' figures read for each.
void broker_book_refresh(benchmark::State& state) {
    BrokerDesk desk;
    const int count = static_cast<int>(state.range(0));
    const bool moved = state.range(1) != 0;
    desk.book.set_positions(BrokerDesk::rows(count, 0));
    const std::unique_ptr<LiveTradesView> view = desk.make_view();
    view->resize(1400, 600);
    view->show();
    // The table gets its cells over several turns, so posted events are delivered until that work
    // should be done and stays out of the redraws timed below.
    for (int turn = 0; turn < 200; ++turn)
        QCoreApplication::sendPostedEvents();
    if (view->table().rowCount() != count)
        state.SkipWithError("the book was not shown");
    // Drops what the showing added, so that the counters speak of the timed redraws.
    desk.prepare_ms = desk.longest_prepare_ms = desk.prepared = desk.math_reads = 0;
    int step = 0;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The step is raised before use, so the first timed book already differs from the one
        // shown at step 0. Unmoved, the rows equal those shown. Building them is not timed.
        std::vector<PositionRow> rows = BrokerDesk::rows(count, moved ? ++step : 0);
        state.ResumeTiming();
        QElapsedTimer spent;
        spent.start();
        desk.book.set_positions(std::move(rows));
        view->refresh_live_trades_window();
        longest = std::max(longest, static_cast<double>(spent.nsecsElapsed()) / 1e6);
    }
    state.counters["longest_ms"] = longest;
    desk.report(state);
}
BENCHMARK(broker_book_refresh)->Args({2000, 1})->Args({2000, 0})->Unit(benchmark::kMillisecond);

// The start on a broker account: its book of positions comes with the connection, then Live
// Trades is made and shown, as the window's docks open. The time is the longest of the turns from
// the showing until every row has its cells; the counters are the showing's own turn, the turns,
// the rows' preparation over all of them, and the symbols' figures read.
void broker_book_start(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double show_ms = 0;
    double turns = 0;
    double prepare_ms = 0;
    double math_reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto desk = std::make_unique<BrokerDesk>();
        desk->book.set_positions(BrokerDesk::rows(count, 0));
        std::unique_ptr<LiveTradesView> view = desk->make_view();
        view->resize(980, 260);
        QCoreApplication::sendPostedEvents();
        // Making the view may already have prepared rows, and that is not part of the showing.
        desk->prepare_ms = desk->prepared = desk->math_reads = 0;
        const QTableWidget& table = view->table();
        // The row count is compared too, because a table still without rows would pass the loop.
        // The scan runs between turns, outside the timed spans.
        const auto filled = [&] {
            for (int row = 0; row < table.rowCount(); ++row)
                if (!table.cellWidget(row, LiveTradesView::ACTION_COLUMN))
                    return false;
            return table.rowCount() == count;
        };
        QElapsedTimer timer;
        timer.start();
        view->show();
        qint64 longest = timer.nsecsElapsed();
        show_ms += static_cast<double>(longest) / 1e6;
        int turn = 1;
        // The showing counts as turn 1. The limit ends the wait if the table never fills.
        for (; !filled() && turn < 1000; ++turn) {
            const qint64 before = timer.nsecsElapsed();
            QCoreApplication::sendPostedEvents();
            longest = std::max(longest, timer.nsecsElapsed() - before);
        }
        // One more turn is timed after the last cell, to catch work that the filling posted. It is
        // the 1 added to the turns below: filled after three deliveries, turn is 4 and 5 are
        // counted.
        const qint64 before = timer.nsecsElapsed();
        QCoreApplication::sendPostedEvents();
        longest = std::max(longest, timer.nsecsElapsed() - before);
        // Manual time is given in seconds, so the result reported is the longest turn, not the
        // whole start.
        state.SetIterationTime(static_cast<double>(longest) / 1e9);
        turns += turn + 1;
        prepare_ms += desk->prepare_ms;
        math_reads += desk->math_reads;
        view.reset();
        // Objects left to deleteLater are removed only when this event type is asked for, here
        // while the desk they may refer to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        desk.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["show_ms"] = show_ms / runs;
    state.counters["turns"] = turns / runs;
    state.counters["prepare_ms"] = prepare_ms / runs;
    state.counters["math_reads"] = math_reads / runs;
}
BENCHMARK(broker_book_start)
    ->Arg(2000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
