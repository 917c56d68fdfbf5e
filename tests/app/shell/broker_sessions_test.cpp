// What runs of broker sessions while the release switch keeps broker accounts off.
#include "support/workstation_fixture.h"

namespace morvane {
namespace {

// The first half checks that times pass unshifted for an account that is not a broker's, the
// second that a failing poll is told to the trader once.
TEST_F(WorkstationTest, WithBrokerAccountsOffTimesPassThroughAndAFailedPollIsTold) {
    launch();
    ASSERT_TRUE(charts_go_live());
    Services& s = app();
    ASSERT_FALSE(s.trade_account.selection().is_broker());
    EXPECT_EQ(s.broker_time->scope().chart_symbol, s.panels.primary_chart_symbol());
    EXPECT_TRUE(s.broker_gateway->ensure_required_broker_time_context());
    // Milliseconds go in and whole seconds come out: 1'700'000'000'400 loses its 400 ms and gets
    // no clock offset.
    EXPECT_EQ(s.broker_time->position_time_for_chart(1'700'000'000'400.0, {}), 1'700'000'000);

    QStringList toasts;
    QObject::connect(&s.status, &StatusMessages::toast_requested,
                     [&](const ToastRequest& toast) { toasts << toast.message; });
    // Both states start as Connected, so the Disconnected read below can only come from the failed
    // polls.
    s.trade_account.set_trade_connection_states(ServerStatus::Connected, ServerStatus::Connected);
    s.live_steps.handle_trade_monitor_error("Read timed out",
                                            s.trade_account.monitor_account_key());
    // The same error for the same account again: the list below holds exactly one toast, so a
    // repeat must add none.
    s.live_steps.handle_trade_monitor_error("Read timed out",
                                            s.trade_account.monitor_account_key());
    EXPECT_EQ(toasts,
              QStringList{"Proxy disconnected: Trying to reconnect to Proxy / MetaTrader\u2026"});
    EXPECT_EQ(s.trade_account.proxy_server_status(), ServerStatus::Disconnected);
    EXPECT_EQ(s.trade_monitor_errors.reconnect_booked_at(), 0);
    window().close();
}

// With broker accounts on, the broker's clock reads the stream's snapshot under the broker's name
// of the primary chart's symbol, as the stream was subscribed, and never re-subscribes it.
TEST_F(WorkstationTest, TheBrokersClockReadsTheStreamUnderTheBrokersSymbol) {
    // The cached id 7 ties the test together: the symbol mapping and select_broker() below both
    // name it.
    ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
        Json{{"id", 7},
             {"account_number", "5001"},
             {"broker_slug", "mvb"},
             {"broker_email", "trader@example.com"},
             {"broker_password", "secret"},
             {"broker_gateway_session_open_url", "https://127.0.0.1:1/open"}})));
    launch(ReleaseGates{});
    Services& s = app();
    const QString symbol = s.panels.primary_chart_symbol().trimmed().toUpper();
    ASSERT_FALSE(symbol.isEmpty());
    // The mapping has to be stored before the account is selected, because scope() is read
    // straight after the selection with no wait. Its key is the trimmed, upper-case symbol.
    ASSERT_TRUE(
        succeeded(store->symbol_mappings().set_broker_account_symbol_mapping(7, symbol, "XB.R")));
    s.trade_account.select_broker(7);
    EXPECT_EQ(s.broker_time->scope().chart_symbol, "XB.R");
    window().close();
}

// A relay account that connects learns which symbols it trades.
TEST_F(WorkstationTest, AConnectedRelayAccountLearnsItsSymbols) {
    remember_relay_account();
    launch(ReleaseGates{});
    Services& s = app();
    s.trade_account.select_remote(4);
    // Selecting only starts the connect, so the window title is polled for the outcome and printed
    // if it never comes.
    ASSERT_TRUE(eventually([&] { return s.trade_account.window_title().endsWith("-> Connected"); }))
        << s.trade_account.window_title().toStdString();
    // The symbols are waited for separately, because a connected title does not promise that the
    // list has arrived.
    ASSERT_TRUE(eventually([&] {
        return !s.tradable_symbols.cached_symbols_for_account(s.trade_account.selection())
                    .isEmpty();
    }));
    EXPECT_TRUE(s.tradable_symbols.cached_symbols_for_account(s.trade_account.selection())
                    .contains("EURUSD"));
    window().close();
}

} // namespace
} // namespace morvane
