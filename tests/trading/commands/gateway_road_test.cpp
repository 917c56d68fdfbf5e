/*
 * Sends seeded random trade commands from up to three threads through a client and its gateway
 * session, disturbs the link or the replies at each step, and compares what the callers were told
 * with what the desk executed. The fixture opens the session, keeps the connection that the
 * commands use and gathers the secrets seen on the way. A step sets its fault, runs and joins the
 * commands, counts executions, and then waits until the session has recovered, because the next
 * step builds on it. At the end the sent frames are checked for repeats and the trace and errors
 * for secrets.
 */
#include "base/core/trace.h"
#include "support/sandbox.h"
#include "trading/commands/broker_gateway.h"
#include "trading/commands/trade_client.h"
#include "trading/desktop_api/gateway_fixture.h"
#include "trading/desktop_api/gateway_link.h"

#include <QFile>
#include <random>

namespace morvane {
namespace {

using Plan = standin::GatewayService::CommandPlan;

// The values have to stay contiguous from 0, because the test draws a number and casts it. A new
// one also needs a higher FAULT_KINDS and a case in plan_for.
enum class Fault {
    None,
    LateAcknowledgement,
    MissedAcknowledgement,
    NoResult,
    DroppedBefore,
    DroppedAfter,
    StatusError,
    DeadSession,
    RefusedReconnect,
    SecondConnect,
};
constexpr int FAULT_KINDS = 10;

// The delivery has a meaning only when ok is false; a success stores NotSent as a mere filler.
struct Outcome {
    bool ok = false;
    Delivery delivery = Delivery::NotSent;
    QString error;
    Millis took{0};
};

class GatewayRoad : public GatewayFixture {
protected:
    static constexpr Millis LONGEST_WAIT = 1500ms;

    void SetUp() override {
        // The planned delays are chosen around this timeout: an acknowledgement after 150 ms is
        // late but in time, one after 800 ms misses it. Both lie below LONGEST_WAIT.
        timings.ack_timeout = 400ms;
        timings.warmup_wait = 500ms;
        timings.reconnect_spacing = 0ms;
        GatewayFixture::SetUp();
        client.emplace(nullptr, TradeTransport(make_session_gateway(sessions), LONGEST_WAIT),
                       clock);
        reopen();
    }

    // Secrets are added and not replaced, so those of earlier sessions are still searched for at
    // the end. The connection is replaced as a whole, and commands made before keep their copy of
    // the old one.
    void reopen() {
        const auto opened = open(login());
        ASSERT_TRUE(opened.ok);
        secrets << opened.reconnect_token
                << QUrlQuery(QUrl(opened.command_url).query()).queryItemValue("ticket")
                << QUrlQuery(QUrl(opened.stream_url).query()).queryItemValue("ticket");
        last_open = opened;
        const auto key = connect(opened);
        ASSERT_TRUE(succeeded(key));
        connection = {BROKER_GATEWAY_HOST, 443, *key};
    }

    // Asks the desk directly instead of going through the client, which gives the truth to compare
    // with. The tickets are sorted so that the list can be compared with snapshot_tickets whatever
    // the order of the rows.
    std::vector<std::int64_t> desk_tickets(const char* command, const char* list) {
        std::vector<std::int64_t> tickets;
        const Json answer = site.desk().answer(command, Json::object()).value_or(Json());
        for (const Json& row : field(answer, list))
            tickets.push_back(first_integer(row, {"ticket"}).value_or(0));
        std::ranges::sort(tickets);
        return tickets;
    }

    std::vector<std::int64_t> snapshot_tickets() {
        std::vector<std::int64_t> tickets;
        const StreamSnapshotCopy copy =
            sessions->broker_gateway_stream_snapshot(connection.session);
        for (const StreamRow& row : copy.state.positions)
            tickets.push_back(first_integer(*row, {"ticket"}).value_or(0));
        std::ranges::sort(tickets);
        return tickets;
    }

