#include "feed_fixture.h"

namespace morvane {
namespace {

using namespace standin;
using testing::IsEmpty;

class Live : public FeedTest {
protected:
    // What chart loading does: bind, preload, seed, mark ready.
    void go_live(const std::vector<PairKey>& pairs) {
        LiveChartTargets targets;
        // Charts are numbered from 1 in the order of the pairs, so a test can address its second
        // pair as chart 2.
        for (const PairKey& pair : pairs)
            targets.emplace(targets.size() + 1, pair);
        feed.set_live_chart_targets(targets);
        for (const PairKey& pair : pairs) {
            // Pairs are loaded one at a time, so the next batch is the answer for this pair, and
            // its history is in place before it is marked ready.
            feed.send_chart_handshake(pair, LIVE_TAIL_LIMIT);
            feed.seed_chart_tail(pair, next(log.batches).bars);
            feed.mark_stream_ready(pair);
        }
        ASSERT_TRUE(eventually([&] { return line() == LiveLineState::Green; }));
    }

    void expect_tail_to_match_history(const PairKey& pair) {
        // Taken once, before polling: the clock stands still inside eventually, so this history
        // remains the right answer while the tail catches up.
        const auto history = values_of(served(pair, LIVE_TAIL_LIMIT));
        EXPECT_TRUE(eventually([&] { return values_of(log.tails[pair]) == history; }))
            << qPrintable(pair.timeframe) << " has "
            << testing::PrintToString(values_of(log.tails[pair])) << " for "
            << testing::PrintToString(history);
    }

