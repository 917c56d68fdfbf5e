/*
 * Breaks the line between `GatewaySessions` and a gateway served on loopback, then checks what the
 * caller is told about its order and what becomes of the session. A test usually takes a key from
 * `ready_session`, arms a fault, makes a call and compares the client's answer with the gateway's
 * own count of executions. Faults must be armed before the call or connect that should meet them.
 * Reconnects and closing threads run in the background, so their effects are awaited with
 * `wait_until` and not read at once.
 */
#include "gateway_fixture.h"
#include "support/json_literal.h"
#include "trading/desktop_api/gateway_link.h"

namespace morvane {
namespace {

using Plan = standin::GatewayService::CommandPlan;

class GatewayFaults : public GatewayFixture {
protected:
    // The limits are set first because the base SetUp hands `timings` to the new
    // `GatewaySessions`. A test that needs other limits changes them and builds `sessions` again
    // before it opens anything.
    void SetUp() override {
        timings.ack_timeout = 400ms;
        timings.reconnect_spacing = 0ms;
        GatewayFixture::SetUp();
    }

    // A volume of its own keeps the duplicate guard out of the way.
    Json order(const QString& id, double volume = 0.1) {
        // The duplicate guard does not look at `id` or `client_tag`: two orders that differ only
        // in those are the same order to it, which the duplicate tests below rely on.
        return {{"cmd", "order.create"}, {"id", id},         {"symbol", "EURUSD"},
                {"order_type", "buy"},   {"volume", volume}, {"client_tag", "tag-" + id}};
    }

    void plan_next(Plan plan) {
        // `std::exchange` returns the old value of `used`, so the first command gets `plan` and
        // later ones get a default `Plan`. The spent planner stays installed until another is set.
        gateway->set_planner([plan, used = false](const Json&) mutable {
            return std::exchange(used, true) ? Plan{} : plan;
        });
    }
};

TEST_F(GatewayFaults, EachFateMatchesWhatTheDeskDid) {
    // An acknowledgement 200 ms late lands well within the limit, and one 2 s late well past it,
    // even on a busy machine where the round trip itself takes a few hundred milliseconds.
    timings.ack_timeout = 1s;
    // SetUp has already built a registry with the limit of 400 ms, so it is replaced here, before
    // any session exists.
    sessions = std::make_shared<GatewaySessions>(clock, urls(), timings);
    const struct {
        const char* name;
        Plan plan;
        bool ok;
        // Delivery has a meaning only for a failed call; the successful row leaves it at NotSent.
        // Unknown covers rows with 0 and with 1 executions, because from its side of the line the
        // client cannot tell the two apart.
        Delivery delivery;
        const char* error;
        // How often the desk carried out this id, as counted by the gateway itself and not derived
        // from the client's answer.
        int executions;
    } cases[] = {
        {"late acknowledgement within the limit",
         {.ack_delay = 200ms},
         true,
         Delivery::NotSent,
         "",
         1},
        {"acknowledgement too late",
         {.ack_delay = 2s},
         false,
         Delivery::Unknown,
         "No acknowledgement within 2 seconds; the order may still be carried out.",
         1},
        {"no result",
         {.answer = false},
         false,
         Delivery::Unknown,
         "broker gateway command timed out",
         1},
        {"refused",
         {.reply_error = json_literal("{'code':'NO_MONEY','message':'Not enough money',"
                                      "'details':{'retcode':10019,'symbol':'EURUSD'}}")},
         false,
         Delivery::Refused,
         "Not enough money [NO_MONEY] (retcode=10019; symbol=EURUSD)",
         0},
        {"dropped before the frame was read",
         {.acknowledge = false, .drop_before = true},
         false,
         Delivery::Unknown,
         "broker gateway socket is not connected: connection reset",
         0},
        {"dropped after carrying it out",
         {.acknowledge = false, .answer = false, .drop_after = true},
         false,
         Delivery::Unknown,
         "broker gateway socket is not connected: connection reset",
         1},
        {"status error",
         {.answer = false, .status = json_literal("{'error':'manager link lost'}")},
         false,
         Delivery::Unknown,
         "manager link lost",
         1},
        {"dead session",
         {.answer = false, .status = json_literal("{'session':'dead','session_detail':'gone'}")},
         false,
         Delivery::Unknown,
         "gone",
         1},
    };
    // One session serves all the cases, so each case also proves that the one before it left the
    // session usable.
    const QString key = ready_session();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that lost the line is followed by a reconnect in the background. Sending before
        // the session is ready again would fail for that reason and not for the planned one.
        ASSERT_TRUE(wait_until(
            [&] { return sessions->broker_gateway_connection_status(key).trade_ready(); }));
        plan_next(c.plan);
        const QString id = QString("case-%1").arg(++n);
        // The volume rises with the case, 0.01, 0.02 and so on, so no order looks like a repeat of
        // the last. The 1500 ms for the whole call lie above the 1 s for the acknowledgement, so a
        // missing acknowledgement is noticed before the call itself runs out.
        const GatewayCallResult result = call(key, order(id, 0.01 * n), 1500ms);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.delivery, c.delivery);
        // The expected text is compared as a prefix, since the system may add its own words. An
        // empty prefix would match anything, so a case without an error asks for an empty text
        // instead.
        EXPECT_TRUE(*c.error ? result.error.startsWith(c.error) : result.error.isEmpty())
            << result.error.toStdString();
        // An id that was not carried out has no entry, and `at` would throw on it.
        EXPECT_EQ(gateway->executions().contains(id) ? gateway->executions().at(id) : 0,
                  c.executions);
        // Every failure that lost the line is mended by a light reconnect of the same session.
        gateway->set_planner({});
    }
}

