/*
 * Checks the rules that turn gateway frames into client state, without network or threads. JSON
 * literals are folded into a bare `BrokerGatewaySocketBundle`, whose fields are then read
 * directly, and a `FakeClock` decides what time the rules see. Within a test the steps build on
 * each other: a fold starts from the state that the last one left, so their order matters. The
 * last test needs no bundle and covers the functions that compare commands and word their errors.
 */
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "trading/desktop_api/gateway_internals.h"
#include "trading/desktop_api/gateway_link.h"
#include "trading/desktop_api/wire_form.h"

namespace morvane {
namespace {

// A bundle without sockets: enough for the rules that fold frames into it.
class GatewayRules : public testing::Test {
protected:
    FakeClock clock;
    // The null in the last place means that no link exists, so nothing folded here can cause
    // traffic, and the bundle cannot become ready by itself.
    BrokerGatewaySocketBundle bundle{clock, {.session_key = "broker-gateway:s1"}, nullptr};

    void fold(const QString& literal) { apply_stream_payload(bundle, json_literal(literal)); }
    QStringList tickets(const StreamRows& rows) {
        QStringList out;
        for (const StreamRow& row : rows)
            out << as_text(field(*row, "ticket"));
        return out;
    }
    // Registers a waiter under its id, the way a sent command is looked up when a frame arrives.
    // The bundle and the test share it, so the test can still read it after the bundle has dealt
    // with the frame.
    std::shared_ptr<CommandWaiter> wait_for(const QString& id, bool status_command = false) {
        auto waiter = std::make_shared<CommandWaiter>();
        waiter->command_id = id;
        waiter->status_command = status_command;
        bundle.command_waiters[id] = waiter;
        return waiter;
    }
    // The literal is put into the compact wire form first, because a frame in ordinary JSON is
    // rejected before its type matters.
    FrameOutcome command_frame(const QString& literal) {
        return handle_command_frame(bundle, compact_json(json_literal(literal)));
    }
};

TEST_F(GatewayRules, LabelsAndStates) {
    // Labels are trimmed and put in upper case, so " mm " gives MM. Empty or unknown text gives BK
    // and is not passed on.
    for (const auto& [given, label] :
         {std::pair{"brg", "BRG"}, {" mm ", "MM"}, {"", "BK"}, {"XYZ", "BK"}})
        EXPECT_EQ(gateway_line_status(Json(given)), label) << given;
    // Case does not matter, and an unknown or empty state counts as Dead, so a session is not
    // taken for live on a word the client does not know.
    for (const auto& [given, state] : {std::pair{"LIVE", "Live"},
                                       {"ready", "Ready"},
                                       {"warming", "Warming Up"},
                                       {"warm_up", "Warming Up"},
                                       {"disconnected", "Disconnected"},
                                       {"odd", "Dead"},
                                       {"", "Dead"}})
        EXPECT_EQ(gateway_session_status(Json(given)), state) << given;
    // The marker is found as a code, as text inside a list and in a nested message. The bare words
    // 'broker time context' are too little; with 'required' after them they count.
    for (const auto& [value, transient] : std::initializer_list<std::pair<const char*, bool>>{
             {"{'code':'broker_time_unavailable'}", true},
             {"['Broker time missing from redis snapshot']", true},
             {"{'detail':{'message':'broker time context required'}}", true},
             {"'broker time context'", false},
             {"{}", false},
             {"'manager link lost'", false},
         })
        EXPECT_EQ(is_transient_broker_time_error(json_literal(value)), transient) << value;
}

TEST_F(GatewayRules, TheCommandLineSetsTheStatusAndTheStreamLineOnlyItsTime) {
    // A plain `line` from the command route sets the status of both lines.
    apply_broker_status_payload(bundle, json_literal("{'broker_status':{'line':'brg'}}"),
                                GatewayLine::Command);
    EXPECT_EQ(bundle.stream_line_status.get(), "BRG");
    EXPECT_EQ(bundle.command_line_status.get(), "BRG");
    EXPECT_TRUE(bundle.session_live());
    // With `stream_line` present, that value goes to the stream and `line` only to the command
    // line. The word 'dead' also settles the session's state.
    apply_broker_status_payload(
        bundle, json_literal("{'status':{'stream_line':'MM','line':'BRG','session':'dead'}}"),
        GatewayLine::Command);
    EXPECT_EQ(bundle.stream_line_status.get(), "MM");
    EXPECT_EQ(bundle.command_line_status.get(), "BRG");
    EXPECT_TRUE(bundle.session_authoritative());
    EXPECT_FALSE(bundle.session_live());
    // The stream route may not revive a session that the command route has declared dead, nor set
    // its error.
    apply_broker_status_payload(bundle, json_literal("{'status':{'session':'live','error':'x'}}"),
                                GatewayLine::Stream);
    EXPECT_FALSE(bundle.session_live());
    EXPECT_EQ(bundle.session_last_error.get(), "");
    // The transient code does not keep the session down: it is live again, while the text for the
    // user comes from `message`.
    apply_broker_status_payload(
        bundle,
        json_literal("{'status':{'error':{'code':'broker_time_unavailable'},"
                     "'message':'manager down'}}"),
        GatewayLine::Command);
    EXPECT_TRUE(bundle.session_live());
    EXPECT_EQ(bundle.error_text(), "manager down");
}

TEST_F(GatewayRules, WarmUpNeedsBothRoutesAStateAndEarlyOnTheClockAndATick) {
    bundle.session_connected_at_ms = clock.now_ms();
    // The four flags report sockets and session as present, so `missing` lists only what the
    // bundle itself still lacks.
    const auto missing = [&] {
        return warmup_status(bundle, clock.now_ms(), true, true, true, true).missing.join(',');
    };
    EXPECT_EQ(missing(), "stream_line,command_line,state_snapshot,broker_time,common_tick");
    bundle.command_line_status.set("BRG");
    bundle.stream_event.count = 1;
    bundle.warmup_state_seen_ms = clock.now_ms();
    // One second after connecting, the broker time and a tick are still asked for.
    clock.advance(1s);
    EXPECT_EQ(missing(), "broker_time,common_tick");
    // Three seconds after connecting neither has arrived, yet both are waived, so a quiet market
    // cannot hold up trading for good.
    clock.advance(2s);
    const GatewayReadiness ready = warmup_status(bundle, clock.now_ms(), true, true, true, true);
    EXPECT_TRUE(ready.ready);
    EXPECT_EQ(ready.ready_at_ms, clock.now_ms());
    // Once reached, readiness survives a line that falls back to BK. Only a lost socket or
    // session, as below, takes it away.
    bundle.command_line_status.set("BK");
    EXPECT_EQ(warmup_status(bundle, clock.now_ms(), true, true, true, true).state, "Ready");
    const GatewayReadiness lost = warmup_status(bundle, clock.now_ms(), false, true, false, false);
    EXPECT_EQ(lost.state, "Disconnected");
    EXPECT_EQ(lost.missing.join(','), "stream_socket,server_session");
    // Without sockets the bundle itself is never ready, and a wait of 0 tests once.
    EXPECT_FALSE(wait_bundle_trade_ready(bundle, 0ms).ready);
}

TEST_F(GatewayRules, PendingCommandsAreCutBackToTheNewest) {
    // Pushed straight into the list, past its limit, so that a single tracked command has to cut
    // back many entries at once.
    for (int i = 0; i < 300; ++i)
        bundle.command_pending.push_back({.id = QString::number(i), .sent_perf_ms = 1000 + i});
    track_command_pending(bundle, "new", 2000, 0);
    ASSERT_EQ(bundle.command_pending.size(), 192u);
    EXPECT_EQ(bundle.command_pending.back().id, "new");
    // 300 old entries and the new one make 301. Keeping 192 leaves the new one and the newest 191
    // of the old, ids 109 to 299.
    EXPECT_EQ(bundle.command_pending.front().id, "109");
    record_command_api_ack_timing(bundle, "new");
    // A repeated acknowledgement for the same command must not count as a second sample, or the
    // timing figures would be skewed.
    record_command_api_ack_timing(bundle, "new");
    EXPECT_EQ(bundle.command_api_ack.count, 1);
}

TEST_F(GatewayRules, TheFoldKeepsPositionsUnlessAnAuthorityClearsThem) {
    bundle.stream_symbol.set("EURUSD");
    // Positions come as a list and orders as an object keyed by number; both end up as rows. Type
    // 'limit' and side 'sell' join into 'sell_limit', and `limitPrice` becomes `price`.
    fold("{'type':'snapshot','symbol':'EURUSD','trading_account':'7','state':{'balance':5},"
         "'positions':[{'ticket':1,'sl':1.1,'tp':1.3},{'ticket':2}],'orders':{'9':{'order':9,"
         "'type':'limit','side':'sell','limitPrice':1.2}}}");
    EXPECT_EQ(tickets(bundle.stream_snapshot.positions), (QStringList{"1", "2"}));
    EXPECT_EQ(as_text(field(*bundle.stream_snapshot.orders.at(0), "type_name")), "sell_limit");
    EXPECT_EQ(field(*bundle.stream_snapshot.orders.at(0), "price"), 1.2);
    // Keeps the pointer to the second row, to show later that an update of the first has not
    // replaced it.
    const StreamRow shared = bundle.stream_snapshot.positions.at(1);

    // An upsert merges into the row. The number 0 is a value and clears the stop, 1.1 to 0, while
    // an empty text is none and leaves `tp` at 1.3.
    fold("{'type':'position.upsert','position':{'ticket':1,'sl':0,'tp':''}}");
    const Json& updated = *bundle.stream_snapshot.positions.at(0);
    EXPECT_EQ(field(updated, "sl"), 0);
    EXPECT_EQ(field(updated, "tp"), 1.3);
    EXPECT_EQ(bundle.stream_snapshot.positions.at(1), shared); // Untouched rows are shared.

    // The messages run in order on one bundle. An empty list clears positions only with a mark of
    // authority, such as `complete`, and even then not when its reason is a bootstrap or its
    // symbol is not the stream's. Without these checks a passing empty snapshot would make open
    // positions vanish from view.
    const struct {
        const char* message;
        QStringList left;
    } cases[] = {
        {"{'type':'positions.snapshot','positions':[]}", {"1", "2"}},
        {"{'type':'positions.snapshot','positions':[],'positions_authoritative':true,"
         "'reason':'pl_bootstrap_1'}",
         {"1", "2"}},
        {"{'type':'positions.snapshot','symbol':'GBPUSD','positions':[],'authoritative':true}",
         {"1", "2"}},
        {"{'type':'position.closed','ticket':2}", {"1"}},
        {"{'type':'positions.snapshot','positions':[],'complete':true}", {}},
    };
    for (const auto& [message, left] : cases) {
        fold(message);
        EXPECT_EQ(tickets(bundle.stream_snapshot.positions), left) << message;
    }
}

TEST_F(GatewayRules, TheFoldQueuesWhatChangedAndBoundsTheQueue) {
    // A deferred snapshot carries no state yet: it marks the snapshot as not ok and queues no
    // event.
    fold("{'type':'snapshot','deferred':true}");
    EXPECT_EQ(bundle.stream_snapshot.ok, false);
    EXPECT_TRUE(bundle.stream_events.empty());
    fold("{'type':'broker.time'}");
    EXPECT_TRUE(bundle.stream_events.empty());
    fold("{'type':'history.deal','deal':{'id':5}}");
    fold("{'type':'history.deal','deal':{'id':6}}");
    // The newest deal stands first, so 6 comes before 5.
    EXPECT_EQ(as_text(field(*bundle.stream_snapshot.history.at(0), "id")), "6");
    // A transient broker time error is queued like other events but does not become the last
    // error.
    fold("{'type':'error','error':{'code':'broker_time_unavailable'}}");
    EXPECT_EQ(bundle.stream_last_error.get(), "");
    fold("{'type':'error','error':{'message':'feed lost'}}");
    EXPECT_EQ(bundle.stream_last_error.get(), "feed lost");
    // A tick shows that the feed works again, so it clears 'feed lost'. The broker time it carries
    // is stored as well.
    fold("{'type':'quote.tick','quote':{'bid':1},'broker_time':{'offset':1}}");
    EXPECT_EQ(bundle.stream_last_error.get(), "");
    EXPECT_EQ(field(bundle.stream_snapshot.broker_time_context, "offset"), 1);
    // Two deals, two errors and one tick; the deferred snapshot and the bare broker time are not
    // among them.
    EXPECT_EQ(bundle.stream_events.size(), 5u);
    EXPECT_EQ(field(*bundle.stream_events.back(), "received_at_ms"), clock.now_ms());
    // 5 queued events and 5001 more make 5006. The limit of 5000 drops the oldest 6, so the front
    // is now an account event.
    for (int i = 0; i < 5001; ++i)
        fold("{'type':'account.state','state':{'equity':1}}");
    EXPECT_EQ(bundle.stream_events.size(), 5000u);
    EXPECT_EQ(field(*bundle.stream_events.front(), "type"), "account.state");
}

TEST_F(GatewayRules, WrongShapesFoldWithoutFailingAndRemovalsFindTheirRow) {
    // Entry 'c' has no ticket and the bare 4 is no object, so both are left out. A single object
    // given as history counts as one row.
    fold("{'type':'snapshot','positions':{'a':{'ticket':1},'b':{'ticket':2},'c':{'sl':1}},"
         "'orders':[{'order':7,'symbol':' gbpusd ','qty':0.2},{'order':8},4],'history':{'id':3},"
         "'state':{'balance':5}}");
    EXPECT_EQ(tickets(bundle.stream_snapshot.positions), (QStringList{"1", "2"}));
    EXPECT_EQ(tickets(bundle.stream_snapshot.orders), (QStringList{"7", "8"}));
    // The symbol is trimmed and put in upper case as `instrument`, and `qty` is taken for
    // `volume_current`.
    EXPECT_EQ(field(*bundle.stream_snapshot.orders.at(0), "instrument"), "GBPUSD");
    EXPECT_EQ(field(*bundle.stream_snapshot.orders.at(0), "volume_current"), 0.2);
    ASSERT_EQ(bundle.stream_snapshot.history.size(), 1u);

    // The first of the row, `ticket` and `id` that names a row is the one removed.
    fold("{'type':'position.closed','position':{},'ticket':2}");
    EXPECT_EQ(tickets(bundle.stream_snapshot.positions), (QStringList{"1"}));
    // The number 0 names no order, so the search goes on to `id`, whose text '8' matches the
    // number 8 in the row.
    fold("{'type':'order.deleted','order':0,'id':'8'}");
    EXPECT_EQ(tickets(bundle.stream_snapshot.orders), (QStringList{"7"}));
    fold("{'type':'order.deleted','order':{'orderId':7}}");
    EXPECT_TRUE(bundle.stream_snapshot.orders.empty());
    // Members of the wrong type are passed over; none of these may throw or lose a position.
    for (const char* message :
         {"{'type':'snapshot','positions':7,'orders':'x','history':5,'errors':true,'state':[1],"
          "'quote':'q'}",
          "{'type':'position.upsert','position':[1,2]}", "{'type':'order.upsert','order':9}",
          "{'type':'account.state','state':'rich'}", "{'type':'history.deal','history':[]}",
          "{'type':'quote.tick','quote':3,'broker_time':'noon'}", "{'type':'error','error':[]}",
          "{'type':7}"}) {
        EXPECT_NO_THROW(fold(message)) << message;
    }
    // An error without usable text still gets a general one, so the failure is not lost.
    EXPECT_EQ(bundle.stream_last_error.get(), "stream error");
    // The snapshot with 7 for its positions must be taken as having none to give, not as an empty
    // list that clears the rest.
    EXPECT_EQ(tickets(bundle.stream_snapshot.positions), (QStringList{"1"}));
    EXPECT_EQ(field(bundle.stream_snapshot.account, "balance"), 5);
}

TEST_F(GatewayRules, OnlyTheRightFramesCompleteAWaiter) {
    const auto order = wait_for("o1");
    // The id matches, but a pong is no answer to a command, so the waiter goes on waiting.
    EXPECT_TRUE(command_frame("{'type':'pong','id':'o1'}").ok);
    EXPECT_FALSE(order->response);
    // A failure is a valid frame, so the outcome is ok, but it does not mark the command as
    // accepted.
    EXPECT_TRUE(command_frame("{'type':'command.failed','id':'o1'}").ok);
    EXPECT_FALSE(order->accepted);
    // The result names the command by `command_id`, not `id`, and implies acceptance even when no
    // acknowledgement came first.
    EXPECT_TRUE(command_frame("{'type':'command.result','command_id':'o1','ok':true}").ok);
    EXPECT_TRUE(order->accepted);
    ASSERT_TRUE(order->response);

    // A status frame completes this waiter because it was registered as a status command.
    const auto probe = wait_for("status-1", true);
    EXPECT_TRUE(command_frame("{'type':'status','id':'status-1'}").ok);
    EXPECT_TRUE(probe->response);

    // No waiter is involved here: a frame that reports the session dead fails as a whole, and its
    // detail becomes the error.
    const FrameOutcome dead =
        command_frame("{'type':'pong','broker_status':{'session':'dead','session_detail':'gone'}}");
    EXPECT_FALSE(dead.ok);
    EXPECT_EQ(dead.error, "gone");
    const FrameOutcome bad = handle_command_frame(bundle, "{\"type\":\"pong\"}");
    EXPECT_EQ(bad.error, "broker gateway response is not compact wire JSON");
}

TEST(GatewayCommandRules, FingerprintsAndErrorTexts) {
    // Text is put in lower case and 0.10 is written as 0.1, so the same order written differently
    // gives the same fingerprint. Absent fields keep their empty place, which stops a value from
    // sliding into its neighbour's.
    EXPECT_EQ(mutation_fingerprint(json_literal(
                  "{'cmd':'Order.Create','symbol':'EURUSD','order_type':'buy','volume':0.10,"
                  "'sl':1.0825,'tp':0,'price':0.0}")),
              "order.create|symbol=eurusd|side=|order_type=buy|volume=0.1|price=0|sl=1.0825|"
              "stopLoss=|tp=|risk_amount=|position=|order=");
    // Without the position in the fingerprint, closing a second position right after the first
    // would be suppressed as a duplicate.
    EXPECT_NE(mutation_fingerprint(json_literal("{'cmd':'position.close','position':1}")),
              mutation_fingerprint(json_literal("{'cmd':'position.close','position':2}")));
    for (const auto& [name, mutating] : {std::pair{"order.create", true},
                                         {"position.close", true},
                                         {"orders.pending", false},
                                         {"positions.list", false}})
        EXPECT_EQ(command_is_mutating(name), mutating) << name;
    EXPECT_TRUE(command_requires_warmup(json_literal("{'cmd':'symbol.tick','fastExecute':true}")));

    // A detail that occurs twice is written once, as with retcode 1, and a code already contained
    // in the message is not added again. An empty error still gives a readable text.
    const struct {
        const char* error;
        const char* text;
    } cases[] = {
        {"{'code':'C','message':'M','details':[{'retcode':1},{'retcode':1,'symbol':'S'}]}",
         "M [C] (retcode=1; symbol=S)"},
        {"{'code':'C','message':'M C'}", "M C"},
        {"{}", "broker gateway command failed"},
        {"{'code':'broker_time_unavailable'}",
         "Broker data is still syncing. Please try again in a moment."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(format_gateway_error(json_literal(error)), text) << error;
    // Only a lost connection gets the prefix; a time-out keeps its own words, so the two can be
    // told apart.
    EXPECT_EQ(format_socket_transport_error("connection reset by peer"),
              "broker gateway socket is not connected: connection reset by peer");
    EXPECT_EQ(format_socket_transport_error("timed out"), "timed out");
}

} // namespace
} // namespace morvane
