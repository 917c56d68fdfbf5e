#include "gateway_fixture.h"
#include "support/json_literal.h"
#include "trading/desktop_api/gateway_link.h"

namespace morvane {
namespace {

using GatewaySession = GatewayFixture;

TEST_F(GatewaySession, OpensConnectsTradesAndCloses) {
    const auto opened = open(login());
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    EXPECT_EQ(opened.broker_slug, "tarnix-finance");
    EXPECT_EQ(opened.trading_account, standin::TradeDesk::ACCOUNT_NUMBER);
    EXPECT_TRUE(opened.command_url.startsWith("wss://127.0.0.1:"));

    const auto key = connect(opened);
    ASSERT_TRUE(succeeded(key));
    EXPECT_EQ(*key, "broker-gateway:" + opened.session_id);
    ASSERT_TRUE(
        wait_until([&] { return sessions->broker_gateway_connection_status(*key).trade_ready(); }));
    const BrokerGatewayConnectionStatus status = sessions->broker_gateway_connection_status(*key);
    EXPECT_TRUE(status.connected);
    EXPECT_EQ(status.session, "Ready");
    EXPECT_EQ(status.command_line, "BRG");
    EXPECT_TRUE(sessions->broker_gateway_socket_connected(opened.session_id));

    const auto metadata = sessions->broker_gateway_session_reconnect_metadata(*key);
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->command_url.contains('?'));
    EXPECT_FALSE(metadata->stream_url.contains("ticket"));
    EXPECT_EQ(metadata->reconnect_token, opened.reconnect_token);

    const Json order = json_literal("{'cmd':'order.create','session':'x','token':'t','symbol':"
                                    "'EURUSD','order_type':'buy','volume':0.1,'id':'order-1'}");
    const GatewayCallResult placed = call(*key, order);
    ASSERT_TRUE(placed.ok) << placed.error.toStdString();
    EXPECT_TRUE(has_fields(placed.reply, "{'ok':true,'id':'order-1'}"));
    EXPECT_TRUE(field(placed.reply, "data").contains("result"));
    EXPECT_EQ(gateway->executions().at("order-1"), 1);
    const Json& frame = gateway->commands().back();
    EXPECT_FALSE(frame.contains("session"));
    EXPECT_FALSE(frame.contains("token"));
    EXPECT_EQ(field(frame, "compact"), true);

    // The same order again within the window is refused before it goes out.
    Json again = order;
    again["id"] = "order-2";
    const GatewayCallResult repeated = call(*key, again);
    EXPECT_FALSE(repeated.ok);
    EXPECT_EQ(repeated.delivery, Delivery::NotSent);
    EXPECT_EQ(field(field(repeated.reply, "error"), "code"),
              "BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED");
    EXPECT_FALSE(gateway->executions().contains("order-2"));

    Json not_finite = order;
    not_finite["id"] = "order-3";
    not_finite["sl"] = std::nan("");
    const GatewayCallResult refused = call(*key, not_finite);
    EXPECT_EQ(refused.delivery, Delivery::NotSent);
    EXPECT_EQ(refused.error, "broker gateway command holds a number that is not finite");
    EXPECT_FALSE(gateway->executions().contains("order-3"));

    // The gateway keeps the answer of a change, by which a resent id is not carried out again,
    // and not that of a query, which holds the whole book.
    const Json listing = json_literal("{'cmd':'positions.list','id':'list-1'}");
    const GatewayCallResult listed = call(*key, listing);
    ASSERT_TRUE(listed.ok) << listed.error.toStdString();
    EXPECT_EQ(field(field(listed.reply, "data"), "positions").size(), 1u);
    EXPECT_EQ(gateway->executions().at("list-1"), 1);
    EXPECT_FALSE(gateway->answers().contains("list-1"));
    EXPECT_TRUE(gateway->answers().contains("order-1"));

    ASSERT_TRUE(wait_until([&] {
        const auto copy = sessions->broker_gateway_stream_snapshot(*key);
        return copy.ok && copy.state.positions.size() == 1;
    }));

    const auto probe = off_thread([&] { return sessions->broker_gateway_probe_status(*key); });
    EXPECT_TRUE(probe.ok) << probe.error.toStdString();

    off_thread([&] {
        sessions->close_broker_gateway_socket(*key);
        return 0;
    });
    EXPECT_EQ(GatewayLink::alive(), 0);
    EXPECT_FALSE(sessions->broker_gateway_socket_connected(*key));
    EXPECT_EQ(sessions->broker_gateway_connection_status(*key).error,
              "broker gateway socket is not connected");
}

TEST_F(GatewaySession, TheDrainTakesItsLimitAndFollowsTheTradersSymbol) {
    EXPECT_TRUE(sessions->broker_gateway_drain_stream_events("nobody").empty());
    const StreamSnapshotCopy none = sessions->broker_gateway_stream_snapshot("nobody");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "broker gateway stream is not connected");

