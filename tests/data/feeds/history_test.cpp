#include "data/market/history_container.h"
#include "feed_fixture.h"

#include <QtEndian>

namespace morvane {
namespace {

using namespace standin;
using testing::ElementsAre;
using testing::IsEmpty;
using History = FeedTest;

// Drops the part of the time past midnight: 90000 becomes 86400. Given a broker time it yields the
// start of the broker's day, not of the UTC day.
EpochSeconds day_of(EpochSeconds time) {
    return time - time % SECONDS_PER_DAY;
}

Fault answer_with(const QByteArray& body, const HttpHeaders& headers = {}) {
    return fault::Answer{{.headers = headers, .body = body}};
}

TEST_F(History, APreloadAnswersWithTheNewestBarsInTheAgreedOrder) {
    const QString id = feed.send_chart_handshake(EURUSD_H1, 0);
    const HistoryBatchResponse batch = next(log.batches);

    EXPECT_THAT(log.order, ElementsAre("history_batch", "bars_snapshot", "history_synced"));
    EXPECT_EQ(batch.request_id, id);
    EXPECT_EQ(batch.mode, HistoryMode::Preload);
    // Called with 0, a preload of H1 brings 300 bars. This must hold before the first and last bar
    // are used below.
    ASSERT_EQ(values_of(batch.bars), values_of(served(EURUSD_H1, 300)));
    EXPECT_EQ(log.snapshot, batch.bars);

    const CandlePayload& forming = batch.bars.back();
    // It is 15:30 at the broker, so the H1 bar still forming opened at 15:00. In UTC that is
    // 11:30, off the hour.
    EXPECT_EQ(forming.broker_open_ts, broker_now() - 30 * SECONDS_PER_MINUTE);
    EXPECT_EQ(forming.time, forming.broker_open_ts - OFFSET);
    EXPECT_EQ(forming.broker_offset_minutes, OFFSET_MINUTES);
    EXPECT_FALSE(forming.is_confirmed());
    EXPECT_TRUE(batch.bars.front().is_confirmed());

    EXPECT_EQ(batch.latest_broker_open_ts, forming.broker_open_ts);
    EXPECT_EQ(batch.oldest_broker_open_ts, batch.bars.front().broker_open_ts);
    // The cursor is the oldest bar delivered, and a page asked for with it ends just before that
    // bar.
    EXPECT_EQ(batch.next_cursor, batch.oldest_broker_open_ts);
    EXPECT_TRUE(batch.has_more);
    EXPECT_EQ(batch.bridge_day_start, day_of(batch.oldest_broker_open_ts));
    EXPECT_EQ(batch.current_day_start, day_of(broker_now()));
}

TEST_F(History, ARecoveryBringsEveryBarSinceItsCursorWhateverTheLimit) {
    const EpochSeconds cursor = broker_now() - 1000 * SECONDS_PER_MINUTE;
    EXPECT_EQ(feed.request_chart_sync_broker(EURUSD_M1, cursor, {.sync_id = "mine"}), "mine");
    const HistoryBatchResponse batch = next(log.batches);

    EXPECT_EQ(batch.request_id, "mine");
    EXPECT_EQ(batch.mode, HistoryMode::Recover);
    // From 1000 minutes ago up to the forming bar, both ends included, makes 1001 bars, more than
    // the 600 of an M1 preload.
    EXPECT_EQ(values_of(batch.bars), values_of(served(EURUSD_M1, 1001)));
    EXPECT_THAT(log.order, ElementsAre("history_batch"));
}

TEST_F(History, ASyncSeeksItsCursorInTheStoreAndPreloadsWithoutOne) {
    // The store is still empty, so there is no bar to recover from. The call turns into a preload
    // under an id of its own and the given sync_id is not used.
    const QString id = feed.request_chart_sync(EURUSD_M1, clock.now(), 0, {.sync_id = "mine"});
    const HistoryBatchResponse preload = next(log.batches);
    EXPECT_NE(id, "mine");
    EXPECT_EQ(preload.request_id, id);
    EXPECT_EQ(preload.mode, HistoryMode::Preload);
    ASSERT_EQ(preload.bars.size(), 600u);

    const Bars stored(preload.bars.begin(), preload.bars.begin() + 3);
    ASSERT_TRUE(succeeded(store->candles().upsert_bars(EURUSD_M1, stored)));
    // The oldest bar of a recovery is the one its cursor pointed at, so this returns the cursor
    // the feed chose.
    const auto cursor_for = [&](EpochSeconds from_t, EpochSeconds baseline_t) {
        feed.request_chart_sync(EURUSD_M1, from_t, baseline_t, {});
        return next(log.batches).oldest_broker_open_ts;
    };
    // Take the stored bars as A, B and C, a minute apart. With A and B given, B is used; with B
    // missed by a second, A; with neither time matching a stored bar, the newest one, C.
    EXPECT_EQ(cursor_for(stored[0].time, stored[1].time), stored[1].broker_open_ts);
    EXPECT_EQ(cursor_for(stored[0].time, stored[1].time + 1), stored[0].broker_open_ts);
    EXPECT_EQ(cursor_for(stored[0].time + 1, 0), stored[2].broker_open_ts);
}

TEST_F(History, UtcCursorsNeedAStoredBarOrAStoredOffset) {
    const EpochSeconds unstored = clock.now() - 30 * SECONDS_PER_MINUTE;
    // With nothing stored the broker's offset is unknown, and a UTC time cannot be turned into a
    // broker cursor.
    EXPECT_EQ(feed.request_history_before_utc(EURUSD_M1, unstored, {}), "");

    const Bars stored = served(EURUSD_M1, 2);
    ASSERT_TRUE(succeeded(store->candles().upsert_bars(EURUSD_M1, stored)));
    // This call needs a bar stored at exactly the given time. The _utc one below accepts the same
    // time, since the stored bars now supply an offset.
    EXPECT_EQ(feed.request_history_before(EURUSD_M1, unstored, {}), "");

    EXPECT_EQ(feed.request_history_before_utc(EURUSD_M1, unstored, {.request_id = "a"}), "a");
    EXPECT_EQ(next(log.pages).bars.back().time, unstored - SECONDS_PER_MINUTE);
    feed.request_history_before(EURUSD_M1, stored[0].time, {});
    EXPECT_EQ(next(log.pages).bars.back().time, stored[0].time - SECONDS_PER_MINUTE);
    // Four calls were made, but the two refused ones never reached the server.
    EXPECT_EQ(server.server().request_count(DAY_PATH), 2);
}

TEST_F(History, DayPagesHoldWholeDaysAndJoinWithoutAHole) {
    const EpochSeconds today = day_of(broker_now());
    // Today has 16 bars so far and yesterday 24, together 40. A third day would make 64 and pass
    // the count of 50, so the page stops at two whole days.
    feed.request_history_before_broker(EURUSD_H1, broker_now(), {.count = 50, .request_id = "p"});
    const HistoryPageResponse first = next(log.pages);

    EXPECT_EQ(first.request_id, "p");
    EXPECT_EQ(first.source, "standin");
    EXPECT_TRUE(first.has_more && first.server_day_valid);
    const EpochSeconds yesterday = today - SECONDS_PER_DAY;
    EXPECT_THAT(first.server_days, ElementsAre(ServerDay{yesterday, today},
                                               ServerDay{today, today + SECONDS_PER_DAY}));
    // The target day is the oldest day on the page.
    EXPECT_EQ(first.target_day_start, yesterday);
    EXPECT_EQ(first.target_day_end, today);

    // A count below one day cuts the day, and the cursor leads on from the cut.
    feed.request_history_before_broker(EURUSD_H1, first.next_cursor, {.count = 10});
    const HistoryPageResponse second = next(log.pages);
    // The cut took 10 of that day's 24 bars, so 14 are left. They come alone, since another whole
    // day would make 38 and exceed the count.
    feed.request_history_before_broker(EURUSD_H1, second.next_cursor, {.count = 24});
    Bars joined = next(log.pages).bars;
    joined.insert(joined.end(), second.bars.begin(), second.bars.end());
    joined.insert(joined.end(), first.bars.begin(), first.bars.end());
    // A bar lost or repeated where two pages meet would break this equality.
    EXPECT_EQ(values_of(joined), values_of(served(EURUSD_H1, 16 + 24 + 24)));
}

TEST_F(History, ADayPageFallsBackOnHeadersAndBodyForItsFields) {
    const Json body{{"source", "archive"}, {"bars", Json::array()}, {"server_day_end", 7}};
    server.faults().add(DAY_PATH, answer_with(encode_container(ContainerKind::day, body),
                                              {{"X-MVN-Has-Older", "TRUE"},
                                               {"X-MVN-Day-Start", "3"},
                                               {"X-MVN-Day-End", "4"}}));
    feed.request_history_before_broker(EURUSD_H1, broker_now(), {});
    const HistoryPageResponse page = next(log.pages);

    EXPECT_EQ(page.source, "archive");
    EXPECT_TRUE(page.has_more);
    EXPECT_FALSE(page.server_day_valid);
    // The start, 3, is given only by a header. The end is given twice, and the body's 7 wins over
    // the header's 4. With no bars and no cursor sent, the cursor is 0.
    EXPECT_EQ(std::tuple(page.target_day_start, page.target_day_end, page.next_cursor),
              std::tuple(3, 7, 0));
}

TEST_F(History, EveryBadAnswerEndsInAFailureWithItsReason) {
    struct Case {
        const char* name;
        // A function of the kind, because the two endpoints wrap their answers in different
        // containers.
        std::function<Fault(ContainerKind)> fault;
        const char* bootstrap_reason; // a part of it
        const char* page_reason;
    };
    const auto always = [](Fault fault) { return [fault](ContainerKind) { return fault; }; };
    const auto holding = [](const char* bars) {
        return [bars](ContainerKind kind) {
            return answer_with(encode_container(kind, {{"bars", Json::parse(bars)}}));
        };
    };
    // Overwrites the version (0) or the length (1) that follows the magic.
    const auto with_field = [](int index, quint32 value) {
        return [index, value](ContainerKind kind) {
            QByteArray bytes = encode_container(kind, {{"bars", Json::array()}});
            const qsizetype magic_bytes = kind == ContainerKind::day ? 8 : 9;
            // The length field starts at byte 9 + 4 = 13 in a bootstrap container and at 8 + 4 =
            // 12 in a day container.
            qToLittleEndian(value, bytes.data() + magic_bytes + 4 * index);
            return answer_with(bytes);
        };
    };
    const auto inflating = [](ContainerKind kind) {
        // The padding alone is as long as a body may be, so the JSON around it takes the unpacked
        // body over the limit.
        const std::string padding(MAX_CONTAINER_BODY_BYTES, ' ');
        return answer_with(encode_container(kind, {{"bars", Json::array()}, {"x", padding}}));
    };
    // One bad row spoils the whole answer: the short-row case begins with a complete row and still
    // delivers nothing. A page tells apart only a bad status, no data and everything else, while
    // the bootstrap reason says more.
    const Case cases[] = {
        {"status", always(fault::status(503)), "history api http 503", "http-503"},
        {"no content", always(fault::Answer{{.status = 204}}), "no-data", "no-data"},
        {"reason", always(fault::Answer{{.status = 204, .headers = {{"X-MVN-Reason", "closed"}}}}),
         "closed", "closed"},
        {"cut body", always(fault::CutBody{}), "connection", "request-error"},
        {"dropped", always(fault::Drop{}), "connection", "request-error"},
        {"no container", always(answer_with("<html>Sign in</html>")), "", "request-error"},
        {"version 2", with_field(0, 2), "unsupported version", "request-error"},
        {"long length", with_field(1, 1 << 20), "wrong length", "request-error"},
        {"inflates", inflating, "", "request-error"},
        {"wrong shape", holding(R"({"a": 1})"), "no list of bars", "request-error"},
        {"short row", holding("[[60,60,1,1,1,1,1],[120,120,1,1]]"), "malformed", "request-error"},
        {"not finite", holding(R"([[60,60,1,"inf",1,1,1]])"), "malformed", "request-error"},
        {"no broker time", holding("[[60,null,1,1,1,1,1]]"), "malformed", "request-error"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        server.faults().clear();
        server.faults().add(BOOTSTRAP_PATH, bad.fault(ContainerKind::bootstrap),
                            FaultScript::UNTIL_CLEARED);
        server.faults().add(DAY_PATH, bad.fault(ContainerKind::day), FaultScript::UNTIL_CLEARED);

        feed.send_chart_handshake(EURUSD_M1, 5);
        const QString reason = next(log.failures);
        EXPECT_TRUE(!reason.isEmpty() && reason.contains(bad.bootstrap_reason))
            << qPrintable(reason);

        // A failed page is still delivered, empty and with its id and reason, so that whoever
        // waits for that id gets an end to the wait.
        feed.request_history_before_broker(EURUSD_M1, broker_now(), {.request_id = "p"});
        const HistoryPageResponse page = next(log.pages);
        EXPECT_EQ(page.reason, bad.page_reason);
        EXPECT_EQ(page.request_id, "p");
        EXPECT_TRUE(page.bars.empty() && !page.has_more);
    }
    // None of the failed preloads let a batch, a snapshot or a synced signal through.
    EXPECT_THAT(log.order, IsEmpty());
}

TEST_F(History, RequestsThatCannotSucceedSayWhy) {
    EXPECT_EQ(feed.send_chart_handshake({"", "M1"}, 5), "");
    EXPECT_EQ(feed.request_history_before_broker(EURUSD_M1, 0, {}), "");

    EXPECT_NE(feed.request_history_before_broker({":EURUSD", "M2"}, broker_now(), {}), "");
    // An unsupported timeframe does get an id. Its failure must not arrive during the call, before
    // the caller knows that id.
    EXPECT_THAT(log.failures, IsEmpty());
    EXPECT_EQ(next(log.failures), "History API currently supports M1/M5/M15/M30/H1/H2/H4/D1/W1.");
    EXPECT_EQ(server.server().request_count(), 0);

    feed.send_chart_handshake({":NOSUCH", "M1"}, 5);
    EXPECT_EQ(next(log.failures), "unknown-symbol");

    token = "wrong";
    feed.send_chart_handshake(EURUSD_M1, 5);
    EXPECT_EQ(next(log.failures), "history api http 401");
}

TEST_F(History, AStallingServerTimesOut) {
    // A second feed with a 50 ms limit and a log of its own, so the test need not sit out the
    // fixture's limit.
    DpChartFeed impatient(store->candles(), [this] { return token; }, clock, scheduler, 50ms);
    FeedLog impatient_log(impatient);
    impatient.set_api_base_url(api_base_of(server));
    server.faults().add(BOOTSTRAP_PATH, fault::Stall{});

    impatient.send_chart_handshake(EURUSD_M1, 5);
    EXPECT_TRUE(next(impatient_log.failures).contains("timed out"));
}

TEST_F(History, ASymbolCannotChangeTheQuery) {
    // Sent unescaped, "&" would start another parameter, "#" would end the query, and "+" and
    // "%41" would be decoded. The single bar is stored under the exact name, so getting it back
    // shows that the name arrived whole.
    const QString symbol = "US30+&COUNT=1#%41";
    server.market().replace_minutes(symbol, {{broker_now() - SECONDS_PER_HOUR, 1, 1, 1, 1, 1}});
    feed.send_chart_handshake({":" + symbol, "M1"}, 5);
    EXPECT_EQ(next(log.batches).bars.size(), 1u);
}

TEST_F(History, AnOpenRequestMovesToANewServerUnderItsId) {
    server.faults().add(BOOTSTRAP_PATH, fault::Stall{});
    const QString id = feed.send_chart_handshake(EURUSD_M1, 5);
    // The request has to be open at the first server before the address changes, or nothing would
    // be there to move.
    ASSERT_TRUE(eventually([&] { return server.server().request_count(BOOTSTRAP_PATH) == 1; }));

    StandIn other({.market = {.broker_offset_minutes = -300}}, &clock);
    ASSERT_TRUE(succeeded(other.start()));
    feed.set_api_base_url(" " + api_base_of(other) + "/");
    // Without the space and the slash this is the address just set, so it must not send the
    // request again; the count of 1 at the end checks that.
    feed.set_api_base_url(api_base_of(other));

    const HistoryBatchResponse batch = next(log.batches);
    EXPECT_EQ(batch.request_id, id);
    EXPECT_EQ(batch.bars.back().broker_offset_minutes, -300);
    EXPECT_EQ(other.server().request_count(BOOTSTRAP_PATH), 1);
}

TEST_F(History, NothingIsDeliveredAfterStop) {
    server.faults().add(DAY_PATH, fault::Stall{});
    // Three kinds of work are open at the stop: a page that gets no answer, a preload being
    // unpacked, and a failure waiting in the scheduler because M2 is refused without a request.
    feed.request_history_before_broker(EURUSD_M1, broker_now(), {});
    feed.send_chart_handshake(EURUSD_M1, 4320);
    feed.send_chart_handshake({":EURUSD", "M2"}, 5);
    // The preload has arrived and is being unpacked.
    ASSERT_TRUE(wait_until([&] { return feed.get_stats().bytes_down > 0; }));
    log.order.clear();
    log.batches.clear();

    feed.stop();
    // Would let the M2 failure out if the stop had not dropped it. The failures are not cleared
    // above, so the check at the end covers the whole test.
    scheduler.run_due();
    EXPECT_EQ(feed.send_chart_handshake(EURUSD_M1, 5), "");

    feed.start();
    const QString id = feed.send_chart_handshake(EURUSD_M1, 8640);
    EXPECT_EQ(next(log.batches).request_id, id);
    // Three signals make exactly one preload. The one cut off by the stop does not come back after
    // the restart.
    EXPECT_EQ(log.order.size(), 3);
    EXPECT_THAT(log.failures, IsEmpty());
    EXPECT_THAT(log.pages, IsEmpty());
}

} // namespace
} // namespace morvane
