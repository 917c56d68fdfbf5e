/*
 * Drives the latency self test with a scripted host and a fake clock, so that its delays pass
 * without real waiting. Settings come from environment variables that each case sets for its own
 * scope. The host first reports no chart and an empty link; a case fills these in, advances the
 * scheduler and then looks at the trades that the host recorded instead of sending.
 */
#include "app/shell/latency_self_test.h"

#include "support/fake_time.h"
#include "support/sandbox.h"
#include "support/testing.h"
#include "trading/lines/classic_latency.h"

namespace morvane {
namespace {

class ScriptedHost final : public LatencySelfTestHost {
public:
    TradeConnectionContext connection() const override { return link; }
    bool gateway_socket_connected() const override { return true; }
    QString gateway_session_state() const override { return "ready"; }
    QStringList gateway_warmup_missing() const override { return {}; }
    std::optional<QString> broker_time_error() const override { return std::nullopt; }
    bool can_trade() const override { return true; }
    std::optional<LatencyTestChart> chart(const QString&) const override { return shown; }
    void execute_risk_trade(int panel, const QString& mode, double stop) override {
        risk_trades.push_back({panel, mode, stop});
    }
    void trade_action(std::int64_t chart_id, const Json& action) override {
        actions.push_back({chart_id, action});
    }

    // connection() and chart() return these as they are at the call, so a change between two steps
    // is seen by the next one.
    TradeConnectionContext link;
    std::optional<LatencyTestChart> shown;
    std::vector<std::tuple<int, QString, double>> risk_trades;
    std::vector<std::pair<std::int64_t, Json>> actions;
};

class LatencySelfTestTest : public testing::Test {
protected:
    // The order of declaration matters: the scheduler and the latency record use the clock, and
    // the test uses all that stands above it.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    ClassicLatency latency{clock};
    ScriptedHost host;
    LatencySelfTest test{host, latency, scheduler};
};

TEST_F(LatencySelfTestTest, TheAttemptsAllowedFallBackToTheirDefault) {
    // Zero is a number and is raised to 1, while text that is no number falls back to 90.
    for (const auto& [given, wanted] :
         {std::pair{"0", 1}, std::pair{"x", 90}, std::pair{"", 90}, std::pair{"4", 4}}) {
        const ScopedEnvironment attempts("MORVANE_CLASSIC_LATENCY_AUTOTEST_ATTEMPTS", given);
        EXPECT_EQ(latency_self_test_settings().attempts, wanted) << given;
    }
    const ScopedEnvironment volume("MORVANE_CLASSIC_LATENCY_VOLUME", "abc");
    const ScopedEnvironment gap("MORVANE_CLASSIC_LATENCY_STOP_GAP", "-");
    EXPECT_EQ(latency_self_test_settings().volume, 0.01);
    EXPECT_EQ(latency_self_test_settings().stop_gap, 2.0);
    // A sell's stop lies above the price, 100 + 2 = 102. A buy's lies below it, and 1 - 2 = -1 is
    // cut off at 0.
    EXPECT_EQ(latency_self_test_stop("sell", 100, 2), 102);
    EXPECT_EQ(latency_self_test_stop("buy", 1, 2), 0);
}

TEST_F(LatencySelfTestTest, ItWaitsForAConnectionAndAChartThenSendsOnce) {
    // Five attempts leave enough over after those that pass before the host is ready.
    const ScopedEnvironment attempts("MORVANE_CLASSIC_LATENCY_AUTOTEST_ATTEMPTS", "5");
    test.schedule();
    scheduler.advance(LatencySelfTest::FIRST_DELAY + 2s);
    EXPECT_TRUE(host.actions.empty());

    host.link = {"relay.example", 9000, "abc::token"};
    host.shown = LatencyTestChart{0, 3, "EURUSD", 1.1};
    scheduler.advance(1s);
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0].first, 3);
    EXPECT_EQ(host.actions[0].second["trade_type"], "market");
    EXPECT_EQ(host.actions[0].second["price"], 1.1);
    // Ten more seconds show that a sent order ends the retries.
    scheduler.advance(10s);
    EXPECT_EQ(host.actions.size(), 1u);
    EXPECT_TRUE(test.sent());
}

TEST_F(LatencySelfTestTest, ItGivesUpAfterItsAttempts) {
    const ScopedEnvironment attempts("MORVANE_CLASSIC_LATENCY_AUTOTEST_ATTEMPTS", "0");
    const ScopedEnvironment mode("MORVANE_CLASSIC_LATENCY_MODE", "parallel");
    // The single attempt allowed is used here, but giving up is only noticed by the next step, one
    // second later.
    test.step(0);
    EXPECT_FALSE(test.gave_up());
    scheduler.advance(1s);
    EXPECT_TRUE(test.gave_up());
    // A host that becomes ready afterwards does not revive the test, even when a step is called
    // directly.
    host.link = {"relay.example", 9000, "abc"};
    host.shown = LatencyTestChart{1, 4, "XAUUSD", 2000};
    test.step(0);
    EXPECT_TRUE(host.risk_trades.empty());
}

} // namespace
} // namespace morvane
