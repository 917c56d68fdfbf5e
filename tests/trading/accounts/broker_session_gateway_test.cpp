// The connect of a broker account over the real sessions and sockets, against the stand-in's
// gateway over TLS.
#include "accounts_fixture.h"
#include "trading/accounts/broker_live_gateway.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_monitor_errors.h"
#include "trading/desktop_api/gateway_fixture.h"

#include "base/core/files.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <random>

namespace morvane {
namespace {

// The real road, counting the opens and resumes that this client has under way at once.
class CountingRoad final : public GatewayRoad {
public:
    explicit CountingRoad(std::shared_ptr<GatewayRoad> road) : _road(std::move(road)) {}

    BrokerGatewayOpenSessionResult open_session(const QString& url,
                                                const SessionOpenRequest& request,
                                                const std::stop_token& stop) override {
        const Opening opening(*this);
        return _road->open_session(url, request, stop);
    }
    Result<QString> connect_sockets(const GatewayConnectRequest& request) override {
        return _road->connect_sockets(request);
    }
    void close_session(const TradeSessionId& session) override { _road->close_session(session); }
    bool socket_connected(const TradeSessionId& session) const override {
        return _road->socket_connected(session);
    }
    bool trade_ready(const TradeSessionId& session) const override {
        return _road->trade_ready(session);
    }
    BrokerGatewayOpenSessionResult resume_session(const QString& url,
                                                  const SessionReconnectRequest& request,
                                                  const std::stop_token& stop) override {
        const Opening opening(*this);
        return _road->resume_session(url, request, stop);
    }
    std::optional<GatewayReconnectMetadata>
    reconnect_metadata(const TradeSessionId& session) const override {
        return _road->reconnect_metadata(session);
    }
    QString session_trading_account(const TradeSessionId& session) const override {
        return _road->session_trading_account(session);
    }
    BrokerGatewayConnectionStatus connection_status(const TradeSessionId& session) const override {
        return _road->connection_status(session);
    }
    GatewayProbeResult probe_status(const TradeSessionId& session, Millis timeout) override {
        return _road->probe_status(session, timeout);
    }

    int most_at_once() const { return _most; }

private:
    struct Opening {
        explicit Opening(CountingRoad& road) : road(road) {
            const int now = ++road._now;
            int most = road._most;
            while (now > most && !road._most.compare_exchange_weak(most, now)) {
            }
        }
        ~Opening() { --road._now; }
        CountingRoad& road;
    };

    const std::shared_ptr<GatewayRoad> _road;
    std::atomic<int> _now = 0;
    std::atomic<int> _most = 0;
};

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
        // A stalled command line is found by the keepalive's probe within two seconds.
        sessions = std::make_shared<GatewaySessions>(
            system_clock, *urls, GatewayTimings{.keepalive_interval = 1s, .status_timeout = 1s});
        road = std::make_shared<CountingRoad>(make_gateway_road(sessions, *urls));
        session_client.emplace(demo, TradeTransport(make_session_gateway(sessions)), clock);
        controller.emplace(BrokerSessionParts{
            .selection = selection,
            .state = store->state(),
            .refusals = refusals,
            .monitor_errors = errors,
            .broker_time = time,
            .client = *session_client,
            .status = status,
            .workers = workers,
            .scheduler = scheduler,
            .clock = clock,
            .road = road,
            .desktop_token = [] { return TOKEN; },
            .client_instance_id = [] { return QString("client-instance-1"); },
            .chart_symbol = [] { return QString("EURUSD"); },
            .broker_account =
                [this](std::int64_t id) {
                    return store->linked_accounts().get_broker_account_cache(id).value_or(
                        std::nullopt);
                }});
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
    std::shared_ptr<CountingRoad> road;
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

// A relay reached by its URL is asked with the desktop token, and that token stays out of the
// store.
TEST_F(BrokerSessionGateway, ARelayByItsUrlTakesTheDesktopToken) {
    cache_remote_accounts({Json{{"id", 4},
                                {"display_name", "Relay"},
                                {"http_proxy_url", site.relay().http_url()},
                                {"login", "4004"},
                                {"server_name", "Relay-Server"}}});
    selection.select_remote(4);
    ASSERT_TRUE(titled("-> Connected")) << selection.window_title().toStdString();
    const TradeConnectionContext connection = selection.connection();
    EXPECT_EQ(connection.host, site.relay().http_url());
    EXPECT_EQ(connection.port, 443);
    EXPECT_TRUE(connection.session.endsWith("::" + TOKEN)) << connection.session.toStdString();
    EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(), "");
    EXPECT_EQ(store->state().get_state("mt5_proxy_port").value(), "443");
}

// Many steps in a seeded order over the real controller, recovery, monitor and sockets: after
// each has settled, the connection is the selected account's and the gateway holds nothing else.
class BrokerSessionsSeeded : public BrokerSessionGateway {
protected:
    static constexpr std::int64_t FIRST = 7;  // The desk's own login.
    static constexpr std::int64_t SECOND = 8; // Another login at the same gateway.
    static constexpr std::int64_t NO_EMAIL = 10;
    static constexpr std::int64_t RELAY = 4;
    static inline const QString SECOND_LOGIN = "880088";
    static inline const QString SECOND_PASSWORD = "second-pass";

