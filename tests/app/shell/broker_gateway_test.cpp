/*
 * Launches the workstation with the fixture's default gates and, once its charts are live, checks
 * that no gateway session, thread, link or tester exists.
 */
#include "support/workstation_fixture.h"
#include "trading/desktop_api/gateway_link.h"

namespace morvane {
namespace {

TEST_F(WorkstationTest, NoGatewayThreadOrSocketStartsWhileBrokerAccountsAreOff) {
    launch();
    ASSERT_TRUE(charts_go_live());
    EXPECT_EQ(app().gateway_sessions->registered_sessions(), 0);
    EXPECT_EQ(app().gateway_sessions->running_threads(), 0);
    EXPECT_EQ(GatewayLink::alive(), 0);
    EXPECT_EQ(app().gateway_tester, nullptr);
    window().close();
}

} // namespace
} // namespace morvane
