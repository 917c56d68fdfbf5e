/*
 * Tests the check that runs before a broker command, and the window side that takes over its new
 * connection. The first fixture drives a real GatewayCommandCheck, mostly from a worker thread,
 * against the scripted gateway Road and a CheckWindow. Its tests compare the returned connection
 * or error, the window's connection and the ordered list of gateway calls: the order shows whether
 * an old session was closed before another was opened, and an empty list shows that the gateway
 * was not needed. The second fixture puts SelectionCommandHost on a real account selection and
 * session controller over the same Road, and tests which connections it adopts and what a
 * reconnect shows.
 */
#include "accounts_fixture.h"
#include "check_window.h"
#include "data/storage/linked_account_repository.h"
#include "support/fake_time.h"
#include "support/held_database.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_command_check.h"
#include "trading/accounts/gateway_command_host.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_monitor_errors.h"

#include <QCoreApplication>
#include <QTimer>
#include <future>
#include <optional>

namespace morvane {
namespace {

// The broker clock offset is remembered under this key and the window shows the same key, so the
// check finds the clock known. A test that needs the clock to be asked for moves the window to
// another key.
const QString KEY = "trade-account:broker:7";

// A success gives a text that matches no expected error, so a comparison fails with a readable
// message instead of reading the error of a result that has none.
QString error_of(const Result<TradeConnectionContext>& result) {
    return result ? QString("(went ahead)") : result.error().message;
}

// The gateway: sessions by key with the login they serve, and a record of every call.
class Road final : public GatewayRoad {
public:
    // Opening only hands out an id and repeats the requested login. The session counts as
    // connected once connect_sockets has entered it in the map, so a test can fail either step by
    // itself.
    BrokerGatewayOpenSessionResult open_session(const QString&, const SessionOpenRequest& request,
                                                const std::stop_token&) override {
        const std::lock_guard lock(mutex);
        // Logged before the scripted failure is looked at, so a failed attempt shows in the list
        // too.
        calls << "open";
        if (failed_open)
            return *failed_open;
        BrokerGatewayOpenSessionResult opened;
        opened.ok = true;
        // The number is the length of the call list, this call included: after "close
        // broker-gateway:old" and "open" the id is "fresh2". Clearing the list between steps
        // starts the numbering again, so an id can come back within one test.
        opened.session_id = QString("fresh%1").arg(calls.size());
        opened.trading_account = request.trading_account;
        opened.socket_url = "wss://gateway/socket";
        return opened;
    }
    // Builds the session key from the id that open_session gave, as "broker-gateway:fresh2" from
    // "fresh2", and stores the login the caller expects. That login is what the check later
    // compares with the account's.
    Result<QString> connect_sockets(const GatewayConnectRequest& request) override {
        const std::lock_guard lock(mutex);
        calls << "connect";
        // The optional itself marks a scripted failure, so a failure whose text is empty still
        // counts as one.
        if (failed_connect)
            return fail(*failed_connect);
        const QString key = "broker-gateway:" + request.expected_session_id;
        sessions[key] = request.expected_trading_account;
        return key;
    }
    // The call is logged even when the key is unknown; erasing a missing key does nothing.
    void close_session(const TradeSessionId& session) override {
        const std::lock_guard lock(mutex);
        calls << "close " + session;
        sessions.erase(session);
    }
    bool socket_connected(const TradeSessionId& session) const override {
        const std::lock_guard lock(mutex);
        return sessions.contains(session);
    }
    // Readiness is not scripted here, so a session in the map never keeps a command waiting for
    // it.
    bool trade_ready(const TradeSessionId&) const override { return true; }
    // Succeeds only when resume_code is empty, and then repeats the id and login of the request.
    // The id goes into the log, which shows which stored record was tried.
    BrokerGatewayOpenSessionResult resume_session(const QString&,
                                                  const SessionReconnectRequest& request,
                                                  const std::stop_token&) override {
        const std::lock_guard lock(mutex);
        calls << "resume " + request.session_id;
        BrokerGatewayOpenSessionResult resumed;
        resumed.reason_code = resume_code;
        resumed.ok = resume_code.isEmpty();
        resumed.session_id = request.session_id;
        resumed.trading_account = request.expected_trading_account;
        return resumed;
    }
    std::optional<GatewayReconnectMetadata>
    reconnect_metadata(const TradeSessionId& session) const override {
        const std::lock_guard lock(mutex);
        if (!sessions.contains(session))
            return std::nullopt;
        // "broker-gateway:" is 15 characters long, so mid(15) undoes the prefix that
        // connect_sockets put on: "broker-gateway:fresh2" gives "fresh2". A change of the prefix
        // must be made in both places.
        return GatewayReconnectMetadata{.session_id = session.mid(15),
                                        .session_key = session,
                                        .session_epoch = "1",
                                        .reconnect_url = "https://gateway/reconnect",
                                        .reconnect_token = "rt",
                                        .trading_account = sessions.at(session)};
    }
    // An unknown session gives an empty login, which equals no account's login.
    QString session_trading_account(const TradeSessionId& session) const override {
        const std::lock_guard lock(mutex);
        return sessions.contains(session) ? sessions.at(session) : QString();
    }