    LiveLineState line() const { return feed.get_stats().live_line_state; }
    int open_sockets() { return server.server().open_sockets(LIVE_PATH); }
};

std::vector<PairKey> all_timeframes() {
    std::vector<PairKey> pairs;
    for (const QString& timeframe : SUPPORTED_TIMEFRAMES)
        pairs.emplace_back(":XAUUSD", timeframe);
    return pairs;
}

TEST_F(Live, AllTimeframesAgreeWithHistoryAcrossTheBrokersMidnightAndNewWeek) {
    // The start of the broker's next week. Taking OFFSET and 100 from it below puts the broker's
    // clock 100 seconds before that midnight.
    const EpochSeconds sunday = period_start(broker_now(), SECONDS_PER_WEEK) + SECONDS_PER_WEEK;
    clock.set_now(sunday - OFFSET - 100);
    go_live(all_timeframes());
    // One socket serves the whole symbol, whatever the number of timeframes.
    EXPECT_EQ(open_sockets(), 1);

    // Counted from the broker's midnight, the steps stop at -89.75 s, -44.75 s, exactly 0, +0.25
    // s, +61.25 s and +4061.25 s. They therefore test the boundary itself, the first moments after
    // it, a closed minute and a closed hour.
    for (const Millis step : {10'250ms, 45'000ms, 44'750ms, 250ms, 61'000ms, 4'000'000ms}) {
        clock.advance(step);
        for (const PairKey& pair : all_timeframes())
            expect_tail_to_match_history(pair);
    }
    // The new week has just opened, so its bar is still open while the one before it must be
    // closed.
    const Bars& weeks = log.tails[{":XAUUSD", "W1"}];
    EXPECT_EQ(weeks.back().broker_open_ts, sunday);
    EXPECT_FALSE(weeks.back().is_confirmed());
    EXPECT_TRUE(weeks[weeks.size() - 2].is_confirmed());
    EXPECT_EQ(weeks.back().bid, weeks.back().close);
    EXPECT_DOUBLE_EQ(weeks.back().ask, weeks.back().close + 0.30);
    EXPECT_EQ(weeks.back().time_msc, clock.now_ms());
}

TEST_F(Live, ADroppedSocketBacksOffAndThenCatchesUpWithoutAHole) {
    go_live({EURUSD_H1});
    // The first two reconnects are refused and the third gets through, which is why the loop below
    // measures three waits.
    server.faults().add(LIVE_PATH, fault::status(503), 2);
    server.server().drop_sockets(LIVE_PATH);
    ASSERT_TRUE(eventually([&] { return line() == LiveLineState::Yellow; }));

    std::vector<Millis> waits;
    for (int attempts = 1; attempts < 4; ++attempts) {
        const Millis since = clock.monotonic();
        // Time moves only while the feed waits, not while an attempt is under way.
        ASSERT_TRUE(wait_until([&] { return scheduler.next_due().has_value(); }));
        // Advances exactly to the next due task, so the recorded wait is the delay the feed chose,
        // and it doubles after each refusal.
        scheduler.advance(*scheduler.next_due() - since);
        waits.push_back(clock.monotonic() - since);
        // Two hours pass during the outage, after the second wait has been recorded, so the jump
        // does not distort the waits but leaves H1 bars to catch up on.
        if (attempts == 2)
            clock.set_now(clock.now() + 2 * SECONDS_PER_HOUR);
    }
    EXPECT_THAT(waits, testing::ElementsAre(500ms, 1000ms, 2000ms));
    expect_tail_to_match_history(EURUSD_H1);
    // The outage must not add a second provider state to the one already logged.
    EXPECT_EQ(log.provider_states.size(), 1u);
}

TEST_F(Live, MissedMinutesShowAsAGapOnM1AndAreFetchedForLongerBars) {
    const PairKey m5{":EURUSD", "M5"};
    go_live({EURUSD_M1, m5, EURUSD_H1});
    const auto requests = [&] { return server.server().request_count(BOOTSTRAP_PATH); };
    const int before = requests();
    const EpochSeconds start = broker_now();
    // Five minutes are lost, those opening 60 to 300 seconds after start. At 380 seconds the
    // minute that opened at 360 is running.
    server.live().miss_minutes(start + 60, start + 360);
    clock.advance(380s);

    expect_tail_to_match_history(m5);
    expect_tail_to_match_history(EURUSD_H1);
    // The last M1 bar is the running minute, so the one before it being start shows that the five
    // lost minutes are left out and not invented.
    EXPECT_EQ(log.tails[EURUSD_M1][LIVE_TAIL_LIMIT - 2].broker_open_ts, start);

    clock.advance(70s);
    expect_tail_to_match_history(EURUSD_H1);
    // Two requests for two longer pairs, and none added by the further 70 seconds. The empty
    // batches below show that these repairs are not handed out as chart loads.
    EXPECT_EQ(requests(), before + 2);
    EXPECT_THAT(log.batches, IsEmpty());
}

TEST_F(Live, AReconnectThatCannotCatchUpIsRepairedEvenIfHistoryFailsAtFirst) {
    go_live({EURUSD_H1});
    const int before = server.server().request_count(BOOTSTRAP_PATH);
    server.server().drop_sockets(LIVE_PATH);
    // Uses wait_until and not eventually, so no due task runs here and the feed cannot reconnect
    // before the lost minutes and the fault are set up.
    ASSERT_TRUE(wait_until([&] { return line() == LiveLineState::Yellow; }));
    server.live().miss_minutes(broker_now(), broker_now() + 15 * SECONDS_PER_MINUTE);
    server.faults().add(BOOTSTRAP_PATH, fault::status(503), 1);
    clock.advance(16min);

    // The condition itself moves the clock, since a retry needs time to pass. The first request
    // takes the 503 and the second is the repair, hence before + 2.
    ASSERT_TRUE(eventually([&] {
        clock.advance(250ms);
        return server.server().request_count(BOOTSTRAP_PATH) == before + 2;
    }));
    expect_tail_to_match_history(EURUSD_H1);
    EXPECT_THAT(log.failures, IsEmpty());
}

TEST_F(Live, TailsFlowOnlyWhileAPairIsReady) {
    go_live({EURUSD_M1, EURUSD_H1});
    feed.mark_stream_ready(EURUSD_H1);
    // Marking ready queues a tail, and going pending before the tasks run must withdraw it.
    feed.mark_stream_pending(EURUSD_H1);
    log.tails.clear();
    clock.advance(90s);
    expect_tail_to_match_history(EURUSD_M1);
    // Looks with contains, because indexing the map would create the very entry whose absence is
    // checked.
    EXPECT_FALSE(log.tails.contains(EURUSD_H1));

    // Chart 2 shows EURUSD_H1. Its tail is queued and not sent from within the call, and it must
    // include the 90 seconds that passed while the pair was pending.
    feed.mark_stream_ready(2);
    EXPECT_FALSE(log.tails.contains(EURUSD_H1));
    scheduler.run_due();
    EXPECT_EQ(values_of(log.tails[EURUSD_H1]), values_of(served(EURUSD_H1, LIVE_TAIL_LIMIT)));
}

TEST_F(Live, SocketsFollowTheTargetsAndTheServer) {
    const PairKey gold{":XAUUSD", "M5"};
    go_live({EURUSD_M1, EURUSD_H1, gold});
    // Three pairs but two symbols, so two sockets.
    ASSERT_TRUE(eventually([&] { return open_sockets() == 2; }));
    feed.set_live_chart_targets({{1, EURUSD_M1}});
    ASSERT_TRUE(eventually([&] { return open_sockets() == 1; }));
    // Still two requests in total: dropping gold closed its socket without reopening the one for
    // EURUSD.
    EXPECT_EQ(server.server().request_count(LIVE_PATH), 2);

    // Bars of the old server must not be continued with those of the new.
    StandIn other({.market = {.broker_offset_minutes = 0}}, &clock);
    ASSERT_TRUE(succeeded(other.start()));
    // The two servers differ in broker offset, 0 against 210 minutes, so bars left over from the
    // old one would show in the broker times. The sockets counted below are the old server's.
    feed.set_api_base_url(api_base_of(other));
    const auto expected = values_of(other.market().newest_bars("EURUSD", "M1", LIVE_TAIL_LIMIT));
    EXPECT_TRUE(eventually(
        [&] { return open_sockets() == 0 && values_of(log.tails[EURUSD_M1]) == expected; }));
}

TEST_F(Live, MalformedMessagesAndAnotherSymbolsBarsAreSkipped) {
    go_live({EURUSD_M1});
    const QString later = QString::number(broker_now() + SECONDS_PER_HOUR);
    // The XAUUSD message is well formed and uses the running minute, so if its symbol were
    // ignored, its price of 2300 would spoil the EURUSD bar.
    const EpochSeconds minute = clock.now() - clock.now() % SECONDS_PER_MINUTE;
    const QString current = QString::number(minute) + "," + QString::number(minute + OFFSET);
    for (const QString& text :
         QStringList{"not json", "[]", R"({"type": "bars", "bars": 7})", R"({"type": "news"})",
                     R"({"type": "bars", "bars": [[)" + later + "," + later + R"(,1,null,1,1,1]]})",
                     R"({"type": "bars", "symbol": "XAUUSD", "bars": [[)" + current +
                         R"(,2300,2300,2300,2300,900]]})"})
        server.live().broadcast(text);
    // More than a minute, so the bar under attack closes and a new one opens. The single request
    // afterwards shows that bad messages do not cost the socket.
    clock.advance(70s);
    expect_tail_to_match_history(EURUSD_M1);
    EXPECT_EQ(server.server().request_count(LIVE_PATH), 1);
}

TEST_F(Live, TheLineIsGreenWhileDataIsFreshAndRedWhenTheServerIsGone) {
    EXPECT_EQ(line(), LiveLineState::Red);
    go_live({EURUSD_M1});
    const FeedStats stats = feed.get_stats();
    EXPECT_TRUE(stats.connected && stats.bytes_down > 0 && stats.bytes_up > 0);
    EXPECT_EQ(stats.last_live_data_wall_ts, clock.now());

    server.live().set_stalled(true);
    // Data stays fresh up to and including 6 seconds of silence; one millisecond more turns the
    // line yellow.
    clock.advance(6s);
    EXPECT_EQ(line(), LiveLineState::Green);
    clock.advance(1ms);
    EXPECT_EQ(line(), LiveLineState::Yellow);

    server.server().shut_down();
    EXPECT_TRUE(wait_until([&] {
        scheduler.advance(1s);
        return line() == LiveLineState::Red;
    }));
    EXPECT_FALSE(feed.get_stats().connected);
}

TEST_F(Live, StopDeliversTheQueuedTailAndThenNothing) {
    go_live({EURUSD_M1});
    log.tails.clear();
    feed.mark_stream_ready(EURUSD_M1);
    // No task is run between marking ready and stopping, so the tail can only have come from stop
    // itself.
    feed.stop();
    EXPECT_EQ(log.tails[EURUSD_M1].size(), std::size_t{LIVE_TAIL_LIMIT});

    log.tails.clear();
    feed.set_live_chart_targets({{1, EURUSD_M1}});
    feed.mark_stream_ready(EURUSD_M1);
    scheduler.advance(1min);
    EXPECT_TRUE(eventually([&] { return open_sockets() == 0; }));
    EXPECT_THAT(log.tails, IsEmpty());
    EXPECT_EQ(line(), LiveLineState::Red);
}

// Readiness given through a chart holds only while that chart shows the pair, so swapping the two
// charts leaves nothing ready although both pairs are still shown. Readiness given to the pair
// itself survives a chart going pending, but is forgotten once no chart shows the pair, and does
// not return with it.
TEST(StreamGate, ReadinessBelongsToAPairOrToAChartWhileItShowsThatPair) {
    using Pairs = std::set<PairKey>;
    StreamGate gate;
    gate.set_targets({{1, EURUSD_M1}});
    EXPECT_EQ(gate.mark_ready(2), std::nullopt);
    EXPECT_EQ(gate.mark_ready(1), EURUSD_M1);
    gate.set_targets({{1, EURUSD_M1}, {2, EURUSD_H1}});
    EXPECT_EQ(gate.ready_pairs(), Pairs{EURUSD_M1});
    gate.set_targets({{1, EURUSD_H1}, {2, EURUSD_M1}});
    EXPECT_EQ(gate.ready_pairs(), Pairs{});

    gate.mark_ready(EURUSD_H1);
    gate.mark_pending(1);
    EXPECT_EQ(gate.ready_pairs(), Pairs{EURUSD_H1});
    gate.set_targets({{2, EURUSD_M1}});
    gate.set_targets({{1, EURUSD_H1}});
    EXPECT_EQ(gate.ready_pairs(), Pairs{});
}

TEST_F(Live, ASocketThatFirstSpeaksLongAfterTheHistoryLosesNoMinutes) {
    server.live().set_stalled(true);
    feed.set_live_chart_targets({{1, EURUSD_H1}});
    // Ready before there is any history, with a socket that is open but silent.
    feed.mark_stream_ready(EURUSD_H1);
    ASSERT_TRUE(eventually([&] { return server.server().open_sockets(standin::LIVE_PATH) == 1; }));
    feed.send_chart_handshake(EURUSD_H1, LIVE_TAIL_LIMIT);
    next(log.batches);

    // The history is now 20 minutes old and the first live message must close that gap, or the
    // running hour would lack those minutes.
    clock.advance(20min);
    server.live().set_stalled(false);
    const auto expected = values_of(served(EURUSD_H1, LIVE_TAIL_LIMIT));
    EXPECT_TRUE(eventually([&] { return values_of(log.tails[EURUSD_H1]) == expected; }));
}

} // namespace
} // namespace morvane