TEST_F(GatewayFaults, ARefusedReconnectDropsTheSessionAndRemembersWhy) {
    const QString key = ready_session();
    gateway->refuse_reconnects(true);
    // The gateway drops the line without reading the frame, and with reconnects refused the client
    // has no way to recover the session.
    plan_next({.acknowledge = false, .drop_before = true});
    const GatewayCallResult result = call(key, order("lost"));
    // The frame had left the client, so the order's fate stays open even though the desk did not
    // get it.
    EXPECT_EQ(result.delivery, Delivery::Unknown);
    ASSERT_TRUE(wait_until([&] { return sessions->registered_sessions() == 0; }));
    ASSERT_TRUE(wait_until([&] { return sessions->running_threads() == 0; }));
    // The key is no longer registered, yet asking for its status still works and gives the reason
    // for the loss.
    const BrokerGatewayConnectionStatus status = sessions->broker_gateway_connection_status(key);
    EXPECT_FALSE(status.connected);
    EXPECT_EQ(status.session, "Disconnected");
    EXPECT_FALSE(status.error.isEmpty());
    const GatewayCallResult after = call(key, order("after"));
    // Without a session nothing is written, so this failure is NotSent: the caller knows that the
    // order is not on its way.
    EXPECT_EQ(after.delivery, Delivery::NotSent);
    EXPECT_EQ(after.error, "broker gateway socket is not connected");
}

TEST_F(GatewayFaults, AForeignHelloRegistersNothingAndLeavesTheWorkingSessionAlone) {
    const QString key = ready_session();
    const auto opened = open(login());
    ASSERT_TRUE(opened.ok);
    // Only the account in the hello differs; the session was opened with the usual login, so the
    // mismatch can come only from the socket's greeting.
    gateway->set_hello_override({{"trading_account", "999999"}});
    const auto refused = connect(opened, 0ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "broker gateway security mismatch: trading_account");
    EXPECT_EQ(sessions->registered_sessions(), 1);
    EXPECT_TRUE(sessions->broker_gateway_socket_connected(key));
    // One link is left, that of the working session, so the refused connect has released its own.
    EXPECT_EQ(GatewayLink::alive(), 1);
}