    BrokerSessionsSeeded() {
        stand_in->add_login(SECOND_LOGIN, SECOND_PASSWORD);
        const QString open_url = gateway_server->base_url() + standin::GatewayService::OPEN_PATH;
        for (const auto& [id, login, email, password] :
             {std::tuple{SECOND, SECOND_LOGIN, standin::GatewayService::EMAIL, SECOND_PASSWORD},
              std::tuple{NO_EMAIL, QString("990099"), QString(), QString("x")}}) {
            EXPECT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
                Json{{"id", id},
                     {"account_number", login},
                     {"broker_slug", standin::GatewayService::BROKER_SLUG},
                     {"broker_email", email},
                     {"broker_password", password},
                     {"broker_gateway_session_open_url", open_url}})));
        }
        cache_demo_accounts({Json{{"account_no", "1001"}}});
        cache_remote_accounts({Json{{"id", RELAY},
                                    {"display_name", "Relay"},
                                    {"proxy_host", "127.0.0.1"},
                                    {"proxy_port", site.relay().tcp_port()},
                                    {"login", "4004"},
                                    {"server_name", "Relay-Server"},
                                    {"connection_token", TOKEN}}});
        monitor.set_gateway(&live);
        errors.set_gateway_recovery(&live);
        QObject::connect(&selection, &AccountSelection::monitor_start_requested, &monitor,
                         [this] { monitor.start_live_trades_monitor(); });
        QObject::connect(&selection, &AccountSelection::monitor_stop_requested, &monitor,
                         [this](bool clear) { monitor.stop_live_trades_monitor(clear); });
        QObject::connect(&*controller, &BrokerSessionController::live_poll_requested, &monitor,
                         [this] { monitor.schedule_live_trades_poll(true); });
        QObject::connect(&*controller, &BrokerSessionController::monitor_values_changed,
                         [this](const GatewayMonitorValues& values) {
                             shown_texts << values.session << values.session_note
                                         << values.error_message;
                             last_shown = values;
                         });
        QObject::connect(&selection, &AccountSelection::title_changed,
                         [this](const QString& title) { shown_texts << title; });
    }

    bool busy() const {
        return controller->connect_in_flight() || controller->recovery_in_flight();
    }

    // Beats of 500 ms on the injected clock, each once the workers of the last have answered,
    // until nothing changes for a while.
    void settle(int beats = 80) {
        for (int i = 0; i < beats; ++i) {
            (void)wait_until([&] { return !busy(); }, 15s);
            QCoreApplication::processEvents();
            scheduler.advance(500ms);
            QCoreApplication::processEvents();
        }
        (void)wait_until([&] { return !busy(); }, 15s);
        // The stand-in learns of closed sockets a moment later.
        QTest::qWait(50);
    }

    // Beats until the account is stopped after refusals, at most `beats` of them. A loss that
    // finds the schedule on its silent minute tries first when that minute is out, and the
    // refusals then come 5 s apart: up to 70 s of the injected clock.
    bool settle_until_blocked(std::int64_t id, int beats = 200) {
        for (int i = 0; i < beats; ++i) {
            if (const GatewayRefusals::State state = refusals.state();
                state.blocked && state.account_id == id)
                return true;
            settle(1);
        }
        return false;
    }

    QString login_of(std::int64_t id) const {
        return id == FIRST ? standin::TradeDesk::ACCOUNT_NUMBER : SECOND_LOGIN;
    }

    void check(const std::string& step) {
        SCOPED_TRACE(step);
        const SelectedTradeAccount& selected = selection.selection();
        const TradeConnectionContext connection = selection.connection();
        EXPECT_LE(stand_in->max_opens_in_progress(), 1);
        EXPECT_LE(road->most_at_once(), 1);
        if (!connection.session.isEmpty())
            EXPECT_EQ(connection.account_id, selection.local_account_id());
        const QString raw = raw_gateway_session_id(connection.session);
        // The stand-in hears of a closed socket a moment after the client closed it.
        const auto strays = [&] {
            int stray = 0;
            for (const auto& session : stand_in->session_report())
                stray += session.id == raw
                             ? session.command_sockets > 1 || session.stream_sockets > 1
                             : session.command_sockets + session.stream_sockets > 0;
            return stray;
        };
        (void)wait_until([&] { return strays() == 0; }, 3s);
        for (const auto& session : stand_in->session_report()) {
            if (session.command_sockets + session.stream_sockets == 0)
                continue;
            // Only the session in use keeps sockets open, one of each line, and it is the selected
            // login's.
            EXPECT_EQ(session.id, raw) << "registered here: " << sessions->registered_sessions();
            EXPECT_LE(session.command_sockets, 1);
            EXPECT_LE(session.stream_sockets, 1);
            if (selected.is_broker())
                EXPECT_EQ(session.trading_account, login_of(selection.local_account_id()));
        }
        if (selected.is_demo() || selected.is_morvane_data_only()) {
            EXPECT_FALSE(is_broker_gateway_session(connection.session));
            EXPECT_EQ(sessions->registered_sessions(), 0);
        }
        if (selected.is_broker() && is_broker_gateway_session(connection.session) &&
            sessions->broker_gateway_socket_connected(connection.session)) {
            EXPECT_TRUE(selection.window_title().endsWith("-> Connected") ||
                        selection.window_title().endsWith("-> Warming up..."))
                << selection.window_title().toStdString();
            EXPECT_EQ(last_shown.session_danger, false);
        }
        for (const QString& text : shown_texts + notices) {
            EXPECT_FALSE(text.contains(standin::GatewayService::PASSWORD));
            EXPECT_FALSE(text.contains(SECOND_PASSWORD));
            EXPECT_FALSE(text.contains(TOKEN));
        }
        if (const auto metadata =
                sessions->broker_gateway_session_reconnect_metadata(connection.session);
            metadata && !metadata->reconnect_token.isEmpty())
            reconnect_tokens << metadata->reconnect_token;
    }

    BrokerLiveGateway live{*controller, time};
    QStringList shown_texts;
    QStringList reconnect_tokens;
    GatewayMonitorValues last_shown;
};

