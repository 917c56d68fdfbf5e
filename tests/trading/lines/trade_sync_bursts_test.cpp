/*
 * Runs the bursts on a fake clock and checks the exact offsets from the start at which they ask
 * for a poll. The fixture gives them a scheduler, a gateway flag and a callback that notes the
 * time; run_for then steps the clock and returns the noted times.
 */
#include "support/fake_time.h"
#include "trading/lines/trade_sync_bursts.h"

#include <gtest/gtest.h>

namespace morvane::test {
namespace {

class SyncBursts : public testing::Test {
protected:
    // The times of the polls asked, from the start.
    std::vector<Millis> run_for(Millis span) {
        const Millis end = clock.monotonic() + span;
        while (clock.monotonic() < end)
            scheduler.advance(10ms);
        return polls;
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    const Millis start = clock.monotonic();
    bool gateway = false;
    std::vector<Millis> polls;
    // Declared last because it takes the scheduler, and its callbacks read the members above
    // through this.
    TradeSyncBursts bursts{{scheduler, [this] { return gateway; },
                            [this] { polls.push_back(clock.monotonic() - start); }}};
};

TEST_F(SyncBursts, ALaterBurstSilencesWhatIsLeftOfTheEarlierOne) {
    bursts.kick_sync_burst();
    scheduler.advance(300ms);
    bursts.kick_sync_burst();
    // The first burst gets only its 250 ms poll. The kick at 300 ms drops the rest and polls 250
    // and 1400 ms after itself, at 550 and 1700.
    EXPECT_EQ(run_for(3s), (std::vector<Millis>{250ms, 550ms, 1700ms}));
}

TEST_F(SyncBursts, AGatewaySessionIsPolledSoonerAndMoreOften) {
    gateway = true;
    bursts.kick_sync_burst();
    EXPECT_EQ(run_for(2s), (std::vector<Millis>{40ms, 160ms, 420ms, 900ms}));
}

TEST_F(SyncBursts, AFollowUpIsNotSilencedByBursts) {
    bursts.schedule_follow_up(0ms);
    bursts.schedule_follow_up(260ms);
    bursts.kick_sync_burst();
    bursts.kick_sync_burst();
    // The follow-ups give 0 and 260 ms; the two kicks at time 0 leave a single burst, 250 and 1400
    // ms.
    EXPECT_EQ(run_for(2s), (std::vector<Millis>{0ms, 250ms, 260ms, 1400ms}));
}

} // namespace
} // namespace morvane::test
