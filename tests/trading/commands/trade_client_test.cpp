#include "base/core/workers.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/refusal.h"
#include "support/sandbox.h"
#include "support/temporary_store.h"
#include "trading/commands/broker_gateway.h"
#include "trading/commands/trade_client.h"
#include "trading/demo/demo_engine.h"

#include <QFile>
#include <cmath>

namespace morvane {
namespace {

class TradeCommands : public testing::Test {
protected:
    static inline const QString TOKEN = "s3cret-token";
    static inline const TradeSessionId SESSION = standin::Relay::SESSION + "::" + TOKEN;
    static inline const OrderRequest BUY{.symbol = " eurusd", .volume = 0.3};

    TradeCommands() { EXPECT_TRUE(succeeded(server.start())); }

    TradeConnectionContext tcp() { return {"127.0.0.1", relay.tcp_port(), SESSION}; }
    TradeConnectionContext http() { return {relay.http_url(), 443, SESSION}; }
    TradeClient client_waiting(Millis longest) {
        return {demo, TradeTransport(make_detached_gateway(), longest), clock};
    }
    void reply(QByteArray bytes) { relay.script({bytes.replace('\'', '"')}); }
    const Json& sent() { return relay.requests().back(); }

    FakeClock clock;
    standin::StandIn server{{.token = TOKEN}, &clock};
    standin::Relay& relay = server.relay();
    TemporaryStore store{clock};
    std::shared_ptr<DemoEngine> demo = std::make_shared<DemoEngine>(store->db_path(), clock);
    TradeClient client = client_waiting(20s);
};

class OnEitherRoad : public TradeCommands, public testing::WithParamInterface<bool> {
protected:
    TradeConnectionContext link = GetParam() ? http() : tcp();
};
INSTANTIATE_TEST_SUITE_P(Relay, OnEitherRoad, testing::Bool(),
                         [](const auto& road) { return road.param ? "Http" : "Tcp"; });

TEST_P(OnEitherRoad, APositionIsOpenedChangedAndClosed) {
    EXPECT_EQ(client.mt5_connect({link.host, link.port, "7", "pw", "Live", TOKEN}).value(),
              SESSION);

    const OrderResult opened = client.order_create(link, BUY).value();
    EXPECT_TRUE(has_fields(sent(), "{'session':'standin-session','token':'s3cret-token',"
                                   "'symbol':'EURUSD','order_type':'buy','deviation':20,"
                                   "'magic':2026,'comment':'Morvane-classic','fastExecute':true}"));
    EXPECT_EQ(field(sent(), "clientRequestId"), field(sent(), "id"));
    EXPECT_EQ(opened.price, client.symbol_tick(link, "EURUSD")->ask);

    ASSERT_TRUE(client.position_modify(link, {.ticket = opened.position, .sl = 0.9}));
    EXPECT_FALSE(sent().contains("tp"));
    EXPECT_EQ(client.position_close(link, {opened.position, {}, 0.1, Side::Buy, -0.3})->retcode,
              RETCODE_DONE_PARTIAL);
    EXPECT_TRUE(
        has_fields(sent(), "{'positionSide':'buy','position_volume':0.3,'fastExecute':true}"));

    const auto positions = client.positions_list(link).value();
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0].volume, 0.2);
    EXPECT_EQ(positions[0].sl, 0.9);

