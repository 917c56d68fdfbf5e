#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "data/market/candle_payload.h"
#include "data/storage/candle_store.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/state_repository.h"
#include "data/storage/symbol_repository.h"
#include "demo_order_account.h"
#include "support/fake_time.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/order_entry.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

using test::DEMO_SESSION;
using test::DemoDesk;
using test::DemoOrderAccount;

class OneChart final : public OrderCharts {
public:
    std::optional<QString> symbol(int) const override { return QString("EURUSD"); }
    double last_price(int) const override { return 1.085; }
    void clear_parallel_draft(int) override {}
};

class Opened final : public OrderFollowUp {
public:
    void position_opened(const OpenedPosition& position) override { ticket = position.ticket; }
    void pending_order_placed(const PendingOrderState&, bool) override {}
    void kick_sync_burst() override {}

    Ticket ticket = 0;
};

// A demo Magic market trade from the request to the last step of its set-up, with positions open.
void demo_magic_trade(benchmark::State& state) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    const DemoDesk desk(clock);
    const auto& store = desk.store;
    const auto& engine = desk.engine;
    store->state()
        .set_state(MONEY_MANAGEMENT_SETTINGS_KEY, R"({"risk": {"fixed": {"value": 100}}})")
        .value();
    for (std::int64_t i = 0; i < state.range(0); ++i)
        engine->order_create(DEMO_SESSION, {"EURUSD", OrderKind::Buy, 0.1, {}, 1.0, 1.2}).value();

    Workers workers;
    StatusMessages status(clock);
    LocalTradeMath math(store->symbols(), engine);
    PendingOrderStates pending;
    DemoOrderAccount account(engine, clock);
    OneChart charts;
    Opened opened;
    OrderEntry entry(
        {clock, scheduler, workers, status, store->state(), math, pending, {}, [](Millis) {}});
    entry.set_account_source(&account);
    entry.set_charts(&charts);
    entry.set_follow_up(&opened);

    for (auto _ : state) {
        opened.ticket = 0;
        entry.request_magic_trade(1, 1.0860, 1.0835, RiskOrderType::Market);
        while (opened.ticket == 0) {
            scheduler.run_due();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.PauseTiming();
        engine->position_close(DEMO_SESSION, {.ticket = opened.ticket}).value();
        state.ResumeTiming();
    }
}
BENCHMARK(demo_magic_trade)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// One record saved into a store that holds many.
void mm_state_save(benchmark::State& state) {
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
    for (std::int64_t i = 1; i <= state.range(0); ++i)
        records.save(position_uid("trade-account:demo:1001", i), record(i)).value();
    Ticket ticket = 1;
    for (auto _ : state) {
        records.save(position_uid("trade-account:demo:1001", ticket), record(ticket)).value();
        ticket = ticket % state.range(0) + 1;
    }
}
BENCHMARK(mm_state_save)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