TEST_F(GatewayFaults, AHelloMustConfirmAndMatchTheOpenedSession) {
    const struct {
        // These fields are laid over the gateway's usual hello, so each row breaks one check. The
        // epoch row sets both `session_epoch` and `epoch`, because a good value under the older
        // name would be accepted.
        Json hello;
        const char* error;
    } cases[] = {
        {{{"ok", false}}, "socket did not confirm the connection"},
        {{{"connection_type", "stream"}}, "broker gateway security mismatch: socket role"},
        {{{"session_epoch", 0}, {"epoch", nullptr}},
         "broker gateway security mismatch: session_epoch"},
        {{{"session_uuid", "other"}}, "broker gateway security mismatch: session_uuid"},
        {{{"broker_slug", "another-firm"}}, "broker gateway security mismatch: broker_slug"},
    };
    for (const auto& [hello, error] : cases) {
        // Each case opens its own session, so a refusal cannot carry over from the hello of the
        // case before.
        const auto opened = open(login());
        gateway->set_hello_override(hello);
        const auto refused = connect(opened, 0ms);
        ASSERT_FALSE(refused) << error;
        EXPECT_EQ(refused.error().message, error);
        // A refused hello must leave neither a registered session nor a link behind, or later
        // cases would start from a wrong count.
        EXPECT_EQ(sessions->registered_sessions(), 0);
        EXPECT_EQ(GatewayLink::alive(), 0);
    }
    // A hello without a role, and an epoch that comes as a number under its older name, pass.
    const auto opened = open(login());
    gateway->set_hello_override(
        {{"connection_type", nullptr}, {"session_epoch", nullptr}, {"epoch", 1}});
    EXPECT_TRUE(succeeded(connect(opened, 0ms)));
    // A request with a command URL alone is turned down, and the error names both URLs.
    const auto empty = off_thread([&] {
        return sessions->connect_broker_gateway_socket({.command_url = opened.command_url});
    });
    EXPECT_EQ(empty.error().message, "broker gateway requires both command and stream socket URLs");
}

TEST_F(GatewayFaults, ASecondConnectOfTheSameSessionReplacesTheFirst) {
    const auto opened = open(login());
    const auto first = connect(opened);
    ASSERT_TRUE(succeeded(first));
    // The order is acknowledged but gets no result, so the acknowledgement limit of 400 ms does
    // not end the call and it is still waiting when the second connect arrives.
    plan_next({.answer = false});
    std::optional<GatewayCallResult> waiting;
    std::thread caller(
        [&] { waiting = sessions->broker_gateway_proxy_call(*first, order("held"), 20s); });
    // The desk has to carry out the order before the session is replaced; otherwise the call could
    // end before its frame was sent and would not show the Unknown case.
    ASSERT_TRUE(wait_until([&] { return gateway->executions().contains("held"); }));
    // The reconnect presents the identity and token from the first opening, which is what makes
    // the gateway resume that session and not start a new one.
    const auto resumed = off_thread([&] {
        return reconnect_broker_gateway_session(urls(), opened.reconnect_url,
                                                {.session_id = opened.session_id,
                                                 .session_epoch = opened.session_epoch,
                                                 .client_instance_id = opened.client_instance_id,
                                                 .reconnect_token = opened.reconnect_token});
    });
    ASSERT_TRUE(resumed.ok) << resumed.error.toStdString();
    const auto second = connect(resumed);
    ASSERT_TRUE(succeeded(second));
    // The key is the same for both connects, so the second takes over the entry of the first, and
    // callers holding the key need not change it.
    EXPECT_EQ(*second, *first);
    ASSERT_TRUE(wait_until([&] { return waiting.has_value(); }));
    caller.join();
    // The waiting call is ended by the replacement with an error, well before its own limit of 20
    // s.
    EXPECT_EQ(waiting->error, "broker gateway socket is not connected");
    EXPECT_EQ(waiting->delivery, Delivery::Unknown);
    EXPECT_EQ(GatewayLink::alive(), 1);
}

TEST_F(GatewayFaults, ABadStreamFrameDetachesTheStreamAndKeepsTheSession) {
    // The frames fail at different depths: no wire wrapper, 204 open brackets, an empty text, no
    // JSON at all, a wrong "$" and a missing "_". The last one is wrapped correctly and only its
    // contents are odd, so it must not cost the stream.
    for (const QString& frame :
         {QString(R"({"type":"snapshot"})"), QString("[[[[" + QString(200, '[')), QString(),
          QString("not json"), QString(R"({"$":2,"_":{"a":"u"}})"), QString(R"({"$":1})"),
          QString(R"({"$":1,"_":{"a":"u","m":{"R":7}}})")}) {
        const QString key = ready_session();
        gateway->broadcast_text(frame);
        if (frame.contains(R"("_":{"a":"u","m")")) {
            // A well-formed frame of an odd shape folds without failing.
            QTest::qWait(100);
            EXPECT_TRUE(sessions->broker_gateway_socket_connected(key));
            continue;
        }
        // The socket check turns false as soon as the stream is gone, although the session stays
        // registered. Code that wants to know whether a session exists must not use this check.
        ASSERT_TRUE(wait_until([&] { return !sessions->broker_gateway_socket_connected(key); }));
        const auto status = sessions->broker_gateway_connection_status(key);
        EXPECT_TRUE(status.stream_error.startsWith("bad stream payload: "))
            << status.stream_error.toStdString();
        EXPECT_EQ(status.stream_socket, "Dead");
        EXPECT_EQ(sessions->registered_sessions(), 1);
        // Closing takes the session out of the registry, so the next frame starts with a fresh one
        // and the count of 1 above holds again.
        off_thread([&] {
            sessions->close_broker_gateway_socket(key);
            return 0;
        });
    }
}