    // The count runs over the whole test, so a step has to take the difference of two calls. Each
    // call also checks that no command id was executed more than once.
    int executed() const {
        int total = 0;
        for (const auto& [id, count] : gateway->executions()) {
            EXPECT_EQ(count, 1) << id.toStdString();
            total += count;
        }
        return total;
    }

    // One trade command of a kind that the seed picks, on the desk's current tickets.
    std::function<TradeEngineResult<Json>()> command(std::mt19937& random) {
        const auto positions = desk_tickets("positions.list", "positions");
        const auto orders = desk_tickets("orders.pending", "orders");
        const auto pick = [&](const std::vector<std::int64_t>& tickets) {
            // With no ticket to pick, 999999 is used and no random number is drawn, so the later
            // draws depend on what the desk holds.
            return tickets.empty() ? Ticket(999999) : tickets[random() % tickets.size()];
        };
        // The lambdas below capture by value, and that copies the TradeClient behind this
        // reference. Each command thus carries its own client object, connection and ticket, and
        // the ticket may be gone by the time the command runs.
        const TradeClient& c = *client;
        const TradeConnectionContext link = connection;
        // Gives 0.01 to 0.20 lots: a remainder of 19 makes 0.01 * 20 = 0.20.
        const double volume = 0.01 * double(1 + random() % 20);
        // The calls return different result types; this brings them to one by keeping the error
        // and dropping the value, as the test needs only success or failure.
        const auto as_json = [](auto result) -> TradeEngineResult<Json> {
            if (!result)
                return std::unexpected(result.error());
            return Json::object();
        };
        // Market buys take two of the eight draws, which keeps positions coming for the modify and
        // close commands. Only 7 reaches the default, the one command that changes nothing.
        switch (random() % 8) {
        case 0:
        case 1:
            return
                [=] { return as_json(c.order_create(link, {"EURUSD", OrderKind::Buy, volume})); };
        case 2:
            return [=] {
                return as_json(c.order_create(link, {.symbol = "EURUSD",
                                                     .kind = OrderKind::BuyLimit,
                                                     .volume = volume,
                                                     .price = 1.0}));
            };
        case 3: {
            const Ticket ticket = pick(positions);
            return [=] { return as_json(c.position_modify(link, {ticket, "EURUSD", 1.0, 1.3})); };
        }
        case 4: {
            const Ticket ticket = pick(positions);
            return [=] { return as_json(c.position_close(link, {.ticket = ticket})); };
        }
        case 5: {
            const Ticket ticket = pick(orders);
            return [=] { return as_json(c.pending_order_cancel(link, {ticket, "EURUSD"})); };
        }
        case 6: {
            const Ticket ticket = pick(orders);
            return [=] {
                return as_json(c.pending_order_modify(link, {ticket, "EURUSD", 0.99, {}, {}}));
            };
        }
        default:
            return [=] { return as_json(c.positions_list(link)); };
        }
    }

    Plan plan_for(Fault fault) {
        switch (fault) {
        case Fault::None:
        // These two act outside the plan: the test turns reconnects off or connects a second time
        // by itself.
        case Fault::RefusedReconnect:
        case Fault::SecondConnect:
            return {};
        case Fault::LateAcknowledgement:
            return {.ack_delay = 150ms};
        case Fault::MissedAcknowledgement:
            return {.ack_delay = 800ms};
        case Fault::NoResult:
            return {.answer = false};
        case Fault::DroppedBefore:
            return {.acknowledge = false, .drop_before = true};
        case Fault::DroppedAfter:
            return {.acknowledge = false, .answer = false, .drop_after = true};
        case Fault::StatusError:
            return {.answer = false, .status = {{"error", "manager link lost"}}};
        case Fault::DeadSession:
            return {.answer = false, .status = {{"session", "dead"}, {"session_detail", "gone"}}};
        }
        return {};
    }

