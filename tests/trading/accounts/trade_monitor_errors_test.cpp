/*
 * Checks what follows when the trade monitor reports an error. The text is sorted into a kind: a
 * proxy error drops the session, shows a notice and may book a reconnect, a MetaTrader error
 * changes only the terminal's side, and other errors change nothing. A booked attempt that comes
 * due goes to the connector for a remote account and to the recovery for a broker account. Both
 * are fakes here that record their calls, so a test advances the scheduler and then reads what was
 * asked of them.
 */
#include "accounts_fixture.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/live_gateway.h"
#include "trading/accounts/trade_monitor_errors.h"

namespace morvane {
namespace {

// The order decides where a text fits two kinds: the one naming both the proxy and MetaTrader
// counts as proxy, which costs the session. Blanks around the text do not matter.
TEST(TradeMonitorErrorKinds, TheFirstMatchingKindWins) {
    struct Case {
        QString error;
        QString kind;
    };
    const std::vector<Case> cases = {
        {"Read timed out", "proxy"},
        {"  [WinError 10061] No connection could be made  ", "proxy"},
        {"proxy says: MetaTrader not connected", "proxy"},
        {"Invalid session", "proxy"},
        {"terminal is offline", "mt5"},
        {"broker gateway socket is not connected", "mt5"},
        {"MT5_ERROR initialize failed", "mt5"},
        {"symbol EURUSD not found", "other"},
        {"", "other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trade_monitor_error_kind_name(trade_monitor_error_kind(c.error)), c.kind)
            << c.error.toStdString();
}

TEST(TradeMonitorErrorKinds, NoticeTexts) {
    // A missing title is replaced by a standard one, and a line break becomes a dash so that the
    // notice stays on one line.
    EXPECT_EQ(trade_monitor_notice_text("", "first\nsecond"), "Trade Monitor: first \u2014 second");
    EXPECT_EQ(trade_monitor_notice_text(" Proxy disconnected ", " "), "Proxy disconnected");
    // Colons with nothing around them are dropped, which can leave no notice at all. In the next
    // case only the dangling colon goes.
    EXPECT_TRUE(trade_monitor_notice_text(":", ": :").isEmpty());
    EXPECT_EQ(trade_monitor_notice_text("T", "a: "), "T: a");
}

// The recovery's side, as far as the booked attempts ask it.
struct FakeRecovery : LiveGateway {
    // The tests set this flag to act out a connect under way, which makes a due attempt wait.
    bool connect_in_flight() const override { return in_flight; }
    GatewayStripStatus current_status(const TradeSessionId&) override { return {}; }
    GatewayStripStatus recovery_status(const GatewayStripStatus& status) override { return status; }
    void show_status(const GatewayStripStatus&) override {}
    void clear_status() override {}
    // Records the request and starts nothing, so a test can count the attempts and check their
    // account and symbol.
    void maybe_start_reconnect(std::int64_t account_id, const QString& symbol) override {
        started.push_back({account_id, symbol});
    }
    void reset_reconnect_state() override {}
    // Succeeds with an empty object, so the broker time does not stand in the way of any test
    // here.
    Result<Json> ensure_required_broker_time_context(const MonitorAccountKey&) override {
        return Json::object();
    }
    bool broker_time_error_is_transient(const QString&) const override { return false; }
    GatewayStreamReduction drain_and_reduce(const TradeSessionId&, const MonitorAccountKey&,
                                            std::int64_t, const QString&) override {
        return {};
    }
    void apply_fast_trade_visuals(const TradeSessionId&, const MonitorAccountKey&,
                                  const std::vector<PositionRow>&,
                                  const std::vector<PendingOrderRow>&, bool) override {}
    void clear_stream_states() override {}

    bool in_flight = false;
    std::vector<std::pair<std::int64_t, QString>> started;
};

struct RecordingConnector : AccountConnector {
    void connect_selected_trade_account_via_proxy(const Json&, const QString& label) override {
        connects << label;
    }
    void close_broker_gateway_socket(const TradeSessionId& session) override { closed << session; }
    QStringList connects;
    QStringList closed;
};

class TradeMonitorErrorsTest : public AccountsTest {
protected:
    // Default gates admit the remote and broker accounts that these tests select.
    TradeMonitorErrorsTest() : AccountsTest(ReleaseGates{}) {
        errors.set_connector(&monitor_connector);
        errors.set_gateway_recovery(&recovery);
        // The accounts have to be stored before a test selects them by 1001, 12 or 7. Login and
        // server name of the remote one later form the label of its reconnect.
        cache_demo_accounts({Json{{"account_no", "1001"}}});
        cache_remote_accounts({Json{{"id", 12}, {"login", "5000"}, {"server_name", "Srv"}}});
        EXPECT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
            Json{{"id", 7}, {"account_number", "5001"}, {"broker_name", "Broker"}})));
        selection.set_connector(&selection_connector);
    }
    void select_remote() {
        // The recording connector opens no session, so the connection is put in by hand after the
        // selection.
        selection.select_remote(12);
        selection.set_connection({.host = "http://relay", .port = 8080, .session = "relay-1"});
    }
    void select_broker() {
        selection.select_broker(7);
        selection.set_connection(
            {.host = "broker-gateway", .port = 443, .session = "broker-gateway:s1"});
    }

