/*
 * Builds the shared test setup by wiring the demo engine, the account selection and the monitor to
 * one store and one clock. Helpers then fill the account caches, set or read the stored selection,
 * and trade on the demo engine directly. A symbol needs a quote before an order on it, and monitor
 * polls stay queued until the test releases them.
 */
#include "accounts_fixture.h"

#include <QCoreApplication>
#include <QThread>

namespace morvane {

bool HeldPolls::is_gui_thread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Members initialise in the header's declaration order, so store and clock must stay declared
// above demo, and demo, gateway and status above selection.
AccountsTest::AccountsTest(ReleaseGates gates)
    : demo(std::make_shared<DemoEngine>(store->db_path(), clock)),
      selection({.state = store->state(),
                 .demo_accounts = store->demo_accounts(),
                 .linked_accounts = store->linked_accounts(),
                 .demo_engine = demo,
                 .gateway = gateway,
                 .status = status,
                 .clock = clock,
                 .gates = gates}),
      monitor({.selection = selection,
               .book = book,
               .client = TradeClient(demo, TradeTransport(gateway), clock),
               .symbol_maps = maps,
               .linked_accounts = store->linked_accounts(),
               .workers = workers,
               .clock = clock,
               .scheduler = scheduler}) {
    EXPECT_TRUE(succeeded(store->symbols().seed_default_symbols()));
    monitor.set_poll_runner(polls.runner());
    // The lambda writes to notices, which is declared before status and so outlives this
    // connection.
    QObject::connect(&status, &StatusMessages::toast_requested,
                     [this](const ToastRequest& toast) { notices << toast.message; });
}

void AccountsTest::cache_demo_accounts(const std::vector<Json>& accounts) {
    ASSERT_TRUE(succeeded(store->demo_accounts().replace_demo_accounts_cache(accounts)));
}

void AccountsTest::cache_remote_accounts(const std::vector<Json>& accounts) {
    ASSERT_TRUE(succeeded(store->linked_accounts().replace_remote_accounts_cache(accounts)));
    store->linked_accounts().wait_for_queued();
}

QString AccountsTest::stored_selection() {
    return store->state().get_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, "(none)").value();
}

void AccountsTest::store_selection(const QString& key) {
    ASSERT_TRUE(succeeded(store->state().set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, key)));
}

void AccountsTest::quote(double price, const QString& symbol) {
    // Integer division rounds down to the start of the minute: 125 becomes 120. Both pushes
    // therefore carry the same bar time.
    const EpochSeconds minute = clock.now() / 60 * 60;
    for (int i = 0; i < 2; ++i) {
        demo->push_live_bar(
            ':' + symbol, "M1",
            {.time = minute, .open = price, .high = price, .low = price, .close = price});
    }
}

Ticket AccountsTest::buy(const QString& account_no, double volume, double sl) {
    OrderRequest order;
    order.symbol = "EURUSD";
    order.kind = OrderKind::Buy;
    order.volume = volume;
    // The default of 0 leaves order.sl unset.
    if (sl > 0)
        order.sl = sl;
    return demo->order_create(make_demo_session(account_no), order).value().position;
}

} // namespace morvane
