/*
 * Builds the demo account, price and settings set-up that the order tests start from, and the
 * helpers that move it along. The constructor seeds the store, hooks the fakes to order entry and
 * collects toasts. After that a test sets a price with quote(), acts, and calls settle() to let
 * posted turns and worker answers run. Account snapshots are read from the same engine the
 * commands change, so a test sees the effect of an order at once.
 */
#include "order_fixture.h"

#include "data/storage/demo_account_repository.h"
#include "data/storage/symbol_repository.h"
#include "trading/commands/broker_gateway.h"

namespace morvane {

// The members are set in the order they are declared, so _engine takes its copy of the pointer
// before _client moves the parameter away. Swapping those two declarations would leave _engine
// null.
DemoAccount::DemoAccount(std::shared_ptr<DemoEngine> engine, const Clock& clock,
                         const QString& account_no)
    : connected{DEMO_LOCAL_HOST, DEMO_LOCAL_PORT, "demo:" + account_no},
      _engine(engine),
      _selection(parse_selected_trade_account_state(MORVANE_DEMO_PREFIX + account_no)),
      _client(std::move(engine), TradeTransport(make_detached_gateway()), clock) {}

AccountTrading DemoAccount::trading() const {
    AccountSnapshot snapshot{.selection = _selection, .connection = connected};
    // With polled off, the snapshot keeps its selection and connection but its book fields stay
    // unset. A session the engine cannot answer for gives empty lists instead, so the two states
    // stay distinct.
    if (polled) {
        snapshot.positions =
            _engine->positions(connected.session).value_or(std::vector<PositionRow>{});
        snapshot.pending_orders =
            _engine->pending_orders(connected.session).value_or(std::vector<PendingOrderRow>{});
    }
    return {_client, snapshot};
}

std::optional<QString> Charts::symbol(int chart_id) const {
    const auto found = symbols.find(chart_id);
    return found == symbols.end() ? std::nullopt : std::optional(found->second);
}

double Charts::last_price(int chart_id) const {
    const auto found = prices.find(chart_id);
    // A chart without a price gives 0.0 and not a missing value.
    return found == prices.end() ? 0.0 : found->second;
}

OrderFixture::OrderFixture() {
    EXPECT_TRUE(succeeded(store->symbols().seed_default_symbols()));
    EXPECT_TRUE(succeeded(store->demo_accounts().replace_demo_accounts_cache(
        {Json{{"account_no", "1001"}, {"initial_margin", 10000}, {"leverage", 100}}})));
    entry.set_account_source(&account);
    entry.set_charts(&charts);
    entry.set_follow_up(&follow_up);
    entry.set_latency(&latency);
    // The toasts are kept in order of arrival, so last_toast() and last_message() read the newest
    // from the back.
    QObject::connect(&status, &StatusMessages::toast_requested,
                     [this](const ToastRequest& toast) { toasts.push_back(toast); });
    store_settings(R"({"risk_mode": "fixed", "risk": {"fixed": {"value": 100}}})");
}

void OrderFixture::quote(const QString& symbol, double price) {
    push(symbol, price, price, price);
    push(symbol, price, price, price);
}

void OrderFixture::push(const QString& symbol, double low, double high, double close) {
    // Integer division drops the seconds, so 125 becomes 120. Pushes within one minute therefore
    // update the same bar.
    const EpochSeconds minute = clock.now() / 60 * 60;
    engine->push_live_bar(
        ':' + symbol, "M1",
        {.time = minute, .open = close, .high = high, .low = low, .close = close});
}

void OrderFixture::store_settings(const QString& json) {
    EXPECT_TRUE(succeeded(store->state().set_state(MONEY_MANAGEMENT_SETTINGS_KEY, json)));
}

// The fake clock is never advanced here, so a timer set for later stays pending until the test
// moves time itself. The 50 rounds bound the loop when turns keep posting new ones.
void OrderFixture::settle() {
    for (int round = 0; round < 50; ++round) {
        scheduler.run_due();
        const std::optional<Millis> due = scheduler.next_due();
        if (workers.is_idle() && (!due || *due > clock.monotonic()))
            return;
        // A failed wait leaves settle() and marks the test as failed, but the calling test runs
        // on.
        if (!workers.is_idle())
            ASSERT_TRUE(wait_until([&] { return workers.is_idle(); }));
    }
}

Ticket PositionFixture::open(Side side, double volume, double price, std::optional<double> sl,
                             std::optional<double> tp) {
    // The price has to be there before the order, since a market order carries no price of its
    // own: the fourth field is left empty.
    quote("EURUSD", price);
    const OrderRequest order{
        "EURUSD", side == Side::Buy ? OrderKind::Buy : OrderKind::Sell, volume, {}, sl, tp};
    return engine->order_create(SESSION, order).value().position;
}

PositionRow PositionFixture::position(Ticket ticket) {
    for (const PositionRow& row : positions()) {
        if (row.ticket == ticket)
            return row;
    }
    // An unknown ticket, such as one already closed, gives a default row, so callers compare
    // fields and need no null check.
    return {};
}

} // namespace morvane