    // The check calls in from a worker thread, so each override that touches the map or the call
    // list takes this lock. It is mutable because some of those overrides are const.
    mutable std::mutex mutex;
    std::map<QString, QString> sessions;
    QStringList calls;
    // By default the gateway refuses to resume, so a test that stores a record sees the resume
    // fail and a fresh open follow unless it sets another code.
    QString resume_code = "SESSION_NOT_FOUND";
    // When set, this is returned from open_session as it stands. A default-constructed result
    // serves the tests as a plain failure without a code.
    std::optional<BrokerGatewayOpenSessionResult> failed_open;
    std::optional<QString> failed_connect;
};

// Joins the real check, a temporary store and a fake clock to the scripted gateway and window.
// Account 7 is cached with login 5001, so a session serves the account when Road maps its key to
// "5001".
class CommandCheckTest : public testing::Test {
protected:
    CommandCheckTest() {
        (void)store->linked_accounts().upsert_broker_account_cache(
            Json{{"id", 7},
                 {"account_number", "5001"},
                 {"login", "5001"},
                 {"broker_slug", "mvb"},
                 {"broker_email", "trader@example.com"},
                 {"broker_password", "secret"},
                 {"broker_gateway_session_open_url", "https://gateway/open"}});
        // The offset must be remembered under the key that the window shows, or the check would
        // have to ask for the broker's clock, which these tests leave to
        // BrokerTimeFailuresOfTheCurrentSession.
        broker_time.remember(Json{{"broker_utc_offset_sec", 7200}}, KEY);
        host.shown.monitor_key = KEY;
        check->bind(&context, &host);
    }
    // Unbinds while the window and the context object still exist, since members are destroyed
    // only after this body has run.
    ~CommandCheckTest() override { check->bind(nullptr, nullptr); }

    // On a worker, as trade commands run, while this thread serves the posted calls.
    template <class Call>
    auto on_worker(Call call) {
        // Waits in 5 ms slices and runs the event loop between them. Calling get() at once would
        // leave posted calls unserved, and a worker waiting for one of them would never finish.
        // The single-shot timers of the tests fire from this loop as well.
        auto answer = std::async(std::launch::async, call);
        while (answer.wait_for(5ms) != std::future_status::ready)
            QCoreApplication::processEvents();
        return answer.get();
    }
    // By default the command brings no connection of its own, so the check works from what the
    // window shows.
    Result<TradeConnectionContext> ensure(const TradeConnectionContext& given = {}) {
        return on_worker([&] {
            return check->ensure_broker_gateway_socket_connected(given, "EURUSD",
                                                                 StatusUpdates::Off, {});
        });
    }
    // Puts a live session in place on both sides, at the gateway and in the window, without an
    // entry in the call list. Login and account id are given apart so that a test can make either
    // one disagree. The window's generation stays as it is; a test that means a new choice raises
    // it itself.
    void connect(const QString& session, const QString& login, std::int64_t account_id = 7) {
        road->sessions[session] = login;
        host.shown.current = {
            .host = BROKER_GATEWAY_HOST, .port = 443, .session = session, .account_id = account_id};
    }