class GatewayKeepAlive : public GatewayFaults {
protected:
    // The probe timings go in before `GatewayFaults::SetUp`, which builds the registry. That SetUp
    // changes the acknowledgement limit and the reconnect spacing but leaves these two as they
    // are.
    void SetUp() override {
        timings.keepalive_interval = 150ms;
        // Long enough for an answered probe's round trip on a busy machine.
        timings.status_timeout = 1s;
        GatewayFaults::SetUp();
    }

    // Probes are counted where they arrive, by frame type, so orders and other commands do not
    // raise the number.
    int probes() const {
        return int(std::ranges::count_if(gateway->commands(), [](const Json& frame) {
            return field(frame, "type") == "status";
        }));
    }
};

TEST_F(GatewayKeepAlive, ProbesTheSessionAndEndsOneThatFallsSilent) {
    const QString key = ready_session();
    // Two probes show that the timer repeats, and the check after them that answered probes leave
    // the session alone.
    ASSERT_TRUE(wait_until([&] { return probes() >= 2; }));
    EXPECT_TRUE(sessions->broker_gateway_socket_connected(key));

    // Unanswered probes lead to a light reconnect; when that is refused too, the session goes.
    gateway->answer_probes(false);
    // Without this the light reconnect would succeed and the session would live on.
    gateway->refuse_reconnects(true);
    ASSERT_TRUE(wait_until([&] { return sessions->registered_sessions() == 0; }));
    ASSERT_TRUE(wait_until([&] { return sessions->running_threads() == 0; }));
    const auto status = sessions->broker_gateway_connection_status(key);
    EXPECT_FALSE(status.connected);
    // The status keeps the cause that started the loss, the probe that ran out of time, and not
    // the refusal of the reconnect that followed.
    EXPECT_EQ(status.command_error, "broker gateway command timed out");
}

TEST_F(GatewayFaults, TheDuplicateGuardOutlivesALightReconnect) {
    const QString key = ready_session();
    ASSERT_TRUE(call(key, order("first")).ok);
    gateway_server->drop_sockets(standin::GatewayService::COMMAND_PATH);
    // Both sides are asked, because just after the drop the client may still report the old line
    // as ready. One open command socket at the gateway together with a ready client means that the
    // new line is up.
    ASSERT_TRUE(wait_until([&] {
        return gateway->open_command_sockets() == 1 &&
               sessions->broker_gateway_connection_status(key).trade_ready();
    }));
    // This order has the same symbol, type and volume as the first and differs only in id and tag,
    // so it is suppressed before it is sent. A window that started afresh with each line would let
    // it through and open a second position.
    const GatewayCallResult again = call(key, order("again"));
    EXPECT_EQ(again.delivery, Delivery::NotSent);
    EXPECT_EQ(field(field(again.reply, "error"), "code"),
              "BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED");
}

// The duplicate window runs on the monotonic clock: a wall clock set back by the trader does not
// block the next order for as long.
TEST_F(GatewayFaults, AWallClockSetBackDoesNotBlockTheNextOrder) {
    // Long enough to hold the first order's round trip on a busy machine.
    timings.duplicate_window = 1s;
    sessions = std::make_shared<GatewaySessions>(clock, urls(), timings);
    const QString key = ready_session();
    ASSERT_TRUE(call(key, order("first")).ok);
    clock.shift_wall(-1h);
    // By the monotonic clock hardly any time has passed, so the order is still a duplicate even
    // though the wall clock has jumped back an hour.
    EXPECT_EQ(field(field(call(key, order("soon")).reply, "error"), "code"),
              "BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED");
    // 1100 ms is just past the window of 1 s. Measured by the wall clock, the window would now
    // stay shut for about an hour more.
    QTest::qWait(1100);
    const GatewayCallResult again = call(key, order("later"));
    EXPECT_TRUE(again.ok) << again.error.toStdString();
}

