// The check before broker commands and its blocking reconnect against the stand-in gateway over
// TLS: a session opened when there is none, resumed from its record after the sockets went, opened
// afresh when the gateway forgot it, and none used that serves another login.
#include "data/storage/linked_account_repository.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_command_check.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/desktop_api/gateway_fixture.h"

namespace morvane {
namespace {

class Window final : public GatewayCommandHost {
public:
    GatewayCommandView view() const override { return shown; }
    bool adopt_connection(const TradeConnectionContext& connection,
                          std::int64_t generation) override {
        if (generation != shown.generation)
            return false;
        shown.current = connection;
        return true;
    }
    void clear_connection() override { shown.current = {}; }
    void show_reconnected(const GatewayReconnected&) override {}

    GatewayCommandView shown{.broker_selected = true, .selected_account_id = 7};
};

class GatewayCheck : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        (void)store->linked_accounts().upsert_broker_account_cache(
            Json{{"id", 7},
                 {"account_number", standin::TradeDesk::ACCOUNT_NUMBER},
                 {"login", standin::TradeDesk::ACCOUNT_NUMBER},
                 {"broker_slug", standin::GatewayService::BROKER_SLUG},
                 {"broker_email", standin::GatewayService::EMAIL},
                 {"broker_password", standin::GatewayService::PASSWORD},
                 {"broker_gateway_session_open_url", open_url()}});
        check = std::make_shared<GatewayCommandCheck>(GatewayCommandParts{
            .road = make_gateway_road(sessions, urls()),
            .reconnect_lock = std::make_shared<std::recursive_mutex>(),
            .refusals = refusals,
            .broker_time = broker_time,
            .state = store->state(),
            .accounts = store->linked_accounts(),
            .clock = clock,
            .desktop_token = [] { return TOKEN; },
            .client_instance_id = [] { return CLIENT_ID; },
            .session_login =
                [this](const TradeSessionId& session) {
                    return sessions->broker_gateway_connection_status(session).trading_account;
                }});
        check->bind(&context, &window);
    }
    void TearDown() override {
        check->bind(nullptr, nullptr);
        GatewayFixture::TearDown();
    }
    Result<TradeConnectionContext> ensure() {
        return off_thread([&] {
            return check->ensure_broker_gateway_socket_connected({}, "EURUSD", StatusUpdates::Off,
                                                                 {});
        });
    }

    TemporaryStore store{clock};
    BrokerTime broker_time{clock};
    GatewayRefusals refusals{clock};
    QObject context;
    Window window;
    std::shared_ptr<GatewayCommandCheck> check;
};

TEST_F(GatewayCheck, ACommandFindsASessionOfItsAccountOrNone) {
    // None yet: one is opened and connected on the command's worker.
    const auto first = ensure();
    ASSERT_TRUE(first) << first.error().message.toStdString();
    EXPECT_TRUE(sessions->broker_gateway_socket_connected(first->session));
    EXPECT_EQ(window.shown.current, *first);
    const Json stored = load_broker_gateway_reconnect_state(store->state(), 7);
    EXPECT_EQ(as_text(field(stored, "session_key")), first->session);

    // Its sockets went: the stored record resumes the same session.
    off_thread([&] {
        sessions->close_broker_gateway_socket(first->session);
        return 0;
    });
    const auto resumed = ensure();
    ASSERT_TRUE(resumed) << resumed.error().message.toStdString();
    EXPECT_EQ(resumed->session, first->session);

    // The gateway restarted and forgot it: the record goes and a fresh session opens.
    off_thread([&] {
        sessions->close_broker_gateway_socket(resumed->session);
        return 0;
    });
    gateway->forget_sessions();
    const auto fresh = ensure();
    ASSERT_TRUE(fresh) << fresh.error().message.toStdString();
    EXPECT_NE(fresh->session, first->session);

    // A session whose gateway names another login carries no command of this account.
    off_thread([&] {
        sessions->close_broker_gateway_socket(fresh->session);
        return 0;
    });
    gateway->set_hello_override({{"trading_account", "999999"}, {"account", "999999"}});
    const auto foreign = ensure();
    EXPECT_FALSE(foreign) << foreign->session.toStdString();
    EXPECT_TRUE(window.shown.current.session.isEmpty() ||
                window.shown.current.session == fresh->session);
}

} // namespace
} // namespace morvane
