/*
 * Checks how connection states, traffic speeds and the steps of a shutdown behave over time. Most
 * tests move a fake clock by hand through the shared scheduler, so delays of seconds pass at once
 * and end at exact moments. Started shutdowns are the exception: they run on the real event loop,
 * and that test waits in real time.
 */
#include "app/shell/connection_states.h"
#include "app/shell/feed_monitor.h"
#include "app/shell/shutdown_sequence.h"
#include "support/fake_time.h"
#include "support/testing.h"

#include <atomic>
#include <stdexcept>

namespace morvane {
namespace {

using enum ServerStatus;

class ShellLogicTest : public testing::Test {
protected:
    FakeClock clock;
    // Built on the clock above, which must stay declared first because members are initialised in
    // that order.
    FakeScheduler scheduler{clock};
};

TEST_F(ShellLogicTest, ALostServerShowsAfterSevenSecondsHoweverOftenItIsReported) {
    ConnectionStates states(scheduler);
    states.report_data_server_status(Connected);
    EXPECT_EQ(states.data_server(), Connected);

    // The reports come at 0, 2 and 4 s and the loop ends at 6 s. The delay runs from the first of
    // them, so a repeated report must not restart it, and Connecting counts as a loss too.
    for (const ServerStatus report : {Connecting, Disconnected, Disconnected}) {
        states.report_data_server_status(report);
        scheduler.advance(2s);
    }
    EXPECT_EQ(states.data_server(), Connected);
    scheduler.advance(1s);
    EXPECT_EQ(states.data_server(), Disconnected);
}

TEST_F(ShellLogicTest, AShortLossNeitherShowsNorShortensTheNextDelay) {
    ConnectionStates states(scheduler);
    states.report_data_server_status(Disconnected);
    scheduler.advance(3s);
    states.report_data_server_status(Connected);
    states.report_data_server_status(Disconnected);
    // The second loss is reported at 3 s, so 9 s is only six seconds into it. A delay left over
    // from the first loss would have ended at 7 s and shown Disconnected here.
    scheduler.advance(6s);
    EXPECT_EQ(states.data_server(), Connected);
}

TEST_F(ShellLogicTest, OnlyAChangeOfTheTradeConnectionsIsAnnounced) {
    ConnectionStates states(scheduler);
    int changes = 0;
    QObject::connect(&states, &ConnectionStates::changed, [&] { ++changes; });
    // Both connections start as Disconnected, so this repeats what is already held.
    states.set_trade_connection(Disconnected, Disconnected);
    EXPECT_EQ(changes, 0);
    for (int poll = 0; poll < 3; ++poll)
        states.set_trade_connection(Connected, Connected);
    EXPECT_EQ(changes, 1);
    states.set_trade_connection(Connected, Disconnected);
    states.set_trade_connection(Disconnected, Disconnected);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(states.proxy_server(), Disconnected);
}

TEST_F(ShellLogicTest, SpeedsAreCutToThreeDigitsOfBits) {
    // Input is bytes, output bits, cut and not rounded: 124.99 * 8 = 999.92 gives 999. Negative
    // speeds show as 0, and the largest unit stops at 999.
    const std::pair<double, const char*> cases[] = {{-5, "0 bps"},  {124.99, "999 bps"},
                                                    {125, "1 kbs"}, {1.5e6, "12 mbs"},
                                                    {2e8, "1 gbs"}, {1e15, "999 gbs"}};
    for (const auto& [bytes_per_second, text] : cases)
        EXPECT_EQ(format_speed(bytes_per_second), text);
}

TEST_F(ShellLogicTest, TheSpeedIsTheGrowthOfTheCountersUnlessTheFeedReportsOne) {
    // Bytes counted before the start must not appear as speed in the first sample.
    FeedStats stats{.bytes_down = 9'000'000};
    FeedMonitor monitor([&] { return stats; }, clock, scheduler);
    QStringList texts;
    int line_samples = 0;
    QObject::connect(&monitor, &FeedMonitor::speed_sampled, [&](auto text) { texts << text; });
    QObject::connect(&monitor, &FeedMonitor::live_line_sampled, [&] { ++line_samples; });

    monitor.start();
    scheduler.advance(1s);
    stats.bytes_down += 125'000;
    stats.bytes_up += 10;
    scheduler.advance(1s);
    // The down counter falls back, which must read as 0 and not as a negative speed. The reported
    // 250 is taken as bytes per second: 250 * 8 = 2000, hence 2 kbs.
    stats = {.bytes_down = 0, .bps_up = 250};
    scheduler.advance(1s);

    EXPECT_EQ(texts, (QStringList{"↓ 0 bps  ↑ 0 bps", "↓ 1 mbs  ↑ 80 bps", "↓ 0 bps  ↑ 2 kbs"}));
    EXPECT_EQ(line_samples, 1);
    scheduler.advance(7s);
    EXPECT_EQ(line_samples, 3);
}

TEST_F(ShellLogicTest, ShutdownRunsEachStepOnceByStageEvenAfterAFailure) {
    ShutdownSequence shutdown;
    QString order;
    // Added first but run last: the stage decides the order, and steps of one stage keep the order
    // of adding.
    shutdown.add(ShutdownStage::Workers, [&] { order += 'c'; });
    shutdown.add(ShutdownStage::Charts, [] { throw std::runtime_error("broken"); });
    shutdown.add(ShutdownStage::Charts, [&] { order += 'a'; });
    shutdown.add(ShutdownStage::Charts, [&] { order += 'b'; });
    shutdown.run();
    shutdown.run();
    EXPECT_EQ(order, "abc");
}

// A step that has no limit is waited for until it is done, one with a limit until then at most.
TEST_F(ShellLogicTest, AStartedShutdownRunsOnTheEventLoopAndRunEndsItAtOnce) {
    QString order;
    std::atomic<bool> written = false;
    bool ended = false;
    // Each step leaves a letter, and the limited one writes 'a' only if no time is left to it.
    const auto add_steps = [&](ShutdownSequence& shutdown) {
        shutdown.add(ShutdownStage::Workers, [&] { order += 'd'; });
        shutdown.add(ShutdownStage::Loading, WaitingStep{.begin = [&] { order += 'b'; },
                                                         .is_done = [&] { return written.load(); },
                                                         .end = [&](Millis) { order += 'c'; }});
        shutdown.add(ShutdownStage::Charts,
                     WaitingStep{.is_done = [] { return false; },
                                 .end = [&](Millis left) { order += left == 0ms ? 'a' : '?'; },
                                 .limit = 50ms});
    };
    ShutdownSequence shutdown;
    add_steps(shutdown);
    shutdown.start([&] { ended = true; });
    EXPECT_EQ(order, "");
    EXPECT_TRUE(shutdown.is_running());
    EXPECT_TRUE(wait_until([&] { return order == "ab"; }));
    // Twice the other step's limit, to show that the Loading step goes on waiting without one.
    QTest::qWait(100);
    EXPECT_EQ(order, "ab");
    written = true;
    EXPECT_TRUE(wait_until([&] { return ended; }));
    EXPECT_EQ(order, "abcd");
    EXPECT_FALSE(shutdown.is_running());

    // Run at once, a step with a limit is given all of it.
    order.clear();
    // With this false again, the 'c' below shows that run calls end without waiting for is_done.
    written = false;
    ShutdownSequence at_once;
    add_steps(at_once);
    at_once.start();
    at_once.run();
    EXPECT_EQ(order, "?bcd");
    EXPECT_FALSE(at_once.is_running());
}

} // namespace
} // namespace morvane