TEST_F(BrokerSessionsSeeded, EverySettledStepLeavesOneSessionOfTheSelectedLogin) {
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "yes");
    const QString trace_folder = data_dir() + "/diagnosis";
    QDir(trace_folder).removeRecursively();
    // Another order of steps with BROKER_SESSION_SEED set.
    const int seed = qEnvironmentVariableIntValue("BROKER_SESSION_SEED");
    std::mt19937 random(seed != 0 ? unsigned(seed) : 20241229u);
    RecordProperty("seed", std::to_string(seed != 0 ? seed : 20241229));
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    selection.select_broker(FIRST);
    settle();
    check("first connect");
    ASSERT_TRUE(selection.window_title().endsWith("-> Connected"))
        << selection.window_title().toStdString();

    int stalls = 0;
    int withholds = 0;
    for (int step = 0; step < 48; ++step) {
        const int kind = pick(12);
        standin::GatewayService::Withheld withheld;
        std::string name = "step " + std::to_string(step) + " kind " + std::to_string(kind);
        switch (kind) {
        case 0:
            selection.select_broker(pick(2) ? FIRST : SECOND);
            break;
        case 1:
            selection.select_remote(RELAY);
            break;
        case 2:
            pick(2) ? selection.select_demo("1001") : selection.select_morvane();
            break;
        case 3: // The gateway dies and comes back, with or without its sessions.
            stand_in->kill();
            settle(4);
            ASSERT_TRUE(succeeded(stand_in->restart(pick(2) == 0)));
            break;
        case 4:
            gateway_server->drop_sockets(pick(2) ? standin::GatewayService::COMMAND_PATH
                                                 : standin::GatewayService::STREAM_PATH);
            break;
        case 5: // The gateway declares the session over.
            stand_in->broadcast({{"type", "status"}, {"broker_status", {{"session", "dead"}}}});
            stand_in->forget_sessions();
            break;
        case 6: // A resume is refused, so the next try opens afresh.
            stand_in->refuse_resumes("SESSION_NOT_FOUND");
            gateway_server->drop_sockets();
            break;
        case 7: // Opens are refused until the account is stopped, then it passes Test/Add.
            if (selection.selection().is_broker()) {
                const std::int64_t id = selection.local_account_id();
                stand_in->refuse_opens(401, "INVALID_CREDENTIALS", "refused", 3);
                stand_in->forget_sessions();
                gateway_server->drop_sockets();
                EXPECT_TRUE(settle_until_blocked(id));
                settle();
                check(name + " refused");
                EXPECT_TRUE(refusals.state().blocked);
                EXPECT_EQ(refusals.state().account_id, id);
                EXPECT_EQ(refusals.state().count, 3);
                const int asked = stand_in->requests_for(login_of(id));
                settle(200);
                EXPECT_EQ(stand_in->requests_for(login_of(id)), asked);
                controller->test_add_passed(id);
            }
            break;
        case 10: { // A socket stays open and says nothing.
            const bool command = stalls++ % 2 == 0;
            name += command ? " command" : " stream";
            const bool live = is_broker_gateway_session(selection.connection().session);
            stand_in->stall_sockets(command);
            QTest::qWait(2500);
            settle();
            // The keepalive's probe gets no answer on a silent command line, and the client
            // lets the session's sockets go; a silent stream is no fault until it is stale.
            if (command && live)
                EXPECT_TRUE(wait_until([&] { return stand_in->stalled_open_sockets() == 0; }, 5s));
            break;
        }
        case 11: { // What a subscribe answers lacks the state, the broker's clock or the tick.
            const int left_out = withholds++ % 3;
            withheld = {
                .snapshot = left_out == 0, .broker_time = left_out == 1, .tick = left_out == 2};
            name += " withheld " + std::to_string(left_out);
            stand_in->withhold(withheld);
            gateway_server->drop_sockets();
            break;
        }
        case 9: // Slow opens while the trader switches: the second waits for the first.
            gateway_server->faults().add(standin::GatewayService::OPEN_PATH,
                                         standin::fault::Delay{300ms}, 2);
            stand_in->forget_sessions();
            gateway_server->drop_sockets();
            selection.select_broker(FIRST);
            QTest::qWait(100);
            selection.select_broker(SECOND);
            break;
        case 8: { // Missing data stops the account at once, without a request.
            const int asked = stand_in->requests_for("990099");
            selection.select_broker(NO_EMAIL);
            settle(20);
            EXPECT_EQ(stand_in->requests_for("990099"), asked);
            EXPECT_TRUE(refusals.state().blocked);
            EXPECT_EQ(refusals.state().account_id, NO_EMAIL);
            selection.select_broker(FIRST);
            break;
        }
        }
        settle();
        check(name);
        if (withheld.snapshot || withheld.broker_time || withheld.tick)
            stand_in->withhold({});
    }

    // Back on a broker account at the end: the schedule brings the session back.
    refusals.reset();
    selection.select_broker(SECOND);
    settle();
    check("last");
    EXPECT_TRUE(sessions->broker_gateway_socket_connected(selection.connection().session));

    // No password, desktop token or reconnect token is shown, traced, or stored in the clear.
    ASSERT_FALSE(reconnect_tokens.isEmpty());
    const QStringList secrets =
        QStringList{standin::GatewayService::PASSWORD, SECOND_PASSWORD, TOKEN} + reconnect_tokens;
    for (const QString& text : shown_texts + notices)
        for (const QString& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    const auto read_all = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray traced;
    for (const QFileInfo& trace : QDir(trace_folder).entryInfoList(QDir::Files))
        traced += read_all(trace.filePath());
    EXPECT_TRUE(traced.contains("bgw_connect_ready_wait"));
    const QByteArray stored = read_all(store->db_path()) + read_all(store->db_path() + "-wal");
    ASSERT_FALSE(stored.isEmpty());
    for (const QString& secret : secrets) {
        EXPECT_FALSE(traced.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();
    }
}

// A poll error that drops the lost session from the connection leaves the schedule to run on:
// the refusals still come one after another until the account is stopped.
TEST_F(BrokerSessionsSeeded, RefusalsAfterADroppedConnectionStillReachTheStop) {
    selection.select_broker(FIRST);
    settle();
    ASSERT_TRUE(selection.window_title().endsWith("-> Connected"));
    stand_in->refuse_opens(401, "INVALID_CREDENTIALS", "refused", 3);
    stand_in->forget_sessions();
    gateway_server->drop_sockets();
    errors.handle_trade_monitor_error("invalid session", selection.monitor_account_key());
    EXPECT_TRUE(selection.connection().session.isEmpty());
    settle(120);
    EXPECT_EQ(refusals.state().count, 3);
    EXPECT_TRUE(refusals.state().blocked);
}

// Refusals that begin while the schedule waits out its silent minute: the first try comes when
// that minute is over, the next two 5 s apart, and the account stops after the third.
TEST_F(BrokerSessionsSeeded, RefusalsOnTheSilentScheduleStillReachTheStop) {
    selection.select_broker(FIRST);
    settle();
    ASSERT_TRUE(selection.window_title().endsWith("-> Connected"));
    // Five counted tries fail at the gateway, and the schedule goes silent.
    gateway_server->faults().add(standin::GatewayService::OPEN_PATH, standin::fault::status(500),
                                 5);
    stand_in->forget_sessions();
    gateway_server->drop_sockets();
    ASSERT_TRUE(wait_until([&] {
        settle(1);
        return controller->recovery_counters().exhausted;
    }));
    stand_in->refuse_opens(401, "INVALID_CREDENTIALS", "refused", 3);
    const int before = stand_in->requests_for(login_of(FIRST));
    ASSERT_TRUE(settle_until_blocked(FIRST));
    settle();
    EXPECT_EQ(refusals.state().account_id, FIRST);
    EXPECT_EQ(refusals.state().count, 3);
    // Three refused opens, and no fourth.
    EXPECT_EQ(stand_in->requests_for(login_of(FIRST)), before + 3);
    settle(200);
    EXPECT_EQ(stand_in->requests_for(login_of(FIRST)), before + 3);
}

} // namespace
} // namespace morvane