    std::optional<TradeClient> client;
    TradeConnectionContext connection;
    BrokerGatewayOpenSessionResult last_open;
    QStringList secrets{TOKEN, standin::GatewayService::PASSWORD};
};

TEST_F(GatewayRoad, NoOrderGoesOutTwiceOrIsReportedOtherwiseThanItWent) {
    const QTemporaryDir home;
    const ScopedEnvironment home_variable("HOME", home.path().toUtf8());
    // Tracing has to be on before the first command, as the end of the test searches the trace
    // file.
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    // The fixed seed repeats the draws from run to run, though the timing of the threads still
    // varies.
    std::mt19937 random(18);
    QStringList errors;
    for (int step = 0; step < 60; ++step) {
        const auto fault = Fault(random() % FAULT_KINDS);
        SCOPED_TRACE(testing::Message() << "step " << step << " fault " << int(fault));
        if (fault == Fault::RefusedReconnect)
            gateway->refuse_reconnects(true);
        // The session is resumed while it is still registered. The token is read from the
        // session's current metadata and not from last_open. If the gateway refuses, the step goes
        // on with the connection it has.
        if (fault == Fault::SecondConnect) {
            const auto resumed = off_thread([&] {
                return reconnect_broker_gateway_session(
                    urls(), last_open.reconnect_url,
                    {.session_id = last_open.session_id,
                     .session_epoch = last_open.session_epoch,
                     .client_instance_id = last_open.client_instance_id,
                     .reconnect_token =
                         sessions->broker_gateway_session_reconnect_metadata(connection.session)
                             .value_or(GatewayReconnectMetadata{})
                             .reconnect_token});
            });
            if (resumed.ok)
                ASSERT_TRUE(succeeded(connect(resumed, 0ms)));
        }
        // Refusing reconnects has an effect only once the link is lost, so this fault borrows the
        // plan that drops it.
        const Plan plan =
            fault == Fault::RefusedReconnect ? plan_for(Fault::DroppedBefore) : plan_for(fault);
        // Only the first frame of the step meets the fault; the exchange turns the flag on, and
        // later frames, such as those of the other threads, get a default plan.
        gateway->set_planner([plan, used = false](const Json&) mutable {
            return std::exchange(used, true) ? Plan{} : plan;
        });

        const int threads = 1 + int(random() % 3);
        // In about one step of four all threads run the same command, which puts identical changes
        // on the road at the same time.
        const bool repeated = random() % 4 == 0;
        std::vector<std::function<TradeEngineResult<Json>()>> commands;
        for (int i = 0; i < threads; ++i)
            commands.push_back(repeated && i > 0 ? commands.front() : command(random));
        const int executed_before = executed();
        // The vector has its full size before the threads start, so each thread writes its own
        // slot without a lock. The slots are read only after the joins.
        std::vector<Outcome> outcomes(commands.size());
        std::vector<std::thread> workers;
        std::atomic<int> done = 0;
        for (std::size_t i = 0; i < commands.size(); ++i)
            workers.emplace_back([&, i] {
                const Millis start = clock.monotonic();
                const auto result = commands[i]();
                outcomes[i] = {bool(result), result ? Delivery::NotSent : result.error().delivery,
                               result ? QString() : result.error().message,
                               clock.monotonic() - start};
                ++done;
            });
        ASSERT_TRUE(wait_until([&] { return done == int(commands.size()); }, 30s));
        for (std::thread& worker : workers)
            worker.join();

        int succeeded_calls = 0;
        int unknown = 0;
        for (const Outcome& outcome : outcomes) {
            succeeded_calls += outcome.ok ? 1 : 0;
            unknown += !outcome.ok && outcome.delivery == Delivery::Unknown ? 1 : 0;
            errors << outcome.error;
            // The bound is 1500 + 500 + 1000 = 3000 ms.
            EXPECT_LT(outcome.took, LONGEST_WAIT + timings.warmup_wait + 1s);
        }
        // Let a frame that is still on its way land before counting what the desk did.
        QTest::qWait(50);
        const int executed_now = executed() - executed_before;
        // Each success must have been executed, and only a failure reported as Unknown may have
        // been. With one success, one Unknown and one NotSent, the desk may have executed one or
        // two commands, but not three.
        EXPECT_GE(executed_now, succeeded_calls);
        EXPECT_LE(executed_now, succeeded_calls + unknown);

        gateway->refuse_reconnects(false);
        gateway->set_planner({});
        // A session whose reconnect was refused is dropped; the trader then opens a new one.
        ASSERT_TRUE(wait_until([&] {
            return sessions->broker_gateway_socket_connected(connection.session) ||
                   sessions->registered_sessions() == 0;
        }));
        if (sessions->registered_sessions() == 0)
            reopen();
        // The next step picks its tickets from the desk, so the stream snapshot has to have caught
        // up with it first.
        ASSERT_TRUE(wait_until([&] {
            return sessions->broker_gateway_connection_status(connection.session).trade_ready() &&
                   snapshot_tickets() == desk_tickets("positions.list", "positions");
        }));
        // Each registered session has to end up with one link and one thread, so links replaced by
        // a reconnect must be gone.
        ASSERT_TRUE(wait_until([&] {
            return GatewayLink::alive() == sessions->registered_sessions() &&
                   sessions->running_threads() == GatewayLink::alive();
        }));
        EXPECT_EQ(sessions->registered_sessions(), 1);
    }
    // No identical change reached the gateway twice within the duplicate window.
    std::map<QString, qint64> last_sent;
    for (std::size_t i = 0; i < gateway->commands().size(); ++i) {
        const Json& frame = gateway->commands()[i];
        // Reading twice does no harm, so only commands that change something are compared.
        if (!command_is_mutating(command_name(frame)))
            continue;
        const QString fingerprint = mutation_fingerprint(frame);
        const qint64 at = gateway->command_times()[i];
        // Each frame is compared with the latest one of the same fingerprint, so the gap is that
        // between neighbours.
        if (const auto before = last_sent.find(fingerprint); before != last_sent.end())
            EXPECT_GE(at - before->second, 2900) << fingerprint.toStdString();
        last_sent[fingerprint] = at;
    }
    off_thread([&] {
        sessions->close_broker_gateway_socket(connection.session);
        return 0;
    });
    EXPECT_EQ(GatewayLink::alive(), 0);

    QFile trace(diagnosis_file("magic_command_trace.log"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(trace.readAll());
    // Without this check, a trace with nothing in it would pass the search for secrets.
    EXPECT_TRUE(lines.contains("bgw_command_sent"));
    for (const QString& secret : secrets) {
        // Every string contains the empty one, so an empty secret would fail each check below.
        if (secret.isEmpty())
            continue;
        EXPECT_FALSE(lines.contains(secret)) << secret.toStdString();
        for (const QString& error : errors)
            EXPECT_FALSE(error.contains(secret)) << error.toStdString();
    }
}

// The core refuses levels that are not finite; a figure it passes on unchecked is refused before
// anything reaches the gateway.
TEST_F(GatewayRoad, ACommandHoldingANumberThatIsNotFiniteNeverLeaves) {
    const TradeClient& c = *client;
    const std::size_t frames_before = gateway->commands().size();
    const auto magic = [&](double default_tp_r, double boost_pct) {
        return off_thread([&] {
            return c.position_create_magic(connection, {.symbol = "EURUSD",
                                                        .risk_amount = 50,
                                                        .stop_loss = 1.05,
                                                        .default_tp_enabled = true,
                                                        .default_tp_r = default_tp_r,
                                                        .boost_pct = boost_pct});
        });
    };
    // One figure is bad at a time and the other valid, so each field is shown to be checked.
    for (const auto& [tp_r, boost] :
         {std::pair{std::nan(""), 0.0}, std::pair{2.0, std::numeric_limits<double>::infinity()}}) {
        SCOPED_TRACE(testing::Message() << tp_r << " " << boost);
        const auto result = magic(tp_r, boost);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().delivery, Delivery::NotSent);
        EXPECT_EQ(result.error().message,
                  "broker gateway command holds a number that is not finite");
    }
    // Gives a frame that was sent after all the time to arrive before the count.
    QTest::qWait(50);
    EXPECT_EQ(gateway->commands().size(), frames_before);
    EXPECT_EQ(executed(), 0);
    // The same order with finite figures goes out.
    EXPECT_TRUE(magic(2.0, 0.0)) << gateway->commands().size();
}

} // namespace
} // namespace morvane
