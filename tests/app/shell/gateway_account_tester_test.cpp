// The trade accounts manager's test of a broker account against the stand-in's gateway.
#include "app/shell/ui/gateway_account_tester.h"
#include "trading/desktop_api/gateway_fixture.h"
#include "trading/desktop_api/gateway_link.h"

namespace morvane {
namespace {

// The tester is built on the fixture's own sessions, so the counts of registered sessions and live
// links show whatever a test of an account leaves behind.
class GatewayAccountTester : public GatewayFixture {
protected:
    // The account's fields come from the fixture's login, but the client id gets the suffix
    // ":test", which sets the tester's sessions apart from those under the plain id.
    GatewayOpenRequest request() const {
        const SessionOpenRequest account = login();
        return {.session_open_url = open_url(),
                .client_token = account.client_token,
                .broker_slug = account.broker_slug,
                .trading_account = account.trading_account,
                .client_instance_id = CLIENT_ID + ":test",
                .broker_email = account.broker_email,
                .broker_password = account.broker_password};
    }

    GatewayTestResult test_sockets(const GatewayOpenRequest& asked) {
        return off_thread([&] { return tester->test_sockets(asked, {}); });
    }

    void SetUp() override {
        GatewayFixture::SetUp();
        // The base SetUp must run first, since the tester takes the sessions that the fixture
        // holds.
        tester = make_gateway_account_tester(sessions);
    }

    std::shared_ptr<BrokerGatewayTester> tester;
};

TEST_F(GatewayAccountTester, APassedTestLeavesNoSessionConnected) {
    const GatewayTestResult passed = test_sockets(request());
    EXPECT_TRUE(passed.ok) << passed.error.toStdString();
    EXPECT_TRUE(passed.error.isEmpty());
    // The facts are a copy that outlives the session: the id is still there although nothing stays
    // registered.
    EXPECT_FALSE(passed.facts.session_id.isEmpty());
    EXPECT_EQ(passed.facts.manager_server, "standin-manager");
    EXPECT_EQ(sessions->registered_sessions(), 0);
    EXPECT_EQ(GatewayLink::alive(), 0);

    // Opening alone gives a new session with another id and registers nothing either.
    const auto opened = off_thread([&] { return tester->open_session(request(), {}); });
    ASSERT_TRUE(succeeded(opened));
    EXPECT_NE(opened->session_id, passed.facts.session_id);
    EXPECT_EQ(sessions->registered_sessions(), 0);
}

TEST_F(GatewayAccountTester, AFailedTestSaysWhereItFailed) {
    GatewayOpenRequest wrong = request();
    // Only the password differs from the good request, so the refusal can have no other cause. It
    // must not show up in the message.
    wrong.broker_password = "not-the-password";
    const GatewayTestResult refused = test_sockets(wrong);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains("broker login was refused")) << refused.error.toStdString();
    EXPECT_FALSE(refused.error.contains(wrong.broker_password));
    EXPECT_TRUE(refused.facts.session_id.isEmpty());
    const auto not_opened = off_thread([&] { return tester->open_session(wrong, {}); });
    ASSERT_FALSE(not_opened);
    // Both ways of testing report the same refusal in the same words.
    EXPECT_EQ(not_opened.error().message, refused.error);

    // The session opened but its sockets are not the session's: the facts are kept.
    gateway->set_hello_override({{"connection_type", "STREAM"}});
    const GatewayTestResult foreign = test_sockets(request());
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.error, "broker gateway security mismatch: socket role");
    EXPECT_FALSE(foreign.facts.session_id.isEmpty());
    EXPECT_EQ(sessions->registered_sessions(), 0);
    EXPECT_EQ(GatewayLink::alive(), 0);
}

} // namespace
} // namespace morvane