    FakeClock clock;
    TemporaryStore store{clock};
    BrokerTime broker_time{clock};
    GatewayRefusals refusals{clock};
    std::shared_ptr<Road> road = std::make_shared<Road>();
    QObject context;
    CheckWindow host;
    // Initialised from the members above, so it has to be declared after them. There is no session
    // controller in this fixture, so the reconnect lock is one of its own.
    std::shared_ptr<GatewayCommandCheck> check = std::make_shared<GatewayCommandCheck>(
        GatewayCommandParts{.road = road,
                            .reconnect_lock = std::make_shared<std::recursive_mutex>(),
                            .refusals = refusals,
                            .broker_time = broker_time,
                            .state = store->state(),
                            .accounts = store->linked_accounts(),
                            .clock = clock});
};

TEST_F(CommandCheckTest, OtherAccountsPassThroughAndNoBrokerCommandWaitsOnTheGuiThread) {
    const TradeConnectionContext demo{.host = "demo", .port = 1, .session = "demo:1"};
    host.shown.broker_selected = false;
    // Called on the test's own thread, which stands for the GUI thread: with no broker account
    // selected there is nothing to wait for, so the connection comes back unchanged even here.
    EXPECT_EQ(
        check->ensure_broker_gateway_socket_connected(demo, {}, StatusUpdates::Off, {}).value(),
        demo);
    EXPECT_EQ(ensure(demo).value(), demo);

    host.shown.broker_selected = true;
    // The same demo connection is now refused, so it is the window's selection and not the given
    // connection that makes this a broker command.
    const auto here =
        check->ensure_broker_gateway_socket_connected(demo, {}, StatusUpdates::Off, {});
    EXPECT_EQ(error_of(here), BROKER_GATEWAY_CONNECTING);
    EXPECT_EQ(error_of(check->reconnect_broker_gateway_blocking(7, {}, StatusUpdates::On, {})),
              BROKER_GATEWAY_CONNECTING);
    // Both refusals came before any gateway call, so the GUI thread was not held up by the
    // network.
    EXPECT_TRUE(road->calls.isEmpty());

    // Over a live session too: its broker clock may still have to be asked for.
    connect("broker-gateway:live", "5001");
    EXPECT_EQ(
        error_of(check->ensure_broker_gateway_socket_connected({}, {}, StatusUpdates::Off, {})),
        BROKER_GATEWAY_CONNECTING);
}

TEST_F(CommandCheckTest, ASessionOfAnotherLoginIsReplacedBeforeTheCommand) {
    connect("broker-gateway:old", "9999");
    const auto ready = ensure();
    ASSERT_TRUE(ready) << error_of(ready).toStdString();
    // The foreign session is closed first, so no command can slip out over it while the new one is
    // being opened.
    EXPECT_EQ(road->calls, (QStringList{"close broker-gateway:old", "open", "connect"}));
    EXPECT_EQ(ready->session, host.shown.current.session);
    EXPECT_EQ(road->sessions.at(ready->session), "5001");
    EXPECT_EQ(ready->account_id, 7);

    // The session is now the account's: the next command goes straight out over it.
    road->calls.clear();
    EXPECT_EQ(ensure().value(), *ready);
    EXPECT_TRUE(road->calls.isEmpty());

    // Held for another account id, a session does not match whatever its login.
    host.shown.current.account_id = 9;
    // Road maps this session to login 5001, which is right for account 7. The window's account id
    // of 9 alone makes the match fail.
    EXPECT_FALSE(check->broker_gateway_session_matches_account(ready->session, 7, host.shown));

    // A reconnect asked for directly, after a failed command, does not take it either.
    connect("broker-gateway:foreign", "9999");
    road->calls.clear();
    const auto fresh = on_worker([&] {
        return check->reconnect_broker_gateway_blocking(7, "EURUSD", StatusUpdates::Off, {});
    });
    ASSERT_TRUE(fresh) << error_of(fresh).toStdString();
    EXPECT_EQ(road->sessions.at(fresh->session), "5001");
    // Here the foreign session is closed last, after its replacement stands, unlike in the check
    // before a command, which closes it first. Only the last call is compared, as a stored record
    // may put a resume in front of the open.
    EXPECT_TRUE(!road->calls.isEmpty() && road->calls.last() == "close broker-gateway:foreign")
        << road->calls.join(", ").toStdString();

    // A foreign session that the command brought, not the window's own, is closed; the window's
    // connection stays as it is.
    const TradeConnectionContext own{
        .host = BROKER_GATEWAY_HOST, .port = 443, .session = "broker-gateway:own", .account_id = 7};
    host.shown.current = own;
    (void)store->state().set_state("mt5_proxy_session", own.session);
    road->sessions = {{"broker-gateway:brought", "9999"}};
    // The open has to fail: a new session would be adopted and would hide whether the window's own
    // connection had been cleared.
    road->failed_open = BrokerGatewayOpenSessionResult{};
    road->calls.clear();
    EXPECT_FALSE(ensure({.host = BROKER_GATEWAY_HOST,
                         .port = 443,
                         .session = "broker-gateway:brought",
                         .account_id = 7}));
    EXPECT_EQ(road->calls.value(0), "close broker-gateway:brought");
    EXPECT_EQ(host.shown.current, own);
    EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(), own.session);
}

// The window forgets a session that a command found to be another login's without waiting for
// another writer of the store.
TEST_F(CommandCheckTest, ADiscardedSessionIsForgottenWithoutTheWindowWaitingForTheStore) {
    connect("broker-gateway:old", "9999");
    ASSERT_TRUE(succeeded(store->state().set_state("mt5_proxy_session", "broker-gateway:old")));
    road->failed_open = BrokerGatewayOpenSessionResult{};
    // A second connection to the same database file plays the other writer.
    const auto other = Database::open(store->db_path()).value();
    {
        std::optional<HeldDatabase> held(std::in_place, *other);
        EXPECT_FALSE(ensure());
        EXPECT_EQ(road->calls.value(0), "close broker-gateway:old");
        EXPECT_EQ(host.shown.current.session, "");
        // Read while the other writer still holds the database: the store already answers with the
        // new value although the write has not reached the file.
        EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(), "");
        EXPECT_TRUE(held->release()) << "the window waited for the store";
    }
    // With the hold over, the queued write can be carried out. Reading through the second
    // connection then shows what is really in the file, not what the first one remembers.
    store->state().wait_for_queued();
    EXPECT_EQ(other->read([](Sql& sql) {
        return sql.row("SELECT value FROM app_state WHERE key = 'mt5_proxy_session'", text_column);
    }),
              "");
}