    ASSERT_TRUE(client.position_close(link, {.ticket = opened.position, .side = Side::Buy}));
    EXPECT_TRUE(has_fields(sent(), "{'volume':null,'fastExecute':null}"));
    EXPECT_EQ(refusal(client.position_close(link, {opened.position})), "position not found");
    // The desk's deals carry the broker's time, which is ahead of UTC.
    const auto deals = client.history_get(link, {.to = clock.now() + 86'400}).value();
    ASSERT_EQ(deals.size(), 3);
    EXPECT_TRUE(
        has_fields(deals[2], "{'entry':1,'reason':0,'volume':0.2,'commission':0,'swap':0}"));
    EXPECT_NEAR(as_number(field(deals[1], "profit")).value() +
                    as_number(field(deals[2], "profit")).value(),
                (client.symbol_tick(link, "EURUSD")->bid - opened.price) * 100'000 * 0.3, 0.02);
    EXPECT_TRUE(client.history_get(link, {.from = clock.now() + 86'400})->empty());
}

TEST_P(OnEitherRoad, APendingOrderIsPlacedMovedAndCancelled) {
    const Ticket ticket =
        client.order_create(link, {"EURUSD", OrderKind::SellLimit, 1, 1.5, 1.6})->order;
    EXPECT_FALSE(sent().contains("fastExecute"));
    ASSERT_TRUE(client.pending_order_modify(link, {.ticket = ticket, .price = 1.4}));
    EXPECT_TRUE(sent().contains("sl") && sent()["sl"].is_null());

    const PendingOrderRow order = client.pending_orders_list(link, "eurusd")->at(0);
    EXPECT_EQ(std::tuple(order.kind, order.price, order.sl),
              std::tuple(OrderKind::SellLimit, 1.4, 1.6));
    ASSERT_TRUE(client.pending_order_cancel(link, {ticket}));
    EXPECT_TRUE(client.pending_orders_list(link)->empty());
}

TEST_P(OnEitherRoad, AccountAndSymbolDataAndASizedOrder) {
    EXPECT_EQ(client.account_info(link)->balance, 10'000);
    EXPECT_TRUE(has_fields(*client.broker_time(link), "{'broker_utc_offset_sec':7200}"));
    EXPECT_EQ(client.symbol_info(link, "EURUSD")->digits, 5);
    EXPECT_EQ(client.symbol_costs(link, "EURUSD", 2)->pip_value, 20);
    const double stop = client.symbol_tick(link, "EURUSD")->bid - 0.002;
    EXPECT_EQ(client.position_create_magic(link, {"EURUSD", Side::Buy, 100, stop})->volume, 0.5);

    reply("{'ok':false}");
    reply("{'ok':1,'data':{'symbols':['b','A','b']}}");
    EXPECT_EQ(client.symbols_list(link).value(), QStringList({"A", "b"}));
    EXPECT_TRUE(has_fields(sent(), "{'cmd':'symbols.list'}"));

    reply("{'ok':true,'data':{'items':[{'Position':5,'Symbol':'x\xff'},7]}}");
    EXPECT_EQ(client.positions_list(link)->size(), 1);
    reply("{'ok':true,'data':{'deals':[{}]}}");
    EXPECT_EQ(client.history_get(link, {})->size(), GetParam() ? 1 : 0);
}

TEST_P(OnEitherRoad, WhatMakesAnOrderFail) {
    for (const auto& [answer, wanted] : std::initializer_list<std::pair<const char*, const char*>>{
             {"{'ok':true}", "(accepted)"},
             {"{'ok':true,'data':{'retcode':'10008'}}", "(accepted)"},
             {"{'ok':true,'data':{'retcode':'queued'}}", "(accepted)"},
             {"{'ok':true,'data':{'retcode':10019,'result':{'comment2':'No money'}}}", "No money"},
             {"{'ok':true,'data':{'result':{'retcode':0}}}", "trade failed (retcode=0)"},
             {"{'ok':false}", "error"},
             {"{'ok':0,'error':'closed'}", "closed"},
             {"{'error':{'code':'BUSY'}}", "BUSY"},
             {"{'ok':false,'error':{'code':'X','message':'bad s3cret-token'}}", "bad ***"},
         }) {
        reply(answer);
        EXPECT_EQ(refusal(client.order_create(link, BUY)), wanted) << answer;
    }
    reply("[]");
    EXPECT_TRUE(refusal(client.order_create(link, BUY)).startsWith("invalid JSON response"));
    reply("{'ok':true,'data':{}}");
    EXPECT_EQ(refusal(client.mt5_connect({.host = link.host, .port = link.port, .token = TOKEN})),
              "empty session");
}

TEST_F(TradeCommands, UnfitRequestsNeverGoOut) {
    const double nan = std::nan("");
    for (const char* session : {" ", "::token"})
        EXPECT_EQ(refusal(client.order_create({"127.0.0.1", 1, session}, {})), "not connected");
    EXPECT_EQ(refusal(client.account_info({relay.http_url(), 1, "id::"})),
              "desktop token is not available");
    EXPECT_EQ(refusal(client.account_info({"127.0.0.1", relay.tcp_port() + 65536, SESSION})),
              "invalid address");
    EXPECT_EQ(refusal(client.symbol_tick(tcp(), " ")), "symbol is required");
    EXPECT_EQ(refusal(client.pending_order_cancel(tcp(), {})), "order ticket is required");
    EXPECT_EQ(refusal(client.position_create_magic(tcp(), {"EURUSD", Side::Buy, 1, nan})),
              "stop loss is required");
    for (const double bad : {-1.0, nan, HUGE_VAL}) {
        EXPECT_EQ(refusal(client.order_create(tcp(), {"EURUSD", OrderKind::Buy, bad})),
                  "invalid lot size");
        EXPECT_EQ(refusal(client.pending_order_modify(tcp(), {1, {}, bad})), "invalid price");
        EXPECT_EQ(refusal(client.position_modify(tcp(), {1, {}, bad})), "invalid stops");
        EXPECT_EQ(refusal(client.position_close(tcp(), {1, {}, bad})), "close volume is invalid");
    }
    EXPECT_TRUE(relay.requests().empty());
}

TEST_F(TradeCommands, ABrokenTcpRelayFailsInTimeAndGetsTheOrderOnce) {
    const TradeClient hasty = client_waiting(300ms);
    for (const auto& [script, wanted] :
         std::initializer_list<std::pair<standin::Relay::ScriptedReply, const char*>>{
             {{""}, "empty response"},
             {{"", false}, "timed out"},
             {{R"({"ok":true})", false}, "timed out"},
             {{"? s3cret-token\n{}\n"}, "invalid JSON response: ? ***"},
         }) {
        const std::size_t before = relay.requests().size();
        relay.script(script);
        const auto result = hasty.order_create(tcp(), BUY);
        ASSERT_EQ(refusal(result), wanted);
        EXPECT_EQ(result.error().delivery, Delivery::Unknown);
        EXPECT_EQ(relay.requests().size(), before + 1);
    }

    server.server().shut_down();
    const auto refused = client.order_create({"127.0.0.1", server.server().port(), SESSION}, BUY);
    ASSERT_EQ(refusal(refused), "connection refused");
    EXPECT_EQ(refused.error().delivery, Delivery::NotSent);
}

TEST_F(TradeCommands, ABrokenHttpRelayFailsInTimeAndGetsTheOrderOnce) {
    using namespace standin::fault;
    const TradeClient hasty = client_waiting(500ms);
    int count = 0;
    for (const auto& [fault, wanted] :
         std::initializer_list<std::pair<standin::Fault, const char*>>{
             {Stall{}, "timed out"},
             {Drop{}, "connection reset"},
             {Answer{{.status = 502, .body = "<html>"}}, "HTTP 502"},
             {Answer{{.status = 409, .body = R"({"error":{"code":"BUSY"}})"}}, "BUSY"},
         }) {
        server.faults().add(standin::Relay::HTTP_PATH, fault);
        const auto result = hasty.order_create(http(), BUY);
        ASSERT_EQ(refusal(result), wanted);
        EXPECT_EQ(result.error().delivery, Delivery::Unknown);
        EXPECT_EQ(server.server().request_count(), ++count);
    }
}

TEST_F(TradeCommands, AWorkerStopsWaitingAtShutdown) {
    relay.script({"", false});
    Workers workers;
    QObject receiver;
    workers.run(
        &receiver,
        [client = client, link = tcp()](std::stop_token stop) {
            return client.stoppable_by(stop).account_info(link);
        },
        [](const auto&) {});
    ASSERT_TRUE(wait_until([&] { return !relay.requests().empty(); }));
    EXPECT_TRUE(workers.stop(5s));
}

TEST_F(TradeCommands, ADemoSessionStaysInTheProcess) {
    ASSERT_TRUE(succeeded(store->symbols().seed_default_symbols()));
    const CandlePayload bar{
        .time = clock.now(), .open = 1.1, .high = 1.1, .low = 1.1, .close = 1.1};
    demo->push_live_bar(":EURUSD", "M1", bar);
    demo->push_live_bar(":EURUSD", "M1", bar);
    const TradeConnectionContext link{"127.0.0.1", relay.tcp_port(), "DEMO:1"};

    const Ticket ticket = client.order_create(link, BUY).value().position;
    EXPECT_EQ(client.positions_list(link)->at(0).ticket, ticket);
    EXPECT_TRUE(has_fields(client.history_get(link, {.to = clock.now() + 1})->at(0),
                           "{'symbol':'EURUSD','entry':0,'price':1.1}"));
    EXPECT_TRUE(
        has_fields(*client.broker_time(link), "{'broker_utc_offset_sec':0,'ttl_sec':1200}"));
    EXPECT_EQ(refusal(client.position_create_magic(link, {})),
              "position.create.magic is only available for broker accounts");
    EXPECT_TRUE(relay.requests().empty());
}

TEST_F(TradeCommands, ACloseIsTracedWithoutItsToken) {
    QFile trace(store.file_path("close.jsonl"));
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    const ScopedEnvironment closes("MORVANE_BROKER_PARTIAL_TRACE", "1");
    const ScopedEnvironment file("MORVANE_BROKER_PARTIAL_TRACE_FILE", trace.fileName().toUtf8());
    EXPECT_FALSE(client.position_close(tcp(), {9, {}, 0.1}));

    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray text = trace.readAll();
    EXPECT_FALSE(text.contains("s3cret"));
    EXPECT_TRUE(has_fields(parse_json(text.split('\n').value(0)).value(),
                           "{'endpoint':'socket','ticket':9,'close_volume':0.1}"));
    EXPECT_TRUE(has_fields(parse_json(text.split('\n').value(1)).value(),
                           "{'ok':false,'retcode':10013,'error':'position not found'}"));
}

} // namespace
} // namespace morvane
