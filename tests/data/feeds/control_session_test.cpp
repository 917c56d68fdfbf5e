/*
 * Checks the session that keeps broker time, storage state and catalog in one snapshot. A report
 * fetched over HTTP seeds it and messages on a control socket keep it current; the tests stall,
 * delay or drop one of the two to fix which speaks first. Setting the address is enough to
 * connect, so a stall or fault has to be in place before that.
 */
#include "data/feeds/dp_control_session.h"
#include "proxy_fixture.h"

namespace morvane {
namespace {

using namespace standin;

class ControlSession : public ProxyTest {
protected:
    bool told_the_time() {
        return eventually([&] { return session.latest_broker_time_msc() == broker_now() * 1000; });
    }

    DpControlSession session{[this] { return token; }, clock, scheduler};
};

TEST_F(ControlSession, TheReportSeedsItUntilTheSocketTellsTheTime) {
    server.control().set_stalled(true);
    session.set_api_base_url(api_base_of(server));
    session.start();
    ASSERT_TRUE(eventually([&] { return session.snapshot().storage_time.has_value(); }));
    // The report brings the time as text only. The offset is checked after the socket has spoken.
    EXPECT_EQ(session.snapshot().storage_time,
              (StorageTime{.broker_time_text = "2026-01-14 15:30:00",
                           .utc_time = "2026-01-14T12:00:00.000Z"}));
    EXPECT_EQ(session.snapshot().catalog->symbol_count, 10);

    server.control().set_stalled(false);
    ASSERT_TRUE(told_the_time());
    EXPECT_EQ(session.snapshot().storage_time->broker_offset_minutes, OFFSET_MINUTES);
    EXPECT_EQ(session.snapshot().storage_state->state, "ready");
    // Setting the address and then calling start() must open one connection, not two.
    EXPECT_EQ(server.server().request_count(CONTROL_PATH), 1);
}

TEST_F(ControlSession, ASlowReportFillsInOnlyWhatTheSocketHasNotSaid) {
    server.control().set_stalled(true);
    server.faults().add(REPORT_PATH, fault::Delay{300ms});
    session.set_api_base_url(api_base_of(server));
    // A broadcast reaches only sockets that are open, so wait for this one; the report is held
    // back for 300 ms meanwhile.
    ASSERT_TRUE(eventually([&] { return server.server().open_sockets(CONTROL_PATH) == 1; }));
    server.control().broadcast(R"({"type": "storage_time", "broker_time_msc": "5000"})");

    ASSERT_TRUE(
        eventually([&] { return session.snapshot().catalog && session.latest_broker_time_msc(); }));
    // The late report adds the catalog but leaves the time alone, even the texts the message
    // lacked. An absent offset reads as 0.
    EXPECT_EQ(session.snapshot().storage_time,
              (StorageTime{.broker_time_msc = 5000, .broker_offset_minutes = 0}));
}

TEST_F(ControlSession, EmptyOrMalformedReportsReplaceNothingAndDoNotRefreshTheTime) {
    session.set_api_base_url(api_base_of(server));
    ASSERT_TRUE(told_the_time());
    const std::optional<StorageTime> time = session.snapshot().storage_time;
    server.control().set_stalled(true);
    clock.advance(7s);

    for (const char* text : {"{", "[1]", R"({"type": "storage_time"})", R"({"type": "catalog"})",
                             R"({"type": "storage_state", "state": "loading"})"})
        server.control().broadcast(text);
    // The messages share one socket and arrive in order, so once the last one shows, the four
    // before it have been handled.
    ASSERT_TRUE(eventually([&] { return session.snapshot().storage_state->state == "loading"; }));
    EXPECT_EQ(session.snapshot().storage_time, time);
    EXPECT_EQ(session.snapshot().catalog->symbol_count, 10);
    // The age equals the 7 s by which the clock was moved, so no message without a time reset it.
    EXPECT_EQ(session.storage_time_age(), 7s);
}

TEST_F(ControlSession, ItReconnectsUntilItIsStopped) {
    session.set_api_base_url(api_base_of(server));
    ASSERT_TRUE(told_the_time());
    server.server().drop_sockets(CONTROL_PATH);
    // The retry has to be scheduled before time is advanced, or the second would pass without it.
    ASSERT_TRUE(wait_until([&] { return scheduler.next_due().has_value(); }));
    scheduler.advance(1s);
    ASSERT_TRUE(told_the_time());

    const ControlSnapshot last = session.snapshot();
    session.stop();
    // A minute is far longer than the 1 s retry, so a session still trying would raise the count
    // above the two connections made so far.
    scheduler.advance(1min);
    ASSERT_TRUE(eventually([&] { return server.server().open_sockets(CONTROL_PATH) == 0; }));
    EXPECT_EQ(session.snapshot(), last);
    EXPECT_EQ(server.server().request_count(CONTROL_PATH), 2);
}

} // namespace
} // namespace morvane