// Nothing is remembered under the other monitor key, so each ensure has to ask for the broker's
// clock. The text of the failure decides: an unavailable clock lets the command go, a scope
// mismatch replaces the session, and the other refusal fails the command but keeps the session.
TEST_F(CommandCheckTest, BrokerTimeFailuresOfTheCurrentSession) {
    connect("broker-gateway:live", "5001");
    QString answer;
    broker_time.set_scope({.broker_selected = true,
                           .monitor_key = "trade-account:broker:other",
                           .connection = host.shown.current});
    // The request reads answer by reference, so setting that variable changes the reply to the
    // next ensure.
    broker_time.set_broker_time_request(
        [&](const TradeConnectionContext&) { return TradeEngineResult<Json>(not_sent(answer)); });
    host.shown.monitor_key = "trade-account:broker:other";

    answer = "broker_time_unavailable";
    EXPECT_EQ(ensure().value().session, "broker-gateway:live");
    answer = "broker clock refused";
    EXPECT_EQ(error_of(ensure()), answer);
    EXPECT_TRUE(road->calls.isEmpty());
    answer = "TRADE_COMMAND_REJECTED_SCOPE_MISMATCH";
    const auto replaced = ensure();
    EXPECT_EQ(road->calls.first(), "close broker-gateway:live");
    EXPECT_TRUE(road->calls.contains("open"));
    // The new session is in place; the broker's clock still fails, so the command does not go.
    EXPECT_EQ(error_of(replaced), answer);
    EXPECT_NE(host.shown.current.session, "broker-gateway:live");
}

