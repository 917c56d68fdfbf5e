// The check before broker commands and its blocking reconnect against the stand-in gateway over
// TLS: a session opened when there is none, resumed from its record after the sockets went, opened
// afresh when the gateway forgot it, and none used that serves another login; and what an order
// sent over it makes of a reply that cannot be read.
#include "gateway_trading_fixture.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/account_trading.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_error_texts.h"
#include "trading/demo/demo_engine.h"

namespace morvane {
namespace {

using GatewayCheck = GatewayTradingFixture;

TEST_F(GatewayCheck, ACommandFindsASessionOfItsAccountOrNone) {
    // None yet: one is opened and connected on the command's worker.
    const auto first = ensure();
    ASSERT_TRUE(first) << first.error().message.toStdString();
    EXPECT_TRUE(sessions->broker_gateway_socket_connected(first->session));
    EXPECT_EQ(window.shown.current, *first);
    const Json stored = load_broker_gateway_reconnect_state(store->state(), 7);
    EXPECT_EQ(as_text(field(stored, "session_key")), first->session);

    // Its sockets went: the stored record resumes the same session.
    off_thread([&] {
        sessions->close_broker_gateway_socket(first->session);
        return 0;
    });
    const auto resumed = ensure();
    ASSERT_TRUE(resumed) << resumed.error().message.toStdString();
    EXPECT_EQ(resumed->session, first->session);

    // The gateway restarted and forgot it: the record goes and a fresh session opens.
    off_thread([&] {
        sessions->close_broker_gateway_socket(resumed->session);
        return 0;
    });
    gateway->forget_sessions();
    const auto fresh = ensure();
    ASSERT_TRUE(fresh) << fresh.error().message.toStdString();
    EXPECT_NE(fresh->session, first->session);

    // A session whose gateway names another login carries no command of this account.
    off_thread([&] {
        sessions->close_broker_gateway_socket(fresh->session);
        return 0;
    });
    gateway->set_hello_override({{"trading_account", "999999"}, {"account", "999999"}});
    const auto foreign = ensure();
    EXPECT_FALSE(foreign) << foreign->session.toStdString();
    EXPECT_TRUE(window.shown.current.session.isEmpty() ||
                window.shown.current.session == fresh->session);
}

// A reply that cannot be read, or that answers another command, says nothing of the order's fate:
// the failure says that it may still fill, and the order is not sent again.
TEST_F(GatewayCheck, AnOrderWhoseReplyCannotBeReadIsNeverSentAgain) {
    using Plan = standin::GatewayService::CommandPlan;
    const auto checked = std::make_shared<CheckedGateway>(make_session_gateway(sessions));
    checked->set_check(check);
    TradeClient client{
        std::make_shared<DemoEngine>(store->db_path(), clock),
        TradeTransport(make_account_gateway(checked, std::make_shared<BrokerTime>(clock))), clock};
    AccountSymbolMaps maps{store->symbol_mappings()};
    const auto orders_read = [&] {
        return std::ranges::count_if(gateway->commands(), [](const Json& frame) {
            return first_text(frame, {"cmd"}) == "order.create";
        });
    };
    struct Case {
        const char* name;
        Plan plan;
        double volume; // Each its own, so that no order looks like a repeat of the last.
    };
    for (const Case& c :
         {Case{"another id", {.answer_id = "a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5"}, 0.1},
          Case{"not JSON", {.reply_text = "<html>bad gateway</html>"}, 0.2},
          Case{"not a record", {.reply_text = "[1, 2]"}, 0.3}}) {
        const auto connected = ensure();
        ASSERT_TRUE(connected) << c.name << ": " << connected.error().message.toStdString();
        ASSERT_TRUE(wait_until([&] {
            return sessions->broker_gateway_connection_status(connected->session).trade_ready();
        })) << c.name;
        gateway->set_planner([plan = c.plan](const Json& frame) {
            return first_text(frame, {"cmd"}) == "order.create" ? plan : Plan{};
        });
        const auto read_before = orders_read();
        const std::size_t positions_before = site.desk().position_rows().size();
        const AccountTrading trading(
            client, make_account_snapshot(parse_selected_trade_account_state("broker:local:7"),
                                          *connected, maps, store->linked_accounts()));
        const auto sent = off_thread(
            [&] { return trading.open_market_order({.symbol = "EURUSD", .volume = c.volume}); });
        gateway->set_planner({});

        ASSERT_FALSE(sent) << c.name;
        EXPECT_EQ(sent.error().delivery, Delivery::Unknown) << c.name;
        const QString shown = trade_user_error_message(sent.error());
        EXPECT_TRUE(shown == TRADE_SETTLING_TEXT || shown.contains("may still be carried out"))
            << c.name << ": " << shown.toStdString();
        EXPECT_EQ(orders_read() - read_before, 1) << c.name;
        EXPECT_EQ(site.desk().position_rows().size(), positions_before + 1) << c.name;
    }
}

} // namespace
} // namespace morvane
