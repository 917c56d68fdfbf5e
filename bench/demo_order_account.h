// Demo account 1001: its store and engine, and the account picked as the Accounts dock picks it,
// with the live trades that order entry reads and its follow-up tells.
#pragma once

#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/symbol_repository.h"
#include "support/fake_time.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/order_entry.h"
#include "trading/orders/selected_account_source.h"

#include <QTemporaryDir>

namespace morvane::test {

inline const TradeSessionId DEMO_SESSION = "demo:1001";
inline const SelectedTradeAccount DEMO_SELECTION =
    parse_selected_trade_account_state(MORVANE_DEMO_PREFIX + "1001");

// A fresh store in which demo account 1001 can carry any number of orders, and its engine, which
// quotes EURUSD at 1.085.
class DemoDesk {
public:
    explicit DemoDesk(const Clock& clock)
        : store(CandleStore::open(_folder.filePath("bench.sqlite"), clock, _secrets).value()) {
        store->symbols().seed_default_symbols().value();
        store->demo_accounts()
            .replace_demo_accounts_cache({Json{{"account_no", "1001"}, {"initial_margin", 1e7}}})
            .value();
        engine = std::make_shared<DemoEngine>(store->db_path(), clock);
        for (int i = 0; i < 2; ++i)
            engine->push_live_bar(":EURUSD", "M1", {.time = clock.now(), .close = 1.085});
    }

private:
    QTemporaryDir _folder;
    SecretProtector _secrets{SecretKey::generate()};

public:
    std::shared_ptr<CandleStore> store;
    std::shared_ptr<DemoEngine> engine;
};

// The desk's account selected, its live trades and the account source that order entry reads.
// The polls that a trade sets off fetch the book again; they are left out, and `live_refresh`
// measures what applying one costs.
class SelectedDemo {
public:
    SelectedDemo(const DemoDesk& desk, const Clock& clock, Scheduler& scheduler, Workers& workers)
        : _client(desk.engine, TradeTransport(_gateway), clock),
          _status(clock),
          _maps(desk.store->symbol_mappings()),
          math(desk.store->symbols(), desk.engine),
          selection({.state = desk.store->state(),
                     .demo_accounts = desk.store->demo_accounts(),
                     .linked_accounts = desk.store->linked_accounts(),
                     .demo_engine = desk.engine,
                     .gateway = _gateway,
                     .status = _status,
                     .clock = clock,
                     .gates = RELEASE_GATES}),
          monitor({.selection = selection,
                   .book = book,
                   .client = _client,
                   .symbol_maps = _maps,
                   .linked_accounts = desk.store->linked_accounts(),
                   .workers = workers,
                   .clock = clock,
                   .scheduler = scheduler}),
          source({selection, book, _client, _maps, desk.store->linked_accounts(), math,
                  selection.session_refusal()}) {
        selection.select_demo("1001");
        monitor.set_poll_runner([](auto, bool, auto) { return true; });
    }

private:
    std::shared_ptr<BrokerGateway> _gateway = make_detached_gateway();
    TradeClient _client;
    StatusMessages _status;
    AccountSymbolMaps _maps;

public:
    LocalTradeMath math;
    AccountSelection selection;
    LiveBook book;
    LiveTradesMonitor monitor;
    SelectedAccountSource source;
};

} // namespace morvane::test