TEST_F(CommandCheckTest, TheStoredRecordIsResumedOrClearedAndRefusalsNeedNoNetwork) {
    // Writes a record for account 7 that differs between calls only in its login, the part that
    // decides whether it may be resumed.
    const auto record = [&](const QString& login) {
        remember_broker_gateway_reconnect_state(store->state(), clock, 7,
                                                {.session_id = "saved",
                                                 .session_key = "broker-gateway:saved",
                                                 .session_epoch = "1",
                                                 .reconnect_url = "https://gateway/reconnect",
                                                 .reconnect_token = "rt",
                                                 .trading_account = login});
    };
    record("9999"); // Another login's record is not used.
    ASSERT_TRUE(ensure());
    // No resume comes first, so the login was compared before the gateway was asked.
    EXPECT_EQ(road->calls, (QStringList{"open", "connect"}));

    record("5001");
    host.shown.current = {};
    road->calls.clear();
    road->resume_code = "SESSION_EPOCH_MISMATCH";
    ASSERT_TRUE(ensure());
    EXPECT_EQ(road->calls, (QStringList{"resume saved", "open", "connect"}));
    // The refused record must go, or each later reconnect would try the same dead session again.
    // The fresh session may have stored a record of its own, so the test asks only that "saved" is
    // gone.
    EXPECT_NE(as_text(field(load_broker_gateway_reconnect_state(store->state(), 7), "session_id")),
              "saved");

    refusals.block_auto_reconnect(7, "BROKER_GATEWAY_AUTH_REJECTED|401|INVALID_CREDENTIALS|no");
    host.shown.current = {};
    road->calls.clear();
    const auto blocked = ensure();
    // The text shown is made from the refusal that was kept, so a blocked account tells its cause
    // without another attempt.
    EXPECT_EQ(error_of(blocked),
              broker_gateway_user_auth_reject_message(refusals.state().last_error));
    EXPECT_TRUE(road->calls.isEmpty());
}

