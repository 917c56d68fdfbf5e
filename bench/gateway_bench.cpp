/*
 * Times a whole order sent through the gateway and, apart from that, the folding of one stream
 * message into a session's state. For the order, the server objects are made, used and destroyed
 * on a serving thread through blocking calls to a context object, while the client's session is
 * opened once and used from the benchmark's thread. That session has to be gone before the servers
 * are. The folding needs no network: a snapshot fills a bundle, and changes are then handed to it
 * as JSON text.
 */
#include "standin/gateway_service.h"
#include "standin/standin.h"
#include "trading/desktop_api/gateway_internals.h"
#include "trading/desktop_api/gateway_link.h"
#include "trading/desktop_api/wire_form.h"

#include <QSslKey>
#include <QThread>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

const QString AUTHORITY = QString(MORVANE_TEST_AUTHORITIES) + "/ours";

// One order answered by the stand-in's gateway over loopback TLS, on a warm session. The stand-in
// serves from a thread of its own.
void gateway_command(benchmark::State& state) {
    QThread serving;
    serving.start();
    QObject context;
    // Calls invoked on `context` run in the thread it belongs to, which is how the code below gets
    // work done on the serving thread.
    context.moveToThread(&serving);
    std::unique_ptr<standin::StandIn> site;
    std::unique_ptr<standin::Server> server;
    std::unique_ptr<standin::GatewayService> gateway;
    // The blocking connection returns only when the lambda has finished, so its captures by
    // reference stay valid and the server's port is known by the time the URLs are built. Used
    // from the serving thread itself it would deadlock.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            site = std::make_unique<standin::StandIn>(standin::Options{.token = "t"});
            (void)site->start();
            server = std::make_unique<standin::Server>(
                "t",
                standin::gateway_tls_from_files(AUTHORITY + "/leaf.pem", AUTHORITY + "/leaf.key")
                    .value());
            // Made last because it is given both the server and the site's desk, and before
            // `listen`, so that the gateway is in place when the first connection comes.
            gateway = std::make_unique<standin::GatewayService>(*server, site->desk());
            (void)server->listen();
        },
        Qt::BlockingQueuedConnection);

    const SystemClock clock;
    const GatewayUrls urls({.public_host = "127.0.0.1",
                            .public_tls_port = server->port(),
                            .internal_hosts = {},
                            .ca_cert_path = AUTHORITY + "/ca.pem"});
    {
        // The enclosing block ends the sessions, and with them the client's side, before the
        // servers are torn down below.
        GatewaySessions sessions(clock, urls);
        const auto opened = open_broker_gateway_session(
            urls, server->base_url() + standin::GatewayService::OPEN_PATH,
            {.client_token = "t",
             .broker_slug = standin::GatewayService::BROKER_SLUG,
             .trading_account = standin::TradeDesk::ACCOUNT_NUMBER,
             .client_instance_id = "bench",
             .broker_email = standin::GatewayService::EMAIL,
             .broker_password = standin::GatewayService::PASSWORD});
        const auto key =
            sessions.connect_broker_gateway_socket(connect_request_for(opened, "EURUSD", 20s, 4s));
        // A failure is reported without returning, because the servers and the thread still have
        // to be shut down at the end. The `break`s in the loop serve the same purpose.
        if (!key) {
            state.SkipWithError(key.error().message.toStdString().c_str());
        } else {
            // Counted up before use: the first order's stop-loss is 0.9999999, the second's
            // 0.9999998.
            std::int64_t n = 0;
            for (auto _ : state) {
                // A level of its own keeps the duplicate guard out of the way.
                const Json order = {{"cmd", "order.create"},
                                    {"symbol", "EURUSD"},
                                    {"order_type", "buy"},
                                    {"volume", 0.01},
                                    {"sl", 1.0 - double(++n) * 1e-7}};
                const GatewayCallResult result =
                    sessions.broker_gateway_proxy_call(*key, order, 10s);
                if (!result.ok) {
                    state.SkipWithError(result.error.toStdString().c_str());
                    break;
                }
                // The position is closed again at the stand-in, untimed, so that its book does
                // not grow with the iterations and each order finds the same book.
                state.PauseTiming();
                // The order number in the reply also names the position to close.
                const Json& done = field(field(result.reply, "data"), "result");
                const Json close{{"position", field(done, "order")}};
                bool closed = false;
                QMetaObject::invokeMethod(
                    &context,
                    [&] {
                        // Asks the desk directly, without the gateway or TLS, but on the serving
                        // thread, where the site was made and answers orders.
                        const Result<Json> done = site->desk().answer("position.close", close);
                        // A failed answer counts as not closed, and so does one that does not
                        // confirm the closing.
                        closed = done && field(field(*done, "result"), "position_closed") == true;
                    },
                    Qt::BlockingQueuedConnection);
                state.ResumeTiming();
                if (!closed) {
                    state.SkipWithError("the stand-in did not close the position");
                    break;
                }
            }
        }
    }
    // The objects go on the thread that made them and in the reverse order, since the gateway was
    // given the server and the desk.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            gateway.reset();
            server.reset();
            site.reset();
        },
        Qt::BlockingQueuedConnection);
    // A QThread must not be destroyed while it runs, so its event loop is told to end and the
    // thread is waited for.
    serving.quit();
    serving.wait();
}
// The answer is worked out on another thread, so real time is measured: this thread's CPU time
// would miss most of the wait.
BENCHMARK(gateway_command)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding one position change and folding it into a session that holds positions and orders.
void stream_fold(benchmark::State& state) {
    const SystemClock clock;
    BrokerGatewaySocketBundle bundle(clock, {.session_key = "broker-gateway:bench"}, nullptr);
    Json positions = Json::array();
    // Tickets run from 1000 without gaps, which the changes below rely on, and the two types
    // alternate.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        positions.push_back({{"ticket", 1000 + i},
                             {"symbol", "EURUSD"},
                             {"type", i % 2},
                             {"volume", 0.1},
                             {"price_open", 1.08 + double(i) * 1e-5},
                             {"sl", 1.07},
                             {"tp", 1.09},
                             {"profit", 1.5},
                             {"comment", "magic"}});
    // Half as many orders as positions: 100 beside 200.
    Json orders = Json::array();
    for (std::int64_t i = 0; i < state.range(0) / 2; ++i)
        orders.push_back({{"order", 5000 + i},
                          {"symbol", "EURUSD"},
                          {"type_name", "buy_limit"},
                          {"volume", 0.1},
                          {"price", 1.05}});
    apply_stream_payload(
        bundle,
        {{"type", "snapshot"}, {"symbol", "EURUSD"}, {"positions", positions}, {"orders", orders}});
    std::int64_t n = 0;
    for (auto _ : state) {
        // The ticket always belongs to the snapshot, so the session does not grow: with 200
        // positions the changes go 1001 to 1199, then 1000, and round again. The price repeats
        // every 7 changes and the profit every 13, so a ticket that comes round after 200 gets
        // values other than its last ones.
        const Json change = {{"type", "position.upsert"},
                             {"position",
                              {{"ticket", 1000 + (++n % state.range(0))},
                               {"price_current", 1.081 + double(n % 7) * 1e-5},
                               {"profit", double(n % 13)}}}};
        // Building the change and writing it as text are inside the timing too.
        benchmark::DoNotOptimize(handle_stream_frame(bundle, compact_json(change)));
        // Keeps the list of events from growing with the number of iterations; the occasional
        // clearing is spread over many of them.
        if (bundle.stream_events.size() > 1000)
            bundle.stream_events.clear();
    }
}
BENCHMARK(stream_fold)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace morvane
