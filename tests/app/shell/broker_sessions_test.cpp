// What runs of broker sessions while the release switch keeps broker accounts off.
#include "support/workstation_fixture.h"

namespace morvane {
namespace {

TEST_F(WorkstationTest, WithBrokerAccountsOffTimesPassThroughAndAFailedPollIsTold) {
    launch();
    ASSERT_TRUE(charts_go_live());
    Services& s = app();
    ASSERT_FALSE(s.trade_account.selection().is_broker());
    EXPECT_EQ(s.broker_time->scope().chart_symbol, s.panels.primary_chart_symbol());
    EXPECT_TRUE(s.broker_gateway->ensure_required_broker_time_context());
    EXPECT_EQ(s.broker_time->position_time_for_chart(1'700'000'000'400.0, {}), 1'700'000'000);

    QStringList toasts;
    QObject::connect(&s.status, &StatusMessages::toast_requested,
                     [&](const ToastRequest& toast) { toasts << toast.message; });
    s.trade_account.set_trade_connection_states(ServerStatus::Connected, ServerStatus::Connected);
    s.live_steps.handle_trade_monitor_error("Read timed out",
                                            s.trade_account.monitor_account_key());
    s.live_steps.handle_trade_monitor_error("Read timed out",
                                            s.trade_account.monitor_account_key());
    EXPECT_EQ(toasts,
              QStringList{"Proxy disconnected: Trying to reconnect to Proxy / MetaTrader\u2026"});
    EXPECT_EQ(s.trade_account.proxy_server_status(), ServerStatus::Disconnected);
    EXPECT_EQ(s.trade_monitor_errors.reconnect_booked_at(), 0);
    window().close();
}

} // namespace
} // namespace morvane
