#include "standin/gateway_service.h"
#include "standin/standin.h"
#include "trading/accounts/gateway_monitor_values.h"
#include "trading/desktop_api/gateway_sessions.h"

#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

const QString AUTHORITY = QString(MORVANE_TEST_AUTHORITIES) + "/ours";

// The stand-in's site and gateway on a thread of their own, and one open session of the desk's
// login with its sockets connected.
class ServedGateway {
public:
    ServedGateway() {
        _serving.start();
        // Calls invoked on this object run on the thread it lives in, so the move has to come
        // before the first on_server.
        _context.moveToThread(&_serving);
        on_server([&] {
            _site = std::make_unique<standin::StandIn>(standin::Options{.token = "t"});
            (void)_site->start();
            _server = std::make_unique<standin::Server>(
                "t",
                standin::gateway_tls_from_files(AUTHORITY + "/leaf.pem", AUTHORITY + "/leaf.key")
                    .value());
            gateway = std::make_unique<standin::GatewayService>(*_server, _site->desk());
            (void)_server->listen();
        });
        // Built after on_server has returned, because the port is read from a server that has
        // already been told to listen.
        urls.emplace(GatewayDeployment{.public_host = "127.0.0.1",
                                       .public_tls_port = _server->port(),
                                       .internal_hosts = {},
                                       .ca_cert_path = AUTHORITY + "/ca.pem"});
        sessions = std::make_unique<GatewaySessions>(_clock, *urls);
        const auto opened = open_broker_gateway_session(
            *urls, _server->base_url() + standin::GatewayService::OPEN_PATH,
            {.client_token = "t",
             .broker_slug = standin::GatewayService::BROKER_SLUG,
             .trading_account = standin::TradeDesk::ACCOUNT_NUMBER,
             .client_instance_id = "bench",
             .broker_email = standin::GatewayService::EMAIL,
             .broker_password = standin::GatewayService::PASSWORD});
        key =
            sessions->connect_broker_gateway_socket(connect_request_for(opened, "EURUSD", 20s, 4s));
    }
    ~ServedGateway() {
        sessions->shutdown();
        // Reset by hand because the sessions were given _clock, which is declared later and so
        // would be destroyed first.
        sessions.reset();
        // The timer must be destroyed on the thread that runs it. The rest goes in reverse order
        // of making, since the gateway was built on the server and the site's desk.
        on_server([&] {
            _pulse.reset();
            gateway.reset();
            _server.reset();
            _site.reset();
        });
        _serving.quit();
        // A QThread must have finished before it is destroyed.
        _serving.wait();
    }

    // Blocks until the work has run, so callers may capture locals by reference. Calling it from
    // the serving thread itself would deadlock.
    void on_server(const std::function<void()>& work) {
        QMetaObject::invokeMethod(&_context, work, Qt::BlockingQueuedConnection);
    }
    // Two quotes every millisecond down the stream.
    void stream_quotes() {
        on_server([&] {
            _pulse = std::make_unique<QTimer>();
            _pulse->setTimerType(Qt::PreciseTimer);
            // Fires on the serving thread, so the gateway is used there directly. Two quotes at
            // each 1 ms tick make about 2000 a second.
            QObject::connect(_pulse.get(), &QTimer::timeout, [this] {
                gateway->send_quote("EURUSD");
                gateway->send_quote("EURUSD");
            });
            _pulse->start(1);
        });
    }

    std::unique_ptr<standin::GatewayService> gateway;
    std::optional<GatewayUrls> urls;
    std::unique_ptr<GatewaySessions> sessions;
    // Holds a failure until the constructor's last step replaces it with the result of connecting.
    Result<QString> key = fail(QString("not connected"));

private:
    QThread _serving;
    QObject _context;
    const SystemClock _clock;
    std::unique_ptr<standin::StandIn> _site;
    std::unique_ptr<standin::Server> _server;
    std::unique_ptr<QTimer> _pulse;
};

// What the monitors read of a live session on every beat, while its reader folds 2000 messages
// a second.
void gateway_status(benchmark::State& state) {
    ServedGateway served;
    if (!served.key) {
        state.SkipWithError(served.key.error().message.toStdString().c_str());
        return;
    }
    served.stream_quotes();
    for (auto _ : state) {
        GatewayStripStatus status =
            gateway_strip_status(served.sessions->broker_gateway_connection_status(*served.key));
        benchmark::DoNotOptimize(broker_gateway_status_is_active(status));
        benchmark::DoNotOptimize(status);
    }
}
// Wall time is reported, as for the resume below, where the wait sleeps and would hardly show in
// CPU time.
BENCHMARK(gateway_status)->Unit(benchmark::kMillisecond)->UseRealTime();

// A session whose sockets were lost, resumed with its reconnect token and connected again until
// it can trade.
void gateway_resume(benchmark::State& state) {
    ServedGateway served;
    if (!served.key) {
        state.SkipWithError(served.key.error().message.toStdString().c_str());
        return;
    }
    QString key = *served.key;
    for (auto _ : state) {
        // Read before the close, while the session is still held under this key.
        const auto metadata = served.sessions->broker_gateway_session_reconnect_metadata(key);
        served.sessions->close_broker_gateway_socket(key);
        if (!metadata) {
            state.SkipWithError("no reconnect metadata");
            break;
        }
        const BrokerGatewayOpenSessionResult resumed =
            reconnect_broker_gateway_session(*served.urls, metadata->reconnect_url,
                                             {.session_id = metadata->session_id,
                                              .session_epoch = metadata->session_epoch,
                                              .client_instance_id = metadata->client_instance_id,
                                              .reconnect_token = metadata->reconnect_token,
                                              .timeout_s = 5});
        if (!resumed.ok) {
            state.SkipWithError(resumed.error.toStdString().c_str());
            break;
        }
        const Result<QString> again = served.sessions->connect_broker_gateway_socket(
            connect_request_for(resumed, "EURUSD", 5s, 3000ms));
        if (!again) {
            state.SkipWithError(again.error().message.toStdString().c_str());
            break;
        }
        // The next round closes and resumes the session under the key that this connection
        // returned.
        key = *again;
        // Readiness is polled, so the measured time can run over by about the length of one sleep.
        while (!served.sessions->broker_gateway_connection_status(key).trade_ready())
            QThread::msleep(1);
    }
}
BENCHMARK(gateway_resume)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace morvane
