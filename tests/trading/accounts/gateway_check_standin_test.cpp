// The check before broker commands and its blocking reconnect against the stand-in gateway over
// TLS: a session opened when there is none, resumed from its record after the sockets went, opened
// afresh when the gateway forgot it, and none used that serves another login.
#include "gateway_trading_fixture.h"
#include "trading/accounts/gateway_reconnect_record.h"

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

} // namespace
} // namespace morvane