// Runs one reconnect per cause and compares both the text and how far the attempt got. Missing
// account data ends it before any call, a failed open after "open", a failed socket after
// "connect". A single 401 does not yet block the account's reconnects.
TEST_F(CommandCheckTest, EachFailureOfTheReconnectTellsItsCause) {
    BrokerGatewayOpenSessionResult refused;
    refused.status_code = 401;
    refused.reason_code = "INVALID_CREDENTIALS";
    refused.error = "bad password";
    BrokerGatewayOpenSessionResult down;
    down.status_code = 503;
    down.reason_code = "GATEWAY_UNAVAILABLE";
    down.error = "try later";
    struct Case {
        const char* name;
        std::int64_t account_id;
        std::function<void()> arrange;
        QString text;
        QStringList calls;
    };
    const std::vector<Case> cases = {
        {"no account", 0, [] {}, BROKER_ACCOUNT_ID_MISSING, {}},
        {"no cached account", 8, [] {}, BROKER_ACCOUNT_METADATA_MISSING, {}},
        {"an input missing",
         7,
         [&] {
             (void)store->linked_accounts().upsert_broker_account_cache(
                 Json{{"id", 7},
                      {"login", "5001"},
                      {"broker_slug", "mvb"},
                      {"broker_email", ""},
                      {"broker_password", "secret"},
                      {"broker_gateway_session_open_url", "https://gateway/open"}});
         },
         BROKER_GATEWAY_CREDENTIALS_REQUIRED_USER_MESSAGE +
             " Server code: BROKER_ACCOUNT_METADATA_INCOMPLETE.",
         {}},
        {"a refused open",
         7,
         [&] { road->failed_open = refused; },
         BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE + " Server code: INVALID_CREDENTIALS.",
         {"open"}},
        {"a failed open",
         7,
         [&] { road->failed_open = down; },
         "GATEWAY_UNAVAILABLE: try later",
         {"open"}},
        {"a silent socket failure",
         7,
         [&] { road->failed_connect = ""; },
         BROKER_GATEWAY_SOCKET_RECONNECT_FAILED,
         {"open", "connect"}},
    };
    // Taken before the loop because one case overwrites the cached row; it is written back after
    // each case. The two stars unwrap the result and then the optional row, which the fixture has
    // stored.
    const Json cached = **store->linked_accounts().get_broker_account_cache(7);
    for (const Case& c : cases) {
        host.shown.selected_account_id = c.account_id;
        c.arrange();
        EXPECT_EQ(error_of(ensure()), c.text) << c.name;
        EXPECT_EQ(road->calls, c.calls) << c.name;
        EXPECT_TRUE(host.shown.current.session.isEmpty()) << c.name;
        // A refusal stops the account's reconnects at once when its data is missing.
        EXPECT_EQ(refusals.state().blocked, QString(c.name) == "an input missing") << c.name;
        // What a case left behind must go before the next one. A block that stayed would answer
        // the following cases by itself, without the calls they expect.
        refusals.reset();
        road->calls.clear();
        road->failed_open.reset();
        road->failed_connect.reset();
        road->sessions.clear();
        host.shown.current = {};
        (void)store->linked_accounts().upsert_broker_account_cache(cached);
    }
}

TEST_F(CommandCheckTest, ANewSessionIsTakenOnlyUnderTheSameGeneration) {
    // The trader chose again while the reconnect ran: its session is closed, not taken.
    struct Moving final : GatewayCommandHost {
        // Raises the generation just before passing the adoption on, as a new choice at the worst
        // moment would. If the check read generation 4, the inner window compares 4 with 5 and
        // refuses.
        explicit Moving(CheckWindow& inner) : host(inner) {}
        GatewayCommandView view() const override { return host.view(); }
        bool adopt_connection(const TradeConnectionContext& connection,
                              std::int64_t generation) override {
            ++host.shown.generation;
            return host.adopt_connection(connection, generation);
        }
        void clear_connection() override { host.clear_connection(); }
        void show_reconnected(const GatewayReconnected& reconnected) override {
            host.show_reconnected(reconnected);
        }
        CheckWindow& host;
    } moving(host);
    check->bind(&context, &moving);
    const auto result = ensure();
    EXPECT_EQ(error_of(result), BROKER_GATEWAY_RECONNECT_SUPERSEDED);
    // Road entered the new session when it connected, so an empty map proves that the refused
    // session was closed and not left open at the gateway.
    EXPECT_TRUE(road->sessions.empty());
    EXPECT_TRUE(host.shown.current.session.isEmpty());
    EXPECT_TRUE(host.reconnects.empty());
}

