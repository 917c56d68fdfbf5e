// The connect of a broker account over the real sessions and sockets, against the stand-in's
// gateway over TLS.
#include "accounts_fixture.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_monitor_errors.h"
#include "trading/desktop_api/gateway_fixture.h"

namespace morvane {
namespace {

class BrokerSessionGateway : public AccountsTest {
protected:
    BrokerSessionGateway() : AccountsTest(ReleaseGates{}) {
        EXPECT_TRUE(succeeded(site.start()));
        gateway_server = std::make_unique<standin::Server>(TOKEN, leaf_tls(test_authority("ours")));
        stand_in = std::make_unique<standin::GatewayService>(*gateway_server, site.desk());
        EXPECT_TRUE(succeeded(gateway_server->listen()));
        urls.emplace(GatewayDeployment{.public_host = "127.0.0.1",
                                       .public_tls_port = gateway_server->port(),
                                       .internal_hosts = {},
                                       .ca_cert_path = test_authority("ours") + "/ca.pem"});
        sessions = std::make_shared<GatewaySessions>(system_clock, *urls);
        session_client.emplace(demo, TradeTransport(make_session_gateway(sessions)), clock);
        controller.emplace(
            BrokerSessionParts{.selection = selection,
                               .state = store->state(),
                               .refusals = refusals,
                               .monitor_errors = errors,
                               .broker_time = time,
                               .client = *session_client,
                               .status = status,
                               .workers = workers,
                               .scheduler = scheduler,
                               .clock = clock,
                               .road = make_gateway_road(sessions, *urls),
                               .desktop_token = [] { return TOKEN; },
                               .client_instance_id = [] { return QString("client-instance-1"); },
                               .chart_symbol = [] { return QString("EURUSD"); }});
        selection.set_connector(&*controller);
        QObject::connect(&selection, &AccountSelection::connection_changed, [this] {
            time.set_scope({.broker_selected = selection.selection().is_broker(),
                            .monitor_key = selection.monitor_account_key(),
                            .connection = selection.connection()});
        });
        time.set_broker_time_request([this](const TradeConnectionContext& connection) {
            return session_client->broker_time(connection, true);
        });
        const QString open_url = gateway_server->base_url() + standin::GatewayService::OPEN_PATH;
        for (const auto& [id, password] :
             {std::pair{7, standin::GatewayService::PASSWORD}, std::pair{9, QString("wrong")}}) {
            EXPECT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
                Json{{"id", id},
                     {"account_number", standin::TradeDesk::ACCOUNT_NUMBER},
                     {"broker_slug", standin::GatewayService::BROKER_SLUG},
                     {"broker_email", standin::GatewayService::EMAIL},
                     {"broker_password", password},
                     {"broker_gateway_session_open_url", open_url}})));
        }
    }
    ~BrokerSessionGateway() override {
        off_thread([this] {
            sessions->shutdown();
            return 0;
        });
    }

    // Moves the clock for the ready checks while the stand-in answers.
    bool titled(const QString& state) {
        return wait_until([&] {
            scheduler.advance(50ms);
            return !controller->connect_in_flight() && selection.window_title().endsWith(state);
        });
    }

    static inline const QString TOKEN = "desk-token-5";
    standin::StandIn site{{.token = TOKEN}};
    std::unique_ptr<standin::Server> gateway_server;
    std::unique_ptr<standin::GatewayService> stand_in;
    SystemClock system_clock;
    std::optional<GatewayUrls> urls;
    std::shared_ptr<GatewaySessions> sessions;
    std::optional<TradeClient> session_client;
    GatewayRefusals refusals{clock};
    BrokerTime time{clock};
    TradeMonitorErrors errors{{.selection = selection,
                               .accounts = store->linked_accounts(),
                               .gateway = *gateway,
                               .refusals = refusals,
                               .clock = clock,
                               .scheduler = scheduler}};
    std::optional<BrokerSessionController> controller;
};

TEST_F(BrokerSessionGateway, ConnectsLeavesResumesAndIsRefused) {
    selection.select_broker(7);
    ASSERT_TRUE(titled("-> Connected")) << selection.window_title().toStdString();
    const TradeSessionId first = selection.connection().session;
    EXPECT_TRUE(first.startsWith("broker-gateway:"));
    EXPECT_EQ(sessions->registered_sessions(), 1);
    EXPECT_TRUE(wait_until([&] { return stand_in->open_command_sockets() == 1; }));
    const QString record = store->state().get_state(broker_gateway_reconnect_state_key(7)).value();
    const auto metadata = sessions->broker_gateway_session_reconnect_metadata(first);
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(record.contains(metadata->reconnect_token));

    // Data only: the session is closed at both ends.
    selection.select_morvane();
    EXPECT_TRUE(wait_until([&] { return sessions->registered_sessions() == 0; }));
    EXPECT_TRUE(wait_until([&] { return stand_in->open_command_sockets() == 0; }));

    // Back again: the same session, resumed.
    selection.select_broker(7);
    ASSERT_TRUE(titled("-> Connected")) << selection.window_title().toStdString();
    EXPECT_EQ(selection.connection().session, first);
    EXPECT_EQ(sessions->registered_sessions(), 1);

    // A refused account leaves no session of the other behind.
    selection.select_broker(9);
    ASSERT_TRUE(titled("-> Broker account check required"))
        << selection.window_title().toStdString();
    EXPECT_EQ(refusals.state().count, 1);
    EXPECT_TRUE(selection.connection().session.isEmpty());
    EXPECT_TRUE(wait_until([&] { return sessions->registered_sessions() == 0; }));
    EXPECT_TRUE(wait_until([&] { return stand_in->open_command_sockets() == 0; }));
}

} // namespace
} // namespace morvane