// A session that the trader closes while it is being reconnected stays closed.
TEST_F(GatewayFaults, ASessionClosedDuringItsReconnectStaysClosed) {
    const QString key = ready_session();
    // The answer to the reconnect is held back for 600 ms, which leaves a gap for the close to
    // fall into.
    gateway_server->faults().add(standin::GatewayService::RECONNECT_PATH,
                                 standin::fault::Delay{600ms});
    gateway_server->drop_sockets(standin::GatewayService::COMMAND_PATH);
    // After 200 ms the reconnect is under way and its answer still 400 ms off.
    QTest::qWait(200);
    off_thread([&] {
        sessions->close_broker_gateway_socket(key);
        return 0;
    });
    // This goes beyond the delayed answer, so a success that arrives late has had its chance to
    // register the session again.
    QTest::qWait(1000);
    ASSERT_TRUE(wait_until([&] { return sessions->running_threads() == 0; }));
    EXPECT_EQ(sessions->registered_sessions(), 0);
    EXPECT_FALSE(sessions->broker_gateway_socket_connected(key));
    // The gateway hears of the closed socket a moment after the program has let it go.
    EXPECT_TRUE(wait_until([&] { return gateway->open_command_sockets() == 0; }));
}

TEST_F(GatewayFaults, AReconnectIntoAnotherSessionDropsTheOldOne) {
    const QString key = ready_session();
    // The gateway answers the reconnect with a new session. The old key must not silently come to
    // stand for it, so the old session is dropped.
    gateway->renew_on_reconnect(true);
    gateway_server->drop_sockets(standin::GatewayService::COMMAND_PATH);
    ASSERT_TRUE(wait_until([&] { return sessions->registered_sessions() == 0; }));
    ASSERT_TRUE(wait_until([&] { return sessions->running_threads() == 0; }));
    EXPECT_FALSE(sessions->broker_gateway_socket_connected(key));
    // The gateway hears of the closed socket a moment after the program has let it go.
    EXPECT_TRUE(wait_until([&] { return gateway->open_command_sockets() == 0; }));
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

// A client still shaking hands when the gateway dies: its handshake times out while nothing
// listens, and the gateway comes back all the same.
TEST_F(GatewayFaults, AGatewayKilledDuringAHandshakeComesBack) {
    // A plain TCP client that connects and sends nothing, so the TLS handshake on the gateway's
    // side stays open.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, gateway_server->port());
    ASSERT_TRUE(silent.waitForConnected(5000));
    // The event loop runs for a moment so that the server takes up the connection before it is
    // killed.
    QTest::qWait(100);
    gateway->kill();
    QTest::qWait(5500); // Past the server's handshake time-out.
    ASSERT_TRUE(succeeded(gateway->restart(true)));
    // A full open and connect shows that the restarted gateway serves sessions and does not merely
    // listen.
    EXPECT_FALSE(ready_session().isEmpty());
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

// The subscribe that a connect sends goes out while the stream is already busy with what the
// gateway pushes: the connect ends, and the stream goes on.
TEST_F(GatewayFaults, AConnectSubscribesWhileTheStreamIsBusy) {
    gateway->set_stream_greeting(400);
    // Whether the subscribe meets a pushed frame depends on timing, so the connect is repeated to
    // give the overlap more chances.
    for (int connect = 0; connect < 3; ++connect) {
        // Opening and connecting run together on another thread while `wait_until` serves the
        // gateway here. The final 0ms makes the connect return without waiting for readiness.
        auto opened = std::async(std::launch::async, [&] {
            const auto session = open_broker_gateway_session(urls(), open_url(), login());
            return sessions->connect_broker_gateway_socket(
                connect_request_for(session, "EURUSD", 20s, 0ms));
        });
        ASSERT_TRUE(wait_until([&] { return opened.wait_for(0ms) == std::future_status::ready; }))
            << "the connect hangs";
        const Result<QString> key = opened.get();
        ASSERT_TRUE(succeeded(key));
        // Each drain takes the queued events out, so the wait ends at the first one that finds
        // something: the stream still delivers after the connect.
        EXPECT_TRUE(wait_until(
            [&] { return sessions->broker_gateway_drain_stream_events(*key).size() > 0; }));
    }
}

} // namespace
} // namespace morvane