    // Two connectors, so that a connect asked for by the selection can be told from one asked for
    // by the error handling.
    RecordingConnector selection_connector;
    RecordingConnector monitor_connector;
    FakeRecovery recovery;
    // Shares the fixture's clock, as the error handling below does.
    GatewayRefusals refusals{clock};
    QStringList toasts;
    // Holds references to the refusals and to the fixture's members, and its toast callback writes
    // to the list above, so it is declared after them.
    TradeMonitorErrors errors{{.selection = selection,
                               .accounts = store->linked_accounts(),
                               .gateway = *gateway,
                               .refusals = refusals,
                               .clock = clock,
                               .scheduler = scheduler,
                               .toast = [this](const QString& text, Millis) { toasts << text; },
                               .chart_symbol = [] { return QString("GBPUSD"); }}};
};

TEST_F(TradeMonitorErrorsTest, ALostRelayIsDroppedAndConnectedAgain) {
    select_remote();
    // Counted after the selection, which may have asked for a connect itself. The comparison at
    // the end shows that the reconnect did not go through this connector.
    const int connects = selection_connector.connects.size();
    errors.handle_trade_monitor_error(" Connection refused by relay ", {});
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);
    EXPECT_TRUE(selection.connection().session.isEmpty());
    EXPECT_EQ(selection.connection().host, "http://relay"); // Host and port stay.
    EXPECT_EQ(selection.connection().port, 8080);
    EXPECT_EQ(toasts,
              QStringList{"Proxy disconnected: Trying to reconnect to Proxy / MetaTrader\u2026"});
    // The loss is also written to the stored account, so it can be read there and not only from
    // the current selection.
    const auto stored = store->linked_accounts().get_remote_account_cache(12).value().value();
    EXPECT_EQ(first_text(stored, {"remote_container_status"}), "disconnected");
    EXPECT_EQ(first_text(stored, {"mt5_binding_message"}), REMOTE_CONTAINER_OFFLINE_TEXT);

    // One millisecond short of the 2500 ms delay nothing may happen, and the next one brings the
    // attempt.
    scheduler.advance(2499ms);
    EXPECT_TRUE(monitor_connector.connects.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(monitor_connector.connects, QStringList{"5000 / Srv"});
    // Zero means that nothing is booked, so the attempt that ran has cleared its booking.
    EXPECT_EQ(errors.reconnect_booked_at(), 0);
    EXPECT_EQ(selection_connector.connects.size(), connects);
}

TEST_F(TradeMonitorErrorsTest, ANoticeShowsOncePerErrorAnd12Seconds) {
    select_remote();
    const QString proxy = "read timed out";
    errors.handle_trade_monitor_error(proxy, {});
    // At 11999 ms the repeated error is still silent. One more millisecond completes the 12
    // seconds, and the notice shows again.
    clock.advance(11999ms);
    errors.handle_trade_monitor_error(proxy, {});
    EXPECT_EQ(toasts.size(), 1);
    clock.advance(1ms);
    errors.handle_trade_monitor_error(proxy, {});
    EXPECT_EQ(toasts.size(), 2);
    // A MetaTrader error in between makes the same proxy error new again.
    errors.handle_trade_monitor_error("terminal is offline", {});
    // No time has passed since the second notice, and the MetaTrader error shows none of its own,
    // so the third one is this proxy error.
    errors.handle_trade_monitor_error(proxy, {});
    EXPECT_EQ(toasts.size(), 3);
}

TEST_F(TradeMonitorErrorsTest, AMetaTraderErrorKeepsTheSession) {
    select_remote();
    errors.handle_trade_monitor_error("terminal is offline", {});
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);
    EXPECT_EQ(selection.connection().session, "relay-1");
    EXPECT_TRUE(toasts.isEmpty());
    const auto stored = store->linked_accounts().get_remote_account_cache(12).value().value();
    EXPECT_EQ(first_text(stored, {"mt5_binding_status"}), "not_connected");
    // Far beyond the 2500 ms delay, so a reconnect booked by mistake would have shown up.
    scheduler.advance(10s);
    EXPECT_TRUE(monitor_connector.connects.isEmpty());

