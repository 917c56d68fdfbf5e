#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/refusal.h"
#include "support/sandbox.h"
#include "support/temporary_store.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/account_trading.h"
#include "trading/demo/demo_engine.h"

#include <deque>

namespace morvane {
namespace {

// The one error for which `DeskGateway` asks for a reconnect.
const Error LOST{"connection reset"};

// Passes commands to the stand-in's desk, unless a failure is scripted.
class DeskGateway final : public BrokerGateway {
public:
    explicit DeskGateway(standin::TradeDesk& desk) : _desk(desk) {}

    TradeEngineResult<Json> proxy_call(const TradeSessionId&, const Json& request, Millis,
                                       const std::stop_token&) override {
        // Recorded before the scripted failure is looked at, so failed sends count too.
        requests.push_back(request);
        // Each call uses up one scripted failure, oldest first. With none left, the desk's answer
        // is wrapped in "data".
        if (failures.empty())
            return Json{{"data", _desk.answer(first_text(request, {"cmd"}), request).value()}};
        const TradeError failure = failures.front();
        failures.pop_front();
        return std::unexpected(failure);
    }
    bool socket_connected(const TradeSessionId&) const override { return true; }
    Result<TradeConnectionContext> ensure_socket_connected(const TradeConnectionContext& connection,
                                                           const QString& symbol,
                                                           StatusUpdates updates,
                                                           const std::stop_token& stop) override {
        // Ensuring a connection counts as a connect and yields a new session, so a single order
        // already uses up one.
        return reconnect(connection.account_id, symbol, updates, stop);
    }
    Result<TradeConnectionContext> reconnect(std::int64_t id, const QString&, StatusUpdates,
                                             const std::stop_token&) override {
        // Counted before the comparison, so a failed attempt shows as well: with a limit of 1, the
        // second call fails and `connects` reads 2.
        if (++connects > most_connects)
            return fail("gateway is down");
        // The session carries the number of its connect, so a recorded request tells which
        // connection it went out on.
        return TradeConnectionContext{BROKER_GATEWAY_HOST, 443,
                                      "broker-gateway:" + QString::number(connects), id};
    }
    bool error_needs_reconnect(const Error& error) const override { return error == LOST; }
    Result<> ensure_required_broker_time_context() override { return time; }
    // Only the message "passing" counts as transient. Any other time error has to stop the change.
    bool broker_time_error_is_transient(const Error& error) const override {
        return error.message == "passing";
    }
    std::vector<PositionRow> enrich_time_fields(std::vector<PositionRow> rows,
                                                const MonitorAccountKey&) const override {
        return rows;
    }

    std::vector<Json> requests;
    std::deque<TradeError> failures;
    Result<> time;
    int connects = 0;
    // High enough to stay out of the way unless a test lowers it.
    int most_connects = 100;

private:
    standin::TradeDesk& _desk;
};

// Our GOLD is the broker's XAUUSD, and our XAUUSD its BTCUSD: mapping twice hits the wrong one.
class AccountTrade : public testing::Test {
protected:
    static inline const OrderRequest BUY{.symbol = "GOLD", .volume = 0.3, .sl = 1000, .tp = 9000};

    AccountTrade() {
        EXPECT_TRUE(succeeded(server.start()));
        EXPECT_TRUE(store->linked_accounts().upsert_broker_account_cache(
            {{"id", 4}, {"login", standin::TradeDesk::ACCOUNT_NUMBER}}));
        // Account 4 exists in both families, and tests switch between them, so both get the same
        // mappings.
        for (const auto family : {MappingFamily::Remote, MappingFamily::Broker}) {
            EXPECT_TRUE(maps.set_account_broker_symbol_mapping({family, 4}, "GOLD", "XAUUSD"));
            EXPECT_TRUE(maps.set_account_broker_symbol_mapping({family, 4}, "XAUUSD", "BTCUSD"));
        }
        // Comes last because the snapshot is made from the mappings and the cached account set up
        // above.
        select("broker:local:4", ON_GATEWAY);
    }