TEST_F(CommandCheckTest, AConnectUnderWayIsWaitedFor) {
    host.shown.attempt_in_flight = true;
    // The connect lands its session while the command waits.
    QTimer::singleShot(100ms, &context, [&] {
        connect("broker-gateway:landed", "5001");
        host.shown.attempt_in_flight = false;
    });
    EXPECT_EQ(ensure().value().session, "broker-gateway:landed");
    EXPECT_TRUE(road->calls.isEmpty());

    // One that is still under way after 8 s: the command fails, and opens nothing itself.
    host.shown.current = {};
    road->sessions.clear();
    host.shown.attempt_in_flight = true;
    // The wait is measured on the injected clock, so moving it 1 ms past the limit ends the wait
    // without 8 real seconds passing.
    QTimer::singleShot(100ms, &context, [&] { clock.advance(8001ms); });
    EXPECT_EQ(error_of(ensure()), BROKER_GATEWAY_CONNECTING);
    EXPECT_TRUE(road->calls.isEmpty());

    // The trader chose another account meanwhile, and its connect landed: that session carries
    // none of this account's commands, and none is opened for an account no longer chosen.
    host.shown.attempt_in_flight = true;
    // Both the account id and the generation change before the attempt ends, so the waiting
    // command wakes to a window that has moved on, with a healthy session for login 5009 that is
    // not its own.
    QTimer::singleShot(100ms, &context, [&] {
        host.shown.selected_account_id = 9;
        ++host.shown.generation;
        connect("broker-gateway:chosen", "5009", 9);
        host.shown.attempt_in_flight = false;
    });
    EXPECT_EQ(error_of(ensure()), BROKER_GATEWAY_RECONNECT_SUPERSEDED);
    EXPECT_TRUE(road->calls.isEmpty());
    EXPECT_EQ(host.shown.current.session, "broker-gateway:chosen");

    // Nor does a command that was issued for the account before the trader left it.
    EXPECT_EQ(error_of(ensure({.host = BROKER_GATEWAY_HOST,
                               .port = 443,
                               .session = "broker-gateway:landed",
                               .account_id = 7})),
              BROKER_GATEWAY_RECONNECT_SUPERSEDED);
    EXPECT_TRUE(road->calls.isEmpty());
    EXPECT_EQ(host.shown.current.session, "broker-gateway:chosen");
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

// The window's side on a real selection and sessions controller.
class SelectionHostTest : public AccountsTest {
protected:
    // Two accounts are cached, so that a test can leave 7 for 9 and have a real connect run for
    // either.
    SelectionHostTest() : AccountsTest(ReleaseGates{}) {
        for (const auto& [id, login] : {std::pair{7, "5001"}, std::pair{9, "5009"}})
            (void)store->linked_accounts().upsert_broker_account_cache(
                Json{{"id", id},
                     {"account_number", login},
                     {"login", login},
                     {"broker_slug", "mvb"},
                     {"broker_email", "trader@example.com"},
                     {"broker_password", "secret"},
                     {"broker_gateway_session_open_url", "https://gateway/open"}});
        // From here on, select_broker starts a connect through the controller. The remembered
        // clock offset that follows keeps those connects from depending on a reply about the
        // broker's time.
        selection.set_connector(&controller);
        time.set_scope({.broker_selected = true, .monitor_key = "k"});
        time.remember(Json{{"broker_utc_offset_sec", 7200}}, "k");
    }
    // Connects run on the workers, so a test must wait for this before it reads the view or the
    // connection; otherwise the connect's own result could still replace what it read.
    bool settled() {
        return wait_until([&] { return !controller.connect_in_flight(); });
    }

    std::shared_ptr<Road> road = std::make_shared<Road>();
    GatewayRefusals refusals{clock};
    BrokerTime time{clock};
    TradeMonitorErrors errors{{.selection = selection,
                               .accounts = store->linked_accounts(),
                               .gateway = *gateway,
                               .refusals = refusals,
                               .clock = clock,
                               .scheduler = scheduler}};
    TradeClient client{demo, TradeTransport(gateway), clock};
    BrokerSessionController controller{{.selection = selection,
                                        .state = store->state(),
                                        .refusals = refusals,
                                        .monitor_errors = errors,
                                        .broker_time = time,
                                        .client = client,
                                        .status = status,
                                        .workers = workers,
                                        .scheduler = scheduler,
                                        .clock = clock,
                                        .road = road}};
    // Shares the controller's reconnect lock, so that a command's reconnect and the controller's
    // own work exclude each other through one mutex.
    std::shared_ptr<GatewayCommandCheck> check = std::make_shared<GatewayCommandCheck>(
        GatewayCommandParts{.road = road,
                            .reconnect_lock = controller.reconnect_lock(),
                            .refusals = refusals,
                            .broker_time = time,
                            .state = store->state(),
                            .accounts = store->linked_accounts(),
                            .clock = clock});
    SelectionCommandHost host{{.selection = selection,
                               .sessions = controller,
                               .book = book,
                               .accounts = store->linked_accounts()},
                              check};
};

// Adoption needs both the account and the generation to match. The three refusals take these
// apart: wrong account under the right generation, right account under an old generation, and both
// wrong.
TEST_F(SelectionHostTest, ANewConnectionIsTakenOnlyWhileTheSelectionStillNamesItsAccount) {
    road->resume_code = "SESSION_NOT_FOUND";
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // Keeps the generation as it was after the first connect. Later steps offer it again to act as
    // a reconnect that began at this point.
    const GatewayCommandView before = host.view();
    EXPECT_TRUE(before.broker_selected);
    EXPECT_EQ(before.selected_account_id, 7);
    const TradeConnectionContext next{.host = BROKER_GATEWAY_HOST,
                                      .port = 443,
                                      .session = "broker-gateway:next",
                                      .account_id = 7};
    EXPECT_FALSE(
        host.adopt_connection({.session = "broker-gateway:x", .account_id = 9}, before.generation));
    EXPECT_TRUE(host.adopt_connection(next, before.generation));
    EXPECT_EQ(selection.connection(), next);

    // A connect began after the reconnect did, for the same account: its own result wins.
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    const TradeConnectionContext connected = selection.connection();
    // The account id still matches here, so the old generation alone causes the refusal.
    EXPECT_FALSE(host.adopt_connection(next, before.generation));
    EXPECT_EQ(selection.connection(), connected);

    // The trader chose another account: a reconnect begun before that is not taken.
    selection.select_broker(9);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(host.adopt_connection(next, before.generation));
    EXPECT_EQ(selection.connection().account_id, 9);
}

// Shows two reconnects with a clock error, one transient and one not. Both leave the proxy server
// connected; they differ in the trading server's status, the danger mark and whether the monitor
// is started.
TEST_F(SelectionHostTest, AReconnectShowsTheNewSessionAndWhatItsBrokerClockLacks) {
    std::vector<GatewayMonitorValues> shown;
    QObject::connect(&controller, &BrokerSessionController::monitor_values_changed,
                     [&](const GatewayMonitorValues& values) { shown.push_back(values); });
    int starts = 0;
    QObject::connect(&selection, &AccountSelection::monitor_start_requested, [&] { ++starts; });

    // The broker's clock is still syncing: the session may trade, and the window says so.
    host.show_reconnected({.account_id = 9,
                           .session = "broker-gateway:next",
                           .broker_time_error = "broker_time_unavailable",
                           .broker_time_transient = true,
                           .update_ui = true});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].session_note, "Syncing broker time");
    EXPECT_FALSE(shown[0].session_danger);
    EXPECT_TRUE(shown[0].error_message.isEmpty());
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Connected);
    EXPECT_TRUE(selection.window_title().endsWith(" -> Connected"))
        << selection.window_title().toStdString();
    // A clock that is merely syncing does not stop the monitor from being started for the new
    // session.
    EXPECT_EQ(starts, 1);

    // It refused: the session stays, but no trade goes over it until the clock is known.
    host.show_reconnected({.account_id = 9,
                           .session = "broker-gateway:next",
                           .broker_time_error = "broker clock refused",
                           .update_ui = true});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].session_danger);
    EXPECT_EQ(shown[1].error_message, "broker clock refused");
    EXPECT_EQ(book.last_error(), "broker clock refused");
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);
    // Still one start, the one from the first reconnect: a refused clock starts no monitor.
    EXPECT_EQ(starts, 1);
}

} // namespace
} // namespace morvane
