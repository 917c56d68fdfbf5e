// A broker gateway in the stand-in over TLS on loopback, pinned to a test authority, and the
// client's registry of sessions pointed at it. Blocking calls run on a thread of their own while
// the test's event loop serves the stand-in.
#pragma once

#include "standin/gateway_service.h"
#include "standin/standin.h"
#include "support/testing.h"
#include "trading/desktop_api/gateway_sessions.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <future>
#include <thread>

namespace morvane {

// The folder of a test authority made when the build was configured: ca.pem, and leaf.key and
// leaf.pem for 127.0.0.1, signed by it. "ours" or "stranger".
inline QString test_authority(const QString& name) {
    return QString(MORVANE_TEST_AUTHORITIES) + '/' + name;
}

inline QSslConfiguration leaf_tls(const QString& folder) {
    QFile key(folder + "/leaf.key");
    EXPECT_TRUE(key.open(QIODevice::ReadOnly));
    QSslConfiguration tls;
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    tls.setLocalCertificateChain(QSslCertificate::fromPath(folder + "/leaf.pem"));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// Runs the call on a thread of its own and serves events until it returns.
template <class Call>
auto off_thread(Call call) {
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto answer = task.get_future();
    std::thread worker(std::move(task));
    const bool returned =
        wait_until([&] { return answer.wait_for(0ms) == std::future_status::ready; }, 60s);
    worker.join();
    EXPECT_TRUE(returned);
    return answer.get();
}

// The system's clocks, with a wall clock that a test may set back as a trader would.
class ShiftableClock final : public Clock {
public:
    EpochMillis now_ms() const override { return _system.now_ms() + _shift_ms; }
    Millis monotonic() const override { return _system.monotonic(); }
    Micros monotonic_fine() const override { return _system.monotonic_fine(); }
    void shift_wall(Millis by) { _shift_ms += by.count(); }

private:
    SystemClock _system;
    std::atomic<std::int64_t> _shift_ms = 0;
};

class GatewayFixture : public testing::Test {
protected:
    static inline const QString TOKEN = "desk-token-5";
    static inline const QString CLIENT_ID = "client-instance-1";

    void SetUp() override {
        ASSERT_TRUE(succeeded(site.start()));
        gateway_server = std::make_unique<standin::Server>(TOKEN, leaf_tls(test_authority("ours")));
        gateway = std::make_unique<standin::GatewayService>(*gateway_server, site.desk());
        ASSERT_TRUE(succeeded(gateway_server->listen()));
        sessions = std::make_shared<GatewaySessions>(clock, urls(), timings);
    }

    void TearDown() override {
        if (sessions)
            off_thread([this] {
                sessions->shutdown();
                return 0;
            });
    }

    GatewayUrls urls(QString ca_file = {}) const {
        return GatewayUrls(
            {.public_host = "127.0.0.1",
             .public_tls_port = gateway_server->port(),
             .internal_hosts = {},
             .ca_cert_path = ca_file.isEmpty() ? test_authority("ours") + "/ca.pem" : ca_file});
    }

    QString open_url() const {
        return gateway_server->base_url() + standin::GatewayService::OPEN_PATH;
    }

    SessionOpenRequest login() const {
        return {.client_token = TOKEN,
                .broker_slug = standin::GatewayService::BROKER_SLUG,
                .trading_account = standin::TradeDesk::ACCOUNT_NUMBER,
                .client_instance_id = CLIENT_ID,
                .broker_email = standin::GatewayService::EMAIL,
                .broker_password = standin::GatewayService::PASSWORD,
                .symbol = "eurusd"};
    }

    BrokerGatewayOpenSessionResult open(const SessionOpenRequest& request) {
        return off_thread([&] { return open_broker_gateway_session(urls(), open_url(), request); });
    }

    Result<QString> connect(const BrokerGatewayOpenSessionResult& opened, Millis wait_ready = 4s) {
        return off_thread([&] {
            return sessions->connect_broker_gateway_socket(
                connect_request_for(opened, "EURUSD", 20s, wait_ready));
        });
    }

    // A session that is open, connected and ready to trade.
    QString ready_session() {
        const auto opened = open(login());
        EXPECT_TRUE(opened.ok) << opened.error.toStdString();
        const auto key = connect(opened);
        EXPECT_TRUE(succeeded(key));
        EXPECT_TRUE(wait_until(
            [&] { return sessions->broker_gateway_connection_status(*key).trade_ready(); }));
        return key.value_or(QString());
    }

    GatewayCallResult call(const QString& session, const Json& request, Millis timeout = 10s) {
        return off_thread(
            [&] { return sessions->broker_gateway_proxy_call(session, request, timeout); });
    }

    QTemporaryDir folder;
    standin::StandIn site{{.token = TOKEN}};
    std::unique_ptr<standin::Server> gateway_server;
    std::unique_ptr<standin::GatewayService> gateway;
    ShiftableClock clock;
    GatewayTimings timings;
    std::shared_ptr<GatewaySessions> sessions;
};

} // namespace morvane