    // The whole snapshot is replaced, so positions and orders from an earlier `poll` are gone
    // afterwards.
    void select(const char* key, const TradeConnectionContext& connection) {
        account = make_account_snapshot(parse_selected_trade_account_state(key), connection, maps,
                                        store->linked_accounts());
    }
    TradeConnectionContext on_relay() {
        return {"127.0.0.1", server.relay().tcp_port(),
                standin::Relay::SESSION + "::" + server.token()};
    }
    // Edits to `account` count from the next call on. The callback only counts refusals and
    // changes no selection.
    AccountTrading trading() {
        return {client, account, [this](const TradeConnectionContext&) { ++refusals; }};
    }
    void poll() {
        account.positions = trading().queries().positions_list().value();
        account.pending_orders = trading().queries().pending_orders_list().value();
    }
    // Needs at least one recorded request, since `back()` on an empty vector is undefined.
    const Json& sent() { return gateway->requests.back(); }

    // Connects are numbered from 1, so session 0 is one that `DeskGateway` never handed out.
    const TradeConnectionContext ON_GATEWAY{BROKER_GATEWAY_HOST, 443, "broker-gateway:0"};
    // Members are built in this order and destroyed in reverse: the clock comes before those that
    // take it, and the server before the gateway that refers to its desk.
    FakeClock clock;
    standin::StandIn server{{}, &clock};
    TemporaryStore store{clock};
    AccountSymbolMaps maps{store->symbol_mappings()};
    std::shared_ptr<DeskGateway> gateway = std::make_shared<DeskGateway>(server.desk());
    TradeClient client{std::make_shared<DemoEngine>(store->db_path(), clock),
                       TradeTransport(gateway), clock};
    AccountSnapshot account;
    int refusals = 0;
};

TEST_F(AccountTrade, ARemoteAccountSendsBrokerSymbolsAndShowsOurs) {
    select("morvane:remote:4", on_relay());
    // Small letters find the mapping too: "gold" goes out as XAUUSD and comes back as GOLD.
    ASSERT_TRUE(trading().order_create({.symbol = "gold", .volume = 1, .tp = 9e6}));
    EXPECT_TRUE(has_fields(server.relay().requests().back(), "{'symbol':'XAUUSD'}"));
    const PositionRow position = trading().queries().positions_list("GOLD")->at(0);
    EXPECT_EQ(position.symbol, "GOLD");
    EXPECT_EQ(position.tp, 9e6) << "only the gateway's rows are repaired";
    EXPECT_EQ(refusal(trading().open_market_order(BUY)),
              "Remote Account Trade Engine does not support order.create.");
    EXPECT_EQ(gateway->connects, 0);
}

TEST_F(AccountTrade, ALeftOverDemoSessionNeverTakesARealAccountsTrades) {
    select("broker:local:4", {DEMO_LOCAL_HOST, DEMO_LOCAL_PORT, "demo:1"});
    const QString message = remote_account_not_connected_message(account.selection);
    EXPECT_EQ(refusal(trading().queries().positions_list()), message);
    EXPECT_EQ(refusal(trading().queries().symbol_tick("GOLD")), message);
    // Reads are refused with the same message but do not call back. Only the three trades that
    // follow do.
    EXPECT_EQ(refusals, 0);
    EXPECT_EQ(refusal(trading().order_create(BUY)), message);
    EXPECT_EQ(refusal(trading().position_close({1})), message);
    EXPECT_EQ(refusal(trading().pending_order_cancel({1})), message);
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(refusal(trading().open_market_order(BUY)),
              "Broker account is not connected to mv_broker.");
}

TEST_F(AccountTrade, AMarketOrderIsResentOnlyWhenItCannotHaveBeenCarriedOut) {
    struct Case {
        TradeError failure;
        int most_connects;
        const char* outcome;
        std::size_t sends;
        int connects;
    };
    // In the first row, connect 1 opens session 1, the send fails, connect 2 opens session 2 and
    // the resend is accepted. With `Delivery::Unknown` the connection is renewed but the order is
    // not resent, since it may have been carried out and a second one would double it. Its own
    // error is kept even if the reconnect fails. An error other than `LOST` causes no reconnect.
    for (const Case& test : std::initializer_list<Case>{
             {{LOST, Delivery::NotSent}, 2, "(accepted)", 2, 2},
             {{LOST, Delivery::Refused}, 2, "(accepted)", 2, 2},
             {{LOST, Delivery::Unknown}, 2, "connection reset", 1, 2},
             {{LOST, Delivery::Unknown}, 1, "connection reset", 1, 2},
             {{LOST, Delivery::NotSent}, 1, "gateway is down", 1, 2},
             {{{"no money"}, Delivery::Refused}, 2, "no money", 1, 1},
         }) {
        // The gateway is shared by all cases, so its records and limits are set afresh for each.
        gateway->requests.clear();
        gateway->connects = 0;
        gateway->most_connects = test.most_connects;
        gateway->failures = {test.failure};
        EXPECT_EQ(refusal(trading().open_market_order(BUY)), test.outcome);
        EXPECT_EQ(gateway->requests.size(), test.sends) << test.outcome;
        EXPECT_EQ(gateway->connects, test.connects) << test.outcome;
        // The first send uses session 1 and the resend session 2, so the session number equals the
        // number of sends.
        EXPECT_EQ(first_text(sent(), {"session"}), "broker-gateway:" + QString::number(test.sends));
        EXPECT_TRUE(has_fields(sent(), "{'symbol':'XAUUSD'}"));
    }
}

TEST_F(AccountTrade, SymbolDataIsAskedForTwiceAtMost) {
    gateway->failures = {{LOST}};
    // Symbol data keeps the broker's name: the answer says XAUUSD, not GOLD.
    EXPECT_EQ(trading().queries().symbol_info("GOLD")->symbol, "XAUUSD");
    // Three failures are scripted but only two are used, which with the two requests above makes
    // four.
    gateway->failures = {{LOST}, {LOST}, {LOST}};
    EXPECT_EQ(refusal(trading().queries().symbol_tick("GOLD")), LOST.message);
    EXPECT_EQ(gateway->requests.size(), 4);
}

TEST_F(AccountTrade, ABrokerChangeKeepsTheOtherLevel) {
    const Ticket ticket = trading().open_market_order(BUY)->position;
    // An explicit 0.0 is sent as a stop-loss of 0, while the take-profit left out is filled in
    // with the 9000 it had.
    EXPECT_EQ(trading().position_modify({ticket, "GOLD", 0.0})->tp, 9000);
    EXPECT_TRUE(has_fields(sent(), "{'symbol':'XAUUSD','sl':0,'tp':9000}"));

    poll();
    const std::size_t before = gateway->requests.size();
    ASSERT_TRUE(trading().position_modify({.ticket = ticket, .symbol = "GOLD", .tp = 9e6}));
    EXPECT_EQ(gateway->requests.size(), before + 1) << "the snapshot knew the stop-loss";
    poll();
    EXPECT_EQ(account.positions.at(0).tp, 9000) << "an implausible level is not shown";

    // A lasting time error stops the change before it is made. A transient one lets it go ahead.
    gateway->time = fail("no clock");
    EXPECT_EQ(refusal(trading().position_modify({ticket})), "no clock");
    gateway->time = fail("passing");
    EXPECT_TRUE(trading().position_modify({ticket}));
}

TEST_F(AccountTrade, AGatewayCloseNamesVolumeAndSide) {
    for (const char* key : {"morvane:remote:4", "broker:local:4"}) {
        select(key, ON_GATEWAY);
        const Ticket ticket = trading().order_create({"GOLD", OrderKind::Sell, 0.3})->position;
        // No volume is given, so the open position supplies the 0.3 and the side.
        ASSERT_TRUE(trading().position_close({ticket, "GOLD"}));
        EXPECT_TRUE(has_fields(
            sent(), "{'symbol':'XAUUSD','volume':0.3,'position_volume':0.3,'side':'sell'}"));
    }

    const Ticket ticket = trading().order_create(BUY)->position;
    EXPECT_EQ(refusal(trading().position_close({ticket, "GOLD", 0.5})),
              "Close volume is greater than the current open position volume.");
    EXPECT_EQ(refusal(trading().position_close({ticket, "GOLD", 0.0})), "close volume is invalid");
    // Slightly above the open 0.3, but within the tolerance. It closes the whole position, so the
    // next close finds none.
    EXPECT_TRUE(trading().position_close({ticket, "GOLD", 0.3 + 1e-10}));
    EXPECT_EQ(refusal(trading().position_close({ticket, "GOLD"})), "position not found");
}

TEST_F(AccountTrade, OnTheGatewayOnlyAKnownPendingOrderIsChanged) {
    const QString unconfirmed = "Pending order is not confirmed as a live pending order.";
    const Ticket ticket = trading().order_create({"GOLD", OrderKind::BuyLimit, 1, 1500})->order;
    const PendingOrderChange change{ticket, "GOLD", 1400};
    // The desk does hold this order, but the snapshot has neither polled nor tracked it, and that
    // is what counts.
    EXPECT_EQ(refusal(trading().pending_order_modify(change)), unconfirmed);

    account.tracked_orders = {{ticket, "GOLD", OrderKind::BuyLimit}};
    EXPECT_TRUE(trading().pending_order_modify(change));
    // The ticket matches the tracked order, but the symbol does not.
    EXPECT_EQ(refusal(trading().pending_order_cancel({ticket, "EURUSD"})), unconfirmed);
    // A pending row with the same ticket outweighs the tracked order, and with this type it does
    // not confirm it.
    account.pending_orders = {{.ticket = ticket, .fields = json_literal("{'type':0}")}};
    EXPECT_EQ(refusal(trading().pending_order_modify(change)), unconfirmed);
}

TEST_F(AccountTrade, WhatTheGatewayCannotDoGoesToTheTradeManager) {
    const ScopedEnvironment base("MORVANE_METAMANAGER_BASE_URL", server.base_url().toUtf8());
    const ScopedEnvironment token("MV_METAMANAGER_SERVICE_TOKEN", server.token().toUtf8());
    const TradeError unsupported({"no", "MV_METAMANAGER_HTTP_COMMAND_UNSUPPORTED"});
    QStringList symbols;
    QObject::connect(&server.server(), &standin::Server::request_received,
                     [&](const standin::Request& request) {
                         symbols << first_text(parse_json(request.body).value(), {"symbol"});
                     });
    const Ticket ticket = trading().order_create({"GOLD", OrderKind::BuyLimit, 1, 1500})->order;
    // Without this the gateway account would refuse the change as unconfirmed, as in the test
    // above.
    poll();

    gateway->failures = {unsupported};
    ASSERT_TRUE(trading().pending_order_modify({ticket, "GOLD", 1400}));
    poll();
    EXPECT_EQ(account.pending_orders.at(0).price, 1400);
    gateway->failures = {unsupported};
    // Only the ticket is given, so the symbol has to come from the polled order.
    ASSERT_TRUE(trading().pending_order_cancel({ticket}));
    poll();
    EXPECT_TRUE(account.pending_orders.empty());

    select("morvane:remote:4", on_relay());
    server.relay().script({R"({"error":"MV_METAMANAGER_HTTP_COMMAND_UNSUPPORTED"})"});
    // On the relay the same error goes back to the caller. The list below still holds just the two
    // earlier requests, both with the broker's symbol.
    EXPECT_EQ(refusal(trading().pending_order_cancel({ticket, "GOLD"})), unsupported.code);
    EXPECT_EQ(symbols, QStringList({"XAUUSD", "XAUUSD"}));
}

} // namespace
} // namespace morvane