    const ServerStatus before = selection.proxy_server_status();
    // An error of the other kind leaves the status alone, and a blank text is ignored.
    errors.handle_trade_monitor_error("symbol not found", {});
    EXPECT_EQ(selection.proxy_server_status(), before);
    errors.handle_trade_monitor_error("   ", {});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TradeMonitorErrorsTest, ADemoSessionIsDroppedAndNotBookedAgain) {
    selection.select_demo("1001");
    // Selecting a demo account brings a session with it. Without this check, the empty session
    // below would prove nothing.
    ASSERT_FALSE(selection.connection().session.isEmpty());
    errors.handle_trade_monitor_error("connection reset by peer", {});
    EXPECT_TRUE(selection.connection().session.isEmpty());
    EXPECT_EQ(errors.reconnect_booked_at(), 0);
    scheduler.advance(10s);
    // Neither way of reconnecting may be used, so both records have to stay empty.
    EXPECT_TRUE(monitor_connector.connects.isEmpty());
    EXPECT_TRUE(recovery.started.empty());
}

TEST_F(TradeMonitorErrorsTest, ABrokerAccountWaitsForARecoveryInFlight) {
    select_broker();
    recovery.in_flight = true;
    errors.handle_trade_monitor_error("proxy broken pipe", {});
    // For a broker account the gateway socket of the dropped session is closed too.
    EXPECT_EQ(monitor_connector.closed, QStringList{"broker-gateway:s1"});
    EXPECT_EQ(errors.reconnect_booked_at(), clock.now_ms() + 2500);
    // The attempt comes due while a connect is under way. It starts nothing and books itself again
    // instead of being lost.
    scheduler.advance(2500ms);
    EXPECT_TRUE(recovery.started.empty());
    EXPECT_EQ(errors.reconnect_booked_at(), clock.now_ms() + 2500);
    recovery.in_flight = false;
    // Long enough for the second booking to come due, and for a further one, yet a single start is
    // expected.
    scheduler.advance(5000ms);
    ASSERT_EQ(recovery.started.size(), 1u);
    // The account comes from the selection and the symbol from the chart callback.
    EXPECT_EQ(recovery.started[0], std::make_pair(std::int64_t{7}, QString("GBPUSD")));

    // A short booking while busy waits at least 1200 ms, and one otherwise 900 ms.
    recovery.in_flight = true;
    // Asks for 500 ms, which is raised to 1200 because the recovery is busy.
    errors.schedule_trade_proxy_reconnect(500ms);
    EXPECT_EQ(errors.reconnect_booked_at(), clock.now_ms() + 1200);
    recovery.in_flight = false;
    scheduler.advance(1200ms);
    EXPECT_EQ(errors.reconnect_booked_at(), clock.now_ms() + 1200);
}

TEST_F(TradeMonitorErrorsTest, ABlockedBrokerAccountIsNotAskedAgain) {
    select_broker();
    // The refusal is kept for account 7, the one that is selected.
    refusals.block_auto_reconnect(7, "BROKER_GATEWAY_AUTH_REJECTED|401|X|y");
    // The 100 ms asked for becomes 900, and the booking is made despite the refusal. The refusal
    // takes effect when the attempt comes due: nothing is started and, unlike for a busy recovery,
    // nothing is booked again.
    errors.schedule_trade_proxy_reconnect(100ms);
    EXPECT_EQ(errors.reconnect_booked_at(), clock.now_ms() + 900);
    scheduler.advance(900ms);
    EXPECT_TRUE(recovery.started.empty());
    EXPECT_EQ(errors.reconnect_booked_at(), 0);
}

} // namespace
} // namespace morvane