    const QString key = ready_session();
    sessions->broker_gateway_drain_stream_events(key, {}, 5000);
    for (int i = 0; i < 1100; ++i)
        gateway->broadcast({{"type", "account.state"}, {"state", {{"equity", i}}}});
    gateway->broadcast({{"type", "history.deal"}, {"deal", {{"id", "last"}}}});
    ASSERT_TRUE(wait_until([&] {
        const auto copy = sessions->broker_gateway_stream_snapshot(key);
        return !copy.state.history.empty() && field(*copy.state.history.front(), "id") == "last";
    }));
    EXPECT_EQ(sessions->broker_gateway_drain_stream_events(key, {}, 0).size(), 1000u);
    const auto one = sessions->broker_gateway_drain_stream_events(key, {}, -5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(field(*one.front(), "type"), "account.state");
    const auto rest = sessions->broker_gateway_drain_stream_events(key);
    EXPECT_TRUE(std::ranges::any_of(rest, [](const BrokerGatewayStreamEvent& event) {
        return field(*event, "type") == "history.deal";
    }));

    // A drain for another symbol subscribes the stream to it first.
    sessions->broker_gateway_drain_stream_events(key, " gbpusd ");
    EXPECT_EQ(sessions->broker_gateway_session_reconnect_metadata(key)->stream_symbol, "GBPUSD");
    EXPECT_TRUE(wait_until(
        [&] { return sessions->broker_gateway_stream_snapshot(key).state.symbol == "GBPUSD"; }));
}

TEST_F(GatewaySession, TheStatusRecordFollowsTheCommandLinesStatusMaps) {
    const QString key = ready_session();
    Json status_map;
    gateway->set_planner(
        [&](const Json&) { return standin::GatewayService::CommandPlan{.status = status_map}; });
    const auto status_after = [&](const char* literal) {
        status_map = json_literal(literal);
        const Json listing = json_literal("{'cmd':'positions.list','id':'list'}");
        call(key, listing);
        return sessions->broker_gateway_connection_status(key);
    };

    // Another route and a warming server session: still connected and, once ready, ready.
    BrokerGatewayConnectionStatus status =
        status_after("{'session':'warming','line':'mm','stream_socket':'dead'}");
    EXPECT_TRUE(status.connected);
    EXPECT_TRUE(status.session_authoritative);
    EXPECT_EQ(status.server_session, "Warming Up");
    EXPECT_EQ(status.session, "Ready");
    EXPECT_EQ(status.command_line, "MM");
    EXPECT_EQ(status.route_stream_line, "MM");
    EXPECT_EQ(status.stream_line, "BRG"); // Stream events were counted.
    EXPECT_EQ(status.stream_socket, "Dead");
    EXPECT_EQ(status.command_socket, "Live");

    // A map without a session state takes the authority away again.
    status = status_after("{'line':'BRG'}");
    EXPECT_TRUE(status.connected);
    EXPECT_FALSE(status.session_authoritative);
    EXPECT_EQ(status.server_session, "Live");
    EXPECT_EQ(status.stream_socket, "Live");

    // A command line silent for longer than its limit is no longer connected.
    clock.shift_wall(91s);
    status = sessions->broker_gateway_connection_status(key);
    EXPECT_FALSE(status.connected);
    EXPECT_EQ(status.session, "Disconnected");
    EXPECT_FALSE(sessions->broker_gateway_socket_connected(key));
}

TEST_F(GatewaySession, AnAccountTestLeavesNoSessionConnected) {
    const GatewayAccountTest passed =
        off_thread([&] { return test_broker_gateway_account(*sessions, open_url(), login()); });
    EXPECT_TRUE(passed.opened.ok);
    EXPECT_TRUE(succeeded(passed.sockets));
    EXPECT_EQ(passed.opened.manager_server, "standin-manager");
    EXPECT_EQ(sessions->registered_sessions(), 0);
    EXPECT_EQ(GatewayLink::alive(), 0);

    gateway->set_hello_override({{"connection_type", "STREAM"}});
    const GatewayAccountTest refused =
        off_thread([&] { return test_broker_gateway_account(*sessions, open_url(), login()); });
    EXPECT_TRUE(refused.opened.ok);
    ASSERT_FALSE(refused.sockets);
    EXPECT_EQ(refused.sockets.error().message, "broker gateway security mismatch: socket role");
    EXPECT_EQ(GatewayLink::alive(), 0);
}

} // namespace
} // namespace morvane
