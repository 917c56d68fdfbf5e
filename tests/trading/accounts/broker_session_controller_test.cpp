/*
 * Drives the broker session controller through account selections and recovery beats, against a
 * fake gateway that records what it is asked and fails on demand. Selecting an account calls the
 * controller as the selection's connector; a worker opens or resumes a session and connects its
 * sockets, and the outcome shows in the connection, the window title, the stored session and the
 * refusal count. Timers and the clock move only when a test advances them, but workers run on real
 * threads and have to be waited for. A test that holds the fake's opens must release them before
 * it waits for a worker to end.
 */
#include "accounts_fixture.h"
#include "support/held_database.h"
#include "trading/accounts/broker_live_gateway.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_monitor_errors.h"

#include <QSignalSpy>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace morvane {
namespace {

// The gateway as the connect sees it. Opens may be held until the test lets them go.
class FakeRoad final : public GatewayRoad {
public:
    // Answers in a fixed order of precedence: a standing open_error first, then the next queued
    // refusal, then success. Session ids are numbered by the opens recorded so far, failed ones
    // included, so after one refused open the next session is s2.
    BrokerGatewayOpenSessionResult open_session(const QString&, const SessionOpenRequest& request,
                                                const std::stop_token& stop) override {
        std::unique_lock lock(_mutex);
        opens.push_back(request.trading_account);
        ++_opening;
        // The highest number of opens inside this call at one time. Tests expect 1, which shows
        // that the controller lets connects and recovery tries in one after another.
        max_opening = std::max(max_opening, _opening);
        // Waiting gives the mutex up, so the other methods still answer while an open hangs. A
        // stop alone wakes nobody; it is seen when release() notifies. Even then the call goes on
        // to its normal answer, so a stopped caller can receive a good session and has to get rid
        // of it itself.
        _changed.wait(lock, [&] { return !hold_opens || stop.stop_requested(); });
        --_opening;
        if (!open_error.isEmpty()) {
            BrokerGatewayOpenSessionResult failed;
            failed.error = open_error;
            return failed;
        }
        if (!refusals.empty()) {
            BrokerGatewayOpenSessionResult refused = refusals.front();
            refusals.erase(refusals.begin());
            return refused;
        }
        BrokerGatewayOpenSessionResult opened;
        opened.ok = true;
        opened.session_id = QString("s%1").arg(opens.size());
        opened.trading_account = request.trading_account;
        opened.socket_url = "wss://gateway/socket";
        return opened;
    }
    Result<QString> connect_sockets(const GatewayConnectRequest& request) override {
        std::lock_guard lock(_mutex);
        // Recorded before a queued error is used up, so failed socket connects leave their symbol
        // in the list too.
        symbols.push_back(request.symbol);
        if (!socket_errors.empty()) {
            const QString error = socket_errors.front();
            socket_errors.erase(socket_errors.begin());
            return fail(error);
        }
        // This prefix is 15 characters long, and reconnect_metadata() cuts it off again with
        // mid(15): "broker-gateway:s1" gives back "s1". Changing one means changing the other.
        const QString key = "broker-gateway:" + request.expected_session_id;
        open_sessions[key] = request.expected_trading_account;
        return key;
    }
    // Noted even when the session was not open, so `closed` lists the requests to close, and
    // open_sessions tells what still stands.
    void close_session(const TradeSessionId& session) override {
        std::lock_guard lock(_mutex);
        open_sessions.erase(session);
        closed << session;
    }
    bool socket_connected(const TradeSessionId& session) const override {
        std::lock_guard lock(_mutex);
        return open_sessions.contains(session);
    }
    bool trade_ready(const TradeSessionId&) const override { return ready; }
    BrokerGatewayOpenSessionResult resume_session(const QString& url,
                                                  const SessionReconnectRequest& request,
                                                  const std::stop_token&) override {
        // Does not wait on hold_opens, so a test that wants a connect to hang must also make the
        // resume fail. A good answer does not yet make the session live: it enters open_sessions
        // only through connect_sockets().
        std::lock_guard lock(_mutex);
        resumes.push_back(url + " " + request.session_id + " " + request.reconnect_token);
        BrokerGatewayOpenSessionResult resumed;
        resumed.ok = resume_ok;
        resumed.session_id = request.session_id;
        resumed.trading_account = request.expected_trading_account;
        return resumed;
    }
    std::optional<GatewayReconnectMetadata>
    reconnect_metadata(const TradeSessionId& session) const override {
        std::lock_guard lock(_mutex);
        // A session that is gone has no metadata, so the controller must have kept what a later
        // resume needs while the session stood.
        const auto found = open_sessions.find(session);
        if (found == open_sessions.end())
            return std::nullopt;
        return GatewayReconnectMetadata{.session_id = session.mid(15),
                                        .session_key = session,
                                        .session_epoch = "1",
                                        .reconnect_url = "https://gateway/reconnect",
                                        .reconnect_token = "rt-" + session.mid(15) + "-secret",
                                        .trading_account = found->second};
    }
    QString session_trading_account(const TradeSessionId& session) const override {
        std::lock_guard lock(_mutex);
        const auto found = open_sessions.find(session);
        return found == open_sessions.end() ? QString() : found->second;
    }

    BrokerGatewayConnectionStatus connection_status(const TradeSessionId& session) const override {
        // socket_connected() takes the mutex itself. Taking it here as well would lock a
        // std::mutex twice on one thread, which is not allowed.
        if (!socket_connected(session))
            return not_connected_gateway_status();
        BrokerGatewayConnectionStatus status;
        status.connected = true;
        status.session = "Live";
        status.warmup.ready = ready;
        return status;
    }
    GatewayProbeResult probe_status(const TradeSessionId& session, Millis) override {
        ++probes;
        return {.ok = socket_connected(session), .status = connection_status(session)};
    }

    // Lets go of the open that hangs and of those to come, until a test sets hold_opens again.
    void release() {
        std::lock_guard lock(_mutex);
        hold_opens = false;
        _changed.notify_all();
    }
    // Takes the lock because tests poll it while a worker may be adding to the list.
    std::size_t open_count() const {
        std::lock_guard lock(_mutex);
        return opens.size();
    }

    // A plain bool that tests set without the lock, so it is set before the connect that is meant
    // to hang, when no worker is in an open.
    bool hold_opens = false;
    // Stays in force until the test clears it, unlike `refusals` and `socket_errors`, which are
    // used up one per call from the front.
    QString open_error;
    std::atomic<int> probes = 0;
    bool resume_ok = true;
    QStringList resumes;
    std::atomic<bool> ready = true;
    std::vector<BrokerGatewayOpenSessionResult> refusals;
    QStringList socket_errors;
    QStringList opens;
    QStringList symbols;
    QStringList closed;
    // Session key to the login it was opened for. Tests also write to it directly to plant a
    // session of another login.
    std::map<QString, QString> open_sessions;
    int max_opening = 0;

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    int _opening = 0;
};

BrokerGatewayOpenSessionResult refused(int status, const QString& code) {
    BrokerGatewayOpenSessionResult result;
    result.status_code = status;
    result.reason_code = code;
    result.error = "refused";
    return result;
}

// A complete record. Tests blank or remove a single field of it, so that a refusal can only come
// from that field.
Json broker_account(std::int64_t id, const QString& login) {
    return Json{{"id", id},
                {"account_number", login},
                {"login", login},
                {"broker_name", "Broker"},
                {"broker_slug", "mvb"},
                {"broker_email", "trader@example.com"},
                {"broker_password", " secret "},
                {"broker_gateway_session_open_url", "https://gateway/open"}};
}

// Wires the real controller, refusals, broker time and monitor errors to the fake road. Tests act
// mostly through `selection`, which calls the controller as its connector, and read the results
// from the selection, the store and the road.
class BrokerSessionTest : public AccountsTest {
protected:
    BrokerSessionTest() : AccountsTest(ReleaseGates{}) {
        cache_demo_accounts({Json{{"account_no", "1001"}}});
        // Account 7 has login 5001 and account 9 has login 5009; the tests use these pairs
        // throughout.
        for (const auto& [id, login] : {std::pair{7, "5001"}, std::pair{9, "5009"}})
            EXPECT_TRUE(succeeded(
                store->linked_accounts().upsert_broker_account_cache(broker_account(id, login))));
        selection.set_connector(&controller);
        errors.set_connector(&controller);
        errors.set_connect_in_flight([this] { return controller.connect_in_flight(); });
        QObject::connect(&selection, &AccountSelection::title_changed,
                         [this](const QString& title) { titles << title; });
        // The broker's clock is known, as the stream would tell it.
        time.set_scope({.broker_selected = true, .monitor_key = "k"});
        // Remembered under the same key as the scope set above. Tests about an unknown clock set
        // another scope, for which nothing has been remembered.
        time.remember(Json{{"broker_utc_offset_sec", 7200}}, "k");
    }

    bool settled() {
        // Says only that no current connect is running. The worker of a superseded connect may
        // still be busy, so tests about late results wait for workers.is_idle() instead.
        return wait_until([&] { return !controller.connect_in_flight(); });
    }

    std::shared_ptr<FakeRoad> road = std::make_shared<FakeRoad>();
    GatewayRefusals refusals{clock};
    BrokerTime time{clock};
    TradeMonitorErrors errors{{.selection = selection,
                               .accounts = store->linked_accounts(),
                               .gateway = *gateway,
                               .refusals = refusals,
                               .clock = clock,
                               .scheduler = scheduler}};
    TradeClient client{demo, TradeTransport(gateway), clock};
    // Declared after the parts it refers to, so that they exist when it is built and it is
    // destroyed before them.
    BrokerSessionController controller{
        {.selection = selection,
         .state = store->state(),
         .refusals = refusals,
         .monitor_errors = errors,
         .broker_time = time,
         .client = client,
         .status = status,
         .workers = workers,
         .scheduler = scheduler,
         .clock = clock,
         .road = road,
         .desktop_token = [] { return QString("desk-token"); },
         .client_instance_id = [] { return QString("c1"); },
         .chart_symbol = [] { return QString("gold"); },
         .broker_symbol =
             [](std::int64_t, const QString& symbol) {
                 // Only the upper-case name is translated, while the chart's symbol is "gold".
                 // Getting "XAUUSD.r" at the road therefore shows that the controller changed the
                 // case before it asked.
                 return symbol == "GOLD" ? QString("XAUUSD.r") : symbol;
             },
         .broker_account =
             [this](std::int64_t id) {
                 if (account_read)
                     return account_read;
                 return store->linked_accounts().get_broker_account_cache(id).value_or(
                     std::nullopt);
             }}};
    QStringList titles;
    // What recovery reads of the cache in place of the store's record, when set.
    std::optional<Json> account_read;
    // Another connection to the store, as the chart cache's or the day files' writers are.
    std::unique_ptr<Database> other = Database::open(store->db_path()).value();
    // The session that the store holds, once what was queued is written.
    QString stored_session() {
        // get_state() already answers with values that are only queued. Waiting for the queue and
        // reading through the other connection shows what has really been written; "(none)" means
        // no row at all, as opposed to the empty text of a forgotten session.
        store->state().wait_for_queued();
        return other
            ->read([](Sql& sql) {
                return sql.row("SELECT value FROM app_state WHERE key = 'mt5_proxy_session'",
                               text_column);
            })
            .value()
            .value_or("(none)");
    }
};

TEST_F(BrokerSessionTest, ABrokerAccountConnectsUnderItsBrokersSymbol) {
    QSignalSpy finished(&controller, &BrokerSessionController::connect_finished);
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // One signal per connect that has an outcome to tell; its first argument is whether the
    // connect succeeded.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_EQ(selection.connection().session, "broker-gateway:s1");
    EXPECT_EQ(selection.connection().account_id, 7);
    EXPECT_EQ(selection.connection().host, BROKER_GATEWAY_HOST);
    EXPECT_EQ(road->symbols, QStringList{"XAUUSD.r"});
    EXPECT_TRUE(titles.contains("5001 -> Opening broker session..."));
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Connected);
    EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(), "broker-gateway:s1");

    // Selected again while its sockets stand: no new request.
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // Still one open after the second selection: the session was reused. The next account gets s2,
    // which shows that this selection did not use up a number.
    EXPECT_EQ(road->open_count(), 1u);
    EXPECT_EQ(selection.connection().session, "broker-gateway:s1");
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");

    // Another account drops this one's session first.
    selection.select_broker(9);
    ASSERT_TRUE(settled());
    EXPECT_EQ(road->closed, QStringList{"broker-gateway:s1"});
    EXPECT_EQ(selection.connection().session, "broker-gateway:s2");
    EXPECT_EQ(road->open_sessions.size(), 1u);
}

// Another account's connect drops the session at once, and the store forgets it without the window
// waiting for another writer.
TEST_F(BrokerSessionTest, ADroppedSessionIsForgottenWithoutWaitingForTheStore) {
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    ASSERT_EQ(stored_session(), "broker-gateway:s1");
    // Keeps the new connect from finishing, so that it cannot store its own session while the test
    // looks at the emptied one.
    road->hold_opens = true;
    {
        // The other connection now holds the database. A drop that wrote on the calling thread
        // would have to wait here, while a queued one returns at once and already reads back as
        // empty.
        std::optional<HeldDatabase> held(std::in_place, *other);
        selection.select_broker(9);
        EXPECT_EQ(selection.connection().session, "");
        EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(), "");
        EXPECT_TRUE(held->release()) << "the drop waited for the store";
    }
    // The queue has been written by now and the new connect still hangs, so the empty value can
    // only come from the drop.
    EXPECT_EQ(stored_session(), "");
    road->release();
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored_session(), "broker-gateway:s2");
}

TEST_F(BrokerSessionTest, AStandingSessionOfAnotherLoginIsClosedNotReused) {
    // The road knows this session under login 9999, while account 7 has login 5001. The connection
    // below carries account id 7 all the same, so the id alone would make the session look
    // reusable.
    road->open_sessions["broker-gateway:other"] = "9999";
    selection.set_connection({.host = BROKER_GATEWAY_HOST,
                              .port = 443,
                              .session = "broker-gateway:other",
                              .account_id = 7});
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(road->closed, QStringList{"broker-gateway:other"});
    // One open, for the right login, and the foreign session closed: the controller compared the
    // login, not just the account's id.
    EXPECT_EQ(road->opens, QStringList{"5001"});
    EXPECT_EQ(selection.connection().session, "broker-gateway:s1");
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
}

// While a broker account's connect runs, no other account's session stands in for it.
TEST_F(BrokerSessionTest, AConnectLetsGoOfEverySessionButItsOwnAtOnce) {
    cache_remote_accounts({Json{{"id", 12}, {"login", "1"}}});
    selection.select_remote(12);
    selection.set_connection(
        {.host = "relay", .port = 8900, .session = "relay-session::token", .account_id = 12});
    // Holding the open freezes the connect halfway, which is the only time at which a leftover
    // session could be mistaken for the new one.
    road->hold_opens = true;
    selection.select_broker(7);
    // The open happens on a worker, so its arrival has to be waited for. settled() would not do
    // here, as this connect cannot end before the release.
    ASSERT_TRUE(wait_until([&] { return road->open_count() == 1; }));
    EXPECT_TRUE(selection.connection().session.isEmpty());
    EXPECT_EQ(selection.connection().account_id, 0);
    road->release();
    ASSERT_TRUE(settled());

    // A standing session of another login under this account's id is closed before the open.
    road->open_sessions["broker-gateway:other"] = "9999";
    selection.set_connection({.host = BROKER_GATEWAY_HOST,
                              .port = 443,
                              .session = "broker-gateway:other",
                              .account_id = 7});
    road->hold_opens = true;
    // The first connect of account 7 left a reconnect record. A good resume would pass by the held
    // open and the connect would not stop where the test wants to look.
    road->resume_ok = false;
    selection.select_broker(7);
    ASSERT_TRUE(wait_until([&] { return road->open_count() == 2; }));
    EXPECT_TRUE(road->closed.contains("broker-gateway:other"));
    EXPECT_TRUE(selection.connection().session.isEmpty());
    road->release();
    ASSERT_TRUE(settled());
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
}

TEST_F(BrokerSessionTest, ALateResultOfAnAccountNoLongerSelectedIsClosed) {
    road->hold_opens = true;
    QSignalSpy finished(&controller, &BrokerSessionController::connect_finished);
    selection.select_broker(7);
    // The connect has begun by the time the selection call returns, so the switch below really
    // interrupts it.
    ASSERT_TRUE(controller.connect_in_flight());
    selection.select_demo("1001");
    // The switch ends the flight at once, although the worker is still hanging in its open.
    EXPECT_FALSE(controller.connect_in_flight());
    const TradeConnectionContext demo_connection = selection.connection();
    road->release();
    // Stopped before its sockets, or closed after them.
    ASSERT_TRUE(wait_until([&] { return workers.is_idle(); }));
    EXPECT_EQ(selection.connection(), demo_connection);
    EXPECT_TRUE(road->open_sessions.empty());
    EXPECT_TRUE(selection.selection().is_demo());
    EXPECT_EQ(finished.count(), 0); // Nobody waits for it any more.
}

TEST_F(BrokerSessionTest, ASecondAccountSupersedesTheFirstConnect) {
    road->hold_opens = true;
    selection.select_broker(7);
    // Selecting the same account again must not start a second connect; otherwise there would be
    // two to supersede.
    selection.select_broker(7); // The same account's connect carries on.
    selection.select_broker(9);
    road->release();
    ASSERT_TRUE(wait_until([&] { return selection.connection().account_id == 9; }));
    ASSERT_TRUE(settled());
    // The second account's open waited until the first had left the road, although the first was
    // no longer wanted.
    EXPECT_EQ(road->max_opening, 1);
    // The first may have been stopped before its open or closed after it.
    EXPECT_EQ(road->open_sessions.size(), 1u);
    EXPECT_EQ(road->open_sessions.begin()->second, "5009");
    EXPECT_EQ(selection.window_title(), "5009 -> Connected");
}

TEST_F(BrokerSessionTest, RefusalsStopTheAccountUntilTestAdd) {
    // Three refusals are queued and each is used up by one connect. After that the road would
    // accept, so an open that fails to happen is the controller's own doing.
    for (int i = 0; i < 3; ++i)
        road->refusals.push_back(refused(401, "INVALID_CREDENTIALS"));
    for (int i = 1; i <= 3; ++i) {
        selection.select_broker(7);
        ASSERT_TRUE(settled());
        EXPECT_EQ(selection.window_title(), "5001 -> Broker account check required");
        // The count goes 1, 2, 3 with the selections, and the third sets the block checked below.
        EXPECT_EQ(refusals.state().count, i);
    }
    EXPECT_TRUE(refusals.state().blocked);
    EXPECT_TRUE(selection.connection().session.isEmpty());
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // The fourth selection did not reach the road. The title differs as well: the account check is
    // now required before any session is asked for.
    EXPECT_EQ(road->open_count(), 3u);
    EXPECT_EQ(selection.window_title(), "5001 -> Broker session requires account check");
    // The account's status written later, as a refused trade writes it, is no Test/Add.
    clock.advance(10s);
    selection.update_remote_account_runtime_status(7, "connected", "not_connected", "x");
    clock.advance(10s);
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(road->open_count(), 3u);
    EXPECT_TRUE(refusals.state().blocked);

    refusals.test_add_passed(7);
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // The fourth open goes through because the queue of refusals is empty, and the success puts
    // the count back to 0, so later refusals start from one again.
    EXPECT_EQ(road->open_count(), 4u);
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
    EXPECT_EQ(refusals.state().count, 0);
}

TEST_F(BrokerSessionTest, MissingOrUnreadableBrokerDataAsksNothing) {
    Json no_email = broker_account(7, "5001");
    // An empty text counts as missing. The upsert replaces the complete record that the fixture
    // stored.
    no_email["broker_email"] = "";
    ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(no_email)));
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(road->open_count(), 0u);
    EXPECT_TRUE(refusals.state().blocked); // Incomplete data stops at once.

    // Lifts the block from the first half; with it still in place the second half would ask
    // nothing for the wrong reason.
    refusals.reset();
    Json locked = broker_account(7, "5001");
    locked.erase("broker_password");
    // A password that is stored but cannot be read differs from one that is missing: the account
    // is not at fault, so no refusal is counted, yet no open is tried either.
    locked[SECRET_UNREADABLE_KEY] = true;
    controller.connect_selected_trade_account_via_proxy(locked, "L");
    ASSERT_TRUE(settled());
    EXPECT_EQ(road->open_count(), 0u);
    EXPECT_EQ(refusals.state().count, 0);
    EXPECT_EQ(selection.window_title(), "L -> Broker account check required");
    // The reason is kept with the account, so it can still be told after the title has changed.
    const auto stored = store->linked_accounts().get_broker_account_cache(7).value().value();
    EXPECT_EQ(first_text(stored, {"last_error"}), BROKER_GATEWAY_PASSWORD_UNREADABLE);
}

TEST_F(BrokerSessionTest, ALostSessionIsOpenedAfreshOnceAndAMismatchNever) {
    // One error for one socket connect: s1 opens and its sockets fail, the list is then empty, and
    // s2 opens and connects. That makes two opens within a single attempt.
    road->socket_errors = {"SESSION_NOT_FOUND"};
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(road->open_count(), 2u);
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");

    road->socket_errors = {"broker gateway security mismatch"};
    selection.select_broker(9);
    ASSERT_TRUE(settled());
    // Two opens from the first half and one here. A mismatch is neither tried again now nor booked
    // for later, as the zero at the end shows.
    EXPECT_EQ(road->open_count(), 3u);
    EXPECT_EQ(selection.window_title(), "5009 -> Broker gateway reconnect required");
    EXPECT_TRUE(selection.connection().session.isEmpty());
    EXPECT_EQ(errors.reconnect_booked_at(), 0);
}

TEST_F(BrokerSessionTest, ASessionWarmingUpIsCheckedUntilReadyOrTheLimit) {
    int starts = 0;
    // Counts the monitor's starts. The live monitor is to begin only once the session can trade or
    // the limit has passed.
    QObject::connect(&selection, &AccountSelection::monitor_start_requested, [&] { ++starts; });
    QSignalSpy finished(&controller, &BrokerSessionController::connect_finished);
    road->ready = false;
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(selection.window_title(), "5001 -> Warming up...");
    // Half of the 6000 ms limit: the checks have had time to run, but nothing may have changed
    // yet.
    scheduler.advance(3000ms);
    EXPECT_EQ(selection.window_title(), "5001 -> Warming up...");
    EXPECT_EQ(starts, 0);
    road->ready = true;
    // Long enough for the next check to come due and find the session ready.
    scheduler.advance(150ms);
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finished.count(), 0); // Only a session ready at once loads the history.

    // The limit is 6000 ms after the connect, however late the checks come.
    road->ready = false;
    selection.select_broker(9);
    ASSERT_TRUE(settled());
    EXPECT_EQ(selection.window_title(), "5009 -> Warming up...");
    // Moves the clock without running any timer, as if the checks came late. The single check that
    // runs in the next 150 ms then finds the limit passed, starts the monitor anyway and leaves
    // the title as it was.
    clock.advance(6000ms);
    scheduler.advance(150ms);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(selection.window_title(), "5009 -> Warming up...");
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

TEST_F(BrokerSessionTest, ARemoteAccountIsCheckedBeforeItsRelayIsAsked) {
    struct Case {
        Json account;
        QString title;
        QString runtime_message;
    };
    // Each record lacks one thing, in this order: the relay's host, the token, the server's name.
    // The title and the stored message must name that very gap.
    const std::vector<Case> cases = {
        {Json{{"id", 12}, {"login", "1"}, {"server_name", "S"}, {"connection_token", "t"}},
         "R -> Remote account is not ready", "Remote account is not ready yet."},
        {Json{{"id", 12}, {"proxy_host", "h"}, {"login", "1"}, {"server_name", "S"}},
         "R -> Remote account access is not ready", "Remote account access is not ready."},
        {Json{{"id", 12}, {"proxy_host", "h"}, {"login", "1"}, {"connection_token", "t"}},
         "R -> Remote account metadata is incomplete", "Remote account metadata is incomplete."},
    };
    cache_remote_accounts({Json{{"id", 12}, {"login", "1"}}});
    selection.select_remote(12);
    for (const Case& c : cases) {
        // Called directly with a made-up record, while the cache holds only a bare account 12.
        // That cached row is where the message has to appear.
        controller.connect_selected_trade_account_via_proxy(c.account, "R");
        EXPECT_EQ(selection.window_title(), c.title);
        // The refusal is complete when the call returns; no worker was started for it.
        EXPECT_FALSE(controller.connect_in_flight());
        const auto stored = store->linked_accounts().get_remote_account_cache(12).value().value();
        EXPECT_EQ(first_text(stored, {"mt5_binding_message"}), c.runtime_message);
    }
    EXPECT_EQ(road->open_count(), 0u);
}

TEST_F(BrokerSessionTest, ARelayThatRefusesTheConnectionIsBookedAgain) {
    cache_remote_accounts({Json{{"id", 12}, {"login", "1"}}});
    selection.select_remote(12);
    // Port 1 of this host takes no connection.
    controller.connect_selected_trade_account_via_proxy(Json{{"id", 12},
                                                             {"proxy_host", "127.0.0.1:1"},
                                                             {"proxy_port", 0},
                                                             {"login", "1"},
                                                             {"server_name", "S"},
                                                             {"connection_token", "relay-token-1"}},
                                                        "R");
    // Set up after the call, and still in time: the outcome comes back from a worker through the
    // event loop, which does not run before settled().
    QSignalSpy finished(&controller, &BrokerSessionController::connect_finished);
    EXPECT_EQ(selection.window_title(), "R -> Connecting...");
    ASSERT_TRUE(settled());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    // The title ends in a code for the kind of failure, which the host's refusal of the connection
    // must lead to.
    EXPECT_TRUE(selection.window_title().endsWith("(REMOTE-CONTAINER-OFFLINE)"))
        << selection.window_title().toStdString();
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);
    EXPECT_TRUE(selection.connection().session.isEmpty());
    // A relay that does not answer may come back, so the next attempt is booked; compare the
    // gateway mismatch, which books nothing.
    EXPECT_GT(errors.reconnect_booked_at(), 0);
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

TEST(RelayTargets, HostsAndPortsFallBackAsTheyMust) {
    struct Case {
        Json account;
        QString host;
        int port;
    };
    // A port within the host text wins over proxy_port when it is valid: "relay:9100" with 9000
    // gives 9100. An out-of-range one is cut off and ignored: "relay:70000" with 9000 gives relay
    // and 9000, and "relay:0" gives the default 8900. Where the part after the colon is no number,
    // the part before it is empty, or there are several colons as in "fe80::1", the whole text
    // stays the host.
    const std::vector<Case> cases = {
        {Json{{"proxy_host", "relay"}, {"proxy_port", 0}}, "relay", 8900},
        {Json{{"proxy_host", " relay "}, {"proxy_port", "9000"}}, "relay", 9000},
        {Json{{"ip_address", "10.0.0.2"}}, "10.0.0.2", 8900},
        {Json{{"proxy_host", "relay:9100"}, {"proxy_port", 9000}}, "relay", 9100},
        {Json{{"proxy_host", "relay:70000"}, {"proxy_port", 9000}}, "relay", 9000},
        {Json{{"proxy_host", "relay:0"}}, "relay", 8900},
        {Json{{"proxy_host", "relay:x"}}, "relay:x", 8900},
        {Json{{"proxy_host", ":9100"}}, ":9100", 8900},
        {Json{{"proxy_host", "fe80::1"}}, "fe80::1", 8900},
        {Json::object(), "", 8900},
    };
    for (const Case& c : cases) {
        const RelayTarget target = relay_target_of(c.account);
        EXPECT_EQ(target.host, c.host) << c.account;
        EXPECT_EQ(target.port, c.port) << c.account;
    }
}

TEST_F(BrokerSessionTest, WithoutTheBrokersClockTheSessionStaysButTradesNothing) {
    // Nothing known of the clock, and the broker cannot be asked.
    time.set_scope(
        {.broker_selected = true,
         .monitor_key = "other",
         .connection = {.host = BROKER_GATEWAY_HOST, .port = 443, .session = "broker-gateway:s1"}});
    // Stands for a broker that does not answer in time. No offset comes back, and none is known
    // for this scope.
    time.set_broker_time_request([](const TradeConnectionContext&) -> TradeEngineResult<Json> {
        return not_sent("broker gateway command timed out");
    });
    int starts = 0;
    QObject::connect(&selection, &AccountSelection::monitor_start_requested, [&] { ++starts; });
    QSignalSpy finished(&controller, &BrokerSessionController::connect_finished);
    QSignalSpy told(&controller, &BrokerSessionController::live_trades_error);
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    EXPECT_EQ(selection.window_title(), "5001 -> Broker time required");
    EXPECT_EQ(selection.connection().session, "broker-gateway:s1");
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    // The two states part here: the gateway's session stands, but without the broker's time it
    // cannot be used to trade, so the monitor is not started either.
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);
    EXPECT_EQ(starts, 0);
    // The live trades window tells why, and the history waits for a session that can trade.
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told[0][0].toString(), "broker gateway command timed out");
    // No signal at all, not even one of failure.
    EXPECT_EQ(finished.count(), 0);

    // One that is only syncing goes on, and the session trades once it is ready. The broker is
    // never asked from this thread.
    std::atomic<bool> asked_here = false;
    // The test's own thread is captured when the request is installed and compared when it is
    // called. The flag is atomic because the request may run on a worker.
    time.set_broker_time_request([&, gui = QThread::currentThread()](
                                     const TradeConnectionContext&) -> TradeEngineResult<Json> {
        asked_here = asked_here || QThread::currentThread() == gui;
        // Another error text than before, and another outcome: this one tells that the time is
        // still to come, so the connect carries on as a good one.
        return not_sent("mv_meta_redis_broker_time_unavailable");
    });
    selection.select_broker(9);
    ASSERT_TRUE(settled());
    EXPECT_EQ(selection.window_title(), "5009 -> Connected");
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(asked_here);
    // Still the one error from the first account; the second told none.
    EXPECT_EQ(told.count(), 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][0].toBool());
}

// The broker's clock comes after the trader left the account: it changes nothing.
TEST_F(BrokerSessionTest, TheBrokersClockOfAnAccountLeftMeanwhileIsNobodys) {
    time.set_scope(
        {.broker_selected = true,
         .connection = {.host = BROKER_GATEWAY_HOST, .port = 443, .session = "broker-gateway:s1"}});
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    bool answer = false;
    // Blocks the worker inside the question until the test lets it answer, which leaves time to
    // change accounts in between. The lambda uses locals of this test, so the test must not end
    // before the worker has.
    time.set_broker_time_request([&](const TradeConnectionContext&) -> TradeEngineResult<Json> {
        std::unique_lock lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return answer; });
        return Json{{"broker_utc_offset_sec", 0}};
    });
    int starts = 0;
    QObject::connect(&selection, &AccountSelection::monitor_start_requested, [&] { ++starts; });
    selection.select_broker(7);
    // Waits until the question has really been asked. Leaving the account earlier would only test
    // a connect that was stopped sooner.
    ASSERT_TRUE(wait_until([&] {
        const std::lock_guard lock(mutex);
        return asked;
    }));
    selection.select_demo("1001");
    const QString title = selection.window_title();
    // Taken after the switch, because selecting the demo account may itself start the monitor;
    // only a start after this point would come from the late answer.
    const int started = starts;
    {
        const std::lock_guard lock(mutex);
        answer = true;
        changed.notify_all();
    }
    ASSERT_TRUE(wait_until([&] { return workers.is_idle(); }));
    // The worker's result may still be queued for this thread when the workers are idle.
    // Delivering it first makes sure that the checks below see any effect it has.
    QCoreApplication::processEvents();
    EXPECT_EQ(selection.window_title(), title);
    EXPECT_EQ(starts, started);
    EXPECT_TRUE(selection.selection().is_demo());
}

// A relay connect of the same remote account overtakes a gateway connect under way: the cancelled
// gateway result that comes after it is nobody's, and leaves the relay's outcome standing.
TEST_F(BrokerSessionTest, AGatewayConnectOvertakenByARelayConnectIsDropped) {
    cache_remote_accounts({Json{{"id", 12}, {"login", "1"}}});
    selection.select_remote(12);
    road->hold_opens = true;
    // This record has a session-open address and goes to the gateway; the second one, with the
    // same id, has a relay's host and port and goes to the relay.
    controller.connect_selected_trade_account_via_proxy(broker_account(12, "5012"), "R");
    ASSERT_TRUE(wait_until([&] { return road->open_count() == 1; }));
    controller.connect_selected_trade_account_via_proxy(Json{{"id", 12},
                                                             {"proxy_host", "127.0.0.1"},
                                                             {"proxy_port", 1},
                                                             {"login", "1"},
                                                             {"server_name", "S"},
                                                             {"connection_token", "t"}},
                                                        "R");
    // A failed relay connect ends its title with a code in brackets, so this waits for the relay's
    // outcome while the gateway's open still hangs.
    ASSERT_TRUE(wait_until([&] { return selection.window_title().endsWith(")"); }));
    const QString relay_title = selection.window_title();
    road->release();
    ASSERT_TRUE(wait_until([&] { return workers.is_idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(selection.window_title(), relay_title);
    // Whether the overtaken connect was stopped before its sockets or closed after them, it leaves
    // no session behind.
    EXPECT_TRUE(road->open_sessions.empty());
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

TEST_F(BrokerSessionTest, ALaterConnectResumesTheSessionOfTheLastOne) {
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // Reads the raw text first to see what lies in the store, then loads it the way the controller
    // does, which gives the token back in plain form.
    const QString stored = store->state().get_state(broker_gateway_reconnect_state_key(7)).value();
    EXPECT_FALSE(stored.contains("rt-s1-secret")); // Only in protected form.
    EXPECT_TRUE(stored.contains("reconnect_token_blob"));
    const Json record = load_broker_gateway_reconnect_state(store->state(), 7);
    EXPECT_EQ(first_text(record, {"reconnect_token"}), "rt-s1-secret");
    EXPECT_EQ(first_text(record, {"trading_account"}), "5001");

    // The session is lost; the next connect resumes it rather than opening a new one.
    road->close_session("broker-gateway:s1");
    // Leaves the account for a moment, so that selecting it again is a new connect and not a
    // repeat of the current selection.
    selection.select_morvane();
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // Address, session id and token all come from the stored record, since the road has no
    // metadata for a session that is gone.
    EXPECT_EQ(road->resumes, QStringList{"https://gateway/reconnect s1 rt-s1-secret"});
    EXPECT_EQ(road->open_count(), 1u);
    EXPECT_EQ(selection.connection().session, "broker-gateway:s1");

    // A refused resume is silent: the same attempt opens afresh.
    road->close_session("broker-gateway:s1");
    road->resume_ok = false;
    selection.select_morvane();
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // The second resume was asked for and refused, and the same connect then opened a new session:
    // two resumes, two opens, and a title without any trace of the refusal.
    EXPECT_EQ(road->resumes.size(), 2);
    EXPECT_EQ(road->open_count(), 2u);
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
}

TEST_F(BrokerSessionTest, ARecordThatCannotServeIsNoRecord) {
    const QString key = broker_gateway_reconnect_state_key(7);
    const auto unprotected_token = SecretProtector(SecretKey::generate()).protect("other-key");
    // In turn: no JSON, JSON that is not an object, another login, no token, and a token protected
    // under a different key, which this store cannot turn back.
    const std::vector<QString> records = {
        "not json",
        "[1, 2]",
        R"({"trading_account": "9999", "reconnect_token": "rt", "session_id": "old"})",
        R"({"trading_account": "5001", "session_id": "old"})",
        QString(R"({"session_id": "old", "reconnect_token_blob": "%1",
                    "reconnect_token_encoding": "%2"})")
            .arg(unprotected_token->value, unprotected_token->encoding),
    };
    for (const QString& text : records) {
        ASSERT_TRUE(succeeded(store->state().set_state(key, text)));
        selection.select_morvane();
        selection.select_broker(7);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(road->resumes.isEmpty()) << text.toStdString();
        // Each good connect leaves a standing session, which the next round would reuse without
        // looking at its record.
        road->close_session(selection.connection().session);
    }
    // Every record led to exactly one new open, so a bad record costs no attempt and stops none.
    EXPECT_EQ(road->open_count(), records.size());
    clear_broker_gateway_reconnect_state(store->state(), 7);
    EXPECT_EQ(load_broker_gateway_reconnect_state(store->state(), 7), Json::object());
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

// Recovery of a lost session, driven as the trades monitor drives it: a beat every 500 ms.
class BrokerRecoveryTest : public BrokerSessionTest {
protected:
    BrokerRecoveryTest() {
        // Collects every set of values sent to the monitors, in order. Tests read the last one for
        // the present state, or clear the list before the step they look at.
        QObject::connect(&controller, &BrokerSessionController::monitor_values_changed,
                         [this](const GatewayMonitorValues& values) { shown.push_back(values); });
    }

    // Connects account 7, then loses its session at the gateway.
    void connect_then_lose() {
        selection.select_broker(7);
        ASSERT_TRUE(settled());
        // Closed on the road and not through the controller, so the selection still holds the
        // session and the title still says Connected. That is how a loss looks before recovery
        // notices it.
        road->close_session(selection.connection().session);
        // The loss itself was recorded as a close. Clearing it lets the tests count only what the
        // controller closes.
        road->closed.clear();
    }

    // One beat: a start when due, and its worker's answer.
    void beat() {
        // Only a change from idle to in flight counts as a start, so a try that spans several
        // beats is entered once. Its time is noted before the clock moves on, which is why the
        // tests can compare exact distances.
        const bool was = controller.recovery_in_flight();
        controller.maybe_start_broker_gateway_reconnect(0, "EURUSD");
        if (!was && controller.recovery_in_flight())
            starts.push_back(clock.now_ms());
        (void)wait_until([&] { return !controller.recovery_in_flight() || road->hold_opens; });
        // Moves the clock as well as the timers. The wait before it has no bearing on the test's
        // time, and it ends early when opens are held, since the try could not finish then.
        scheduler.advance(500ms);
    }

    std::vector<GatewayMonitorValues> shown;
    std::vector<EpochMillis> starts;
};

TEST_F(BrokerRecoveryTest, FiveCountedTriesFiveSecondsApartThenOneEveryMinute) {
    connect_then_lose();
    road->resume_ok = false;
    road->open_error = "broker gateway session open failed: HTTP 502";
    const EpochMillis begin = clock.now_ms();
    // Counted from the first start, tries are due at 0, 5, 10, 15 and 20 s, then at 80 and 140 s.
    // These seven fit into the 200 s, which take 400 beats.
    while (clock.now_ms() < begin + 200000)
        beat();
    ASSERT_GE(starts.size(), 7u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(starts[i] - starts[i - 1], 5000) << i;
    EXPECT_EQ(starts[5] - starts[4], 60000);
    EXPECT_EQ(starts[6] - starts[5], 60000);

    // Only the first appearance of each note is kept, because several beats may send the same one.
    QStringList notes;
    for (const GatewayMonitorValues& values : shown)
        if (values.session_note.startsWith("Try") && !notes.contains(values.session_note))
            notes << values.session_note;
    EXPECT_EQ(notes, QStringList({"Try{1} - Connecting ...", "Try{2} - Connecting ...",
                                  "Try{3} - Connecting ...", "Try{4} - Connecting ...",
                                  "Try{5} - Connecting ..."}));
    // After the fifth: danger, no note, and the silent tries show nothing new.
    EXPECT_TRUE(shown.back().session_danger);
    EXPECT_TRUE(shown.back().session_note.isEmpty());
    EXPECT_EQ(shown.back().session, "Disconnected");
    EXPECT_TRUE(controller.recovery_counters().exhausted);

    // Back: the next try connects, and the counters start again.
    road->open_error.clear();
    // Both conditions are needed: the selection can still name a session whose sockets are gone.
    while (selection.connection().session.isEmpty() ||
           !road->socket_connected(selection.connection().session))
        beat();
    EXPECT_EQ(controller.recovery_counters().attempt, 0);
    EXPECT_FALSE(controller.recovery_counters().exhausted);
    EXPECT_EQ(selection.connection().account_id, 7);
    EXPECT_EQ(selection.connection().host, BROKER_GATEWAY_HOST);
    EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(),
              selection.connection().session);
}

TEST_F(BrokerRecoveryTest, ARecoveredSessionIsStoredWithoutWaitingForTheStore) {
    connect_then_lose();
    // Recovery resumes the same session, so the stored key would be right even if nothing were
    // written. The false value makes the write visible.
    ASSERT_TRUE(succeeded(store->state().set_state("mt5_proxy_session", "lost")));
    const auto recovered = [&] {
        const TradeSessionId session = selection.connection().session;
        return !session.isEmpty() && road->socket_connected(session);
    };
    {
        std::optional<HeldDatabase> held(std::in_place, *other);
        // Five beats are 2.5 s of the test's time, enough for a first try. The bound keeps a
        // recovery that does not come from looping here.
        for (int beats = 0; beats < 5 && !recovered(); ++beats)
            beat();
        ASSERT_TRUE(recovered());
        EXPECT_EQ(store->state().get_state("mt5_proxy_session").value(),
                  selection.connection().session);
        EXPECT_TRUE(held->release()) << "the recovery waited for the store";
    }
    EXPECT_EQ(stored_session(), selection.connection().session);
}

TEST_F(BrokerRecoveryTest, ALiveSessionOnlyResetsTheCounters) {
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    // The token goes up by one with a reset, so it shows that the counters were reset although
    // they were zero before and after.
    const std::uint64_t token = controller.recovery_counters().token;
    controller.maybe_start_broker_gateway_reconnect();
    EXPECT_FALSE(controller.recovery_in_flight());
    EXPECT_EQ(controller.recovery_counters().token, token + 1);
    EXPECT_EQ(road->open_count(), 1u);
}

TEST_F(BrokerRecoveryTest, AHungTryIsAbandonedAndItsLateSessionClosed) {
    connect_then_lose();
    road->resume_ok = false;
    road->hold_opens = true;
    beat(); // Try 1 hangs in its open.
    ASSERT_TRUE(controller.recovery_in_flight());
    // With the 500 ms of the beat before, this makes 5000 ms since the start, at which the try is
    // given up while its worker still hangs in the open.
    scheduler.advance(4500ms);
    EXPECT_FALSE(controller.recovery_in_flight());
    EXPECT_EQ(controller.recovery_counters().attempt, 1);
    // Try 2 starts at once and waits for the lock that try 1 still holds.
    beat();
    EXPECT_EQ(starts.size(), 2u);
    // The abandoned try neither delays the next one nor shortens its distance.
    EXPECT_EQ(starts[1] - starts[0], 5000);
    road->release();
    ASSERT_TRUE(wait_until([&] { return !controller.recovery_in_flight(); }));
    // Closed: the hung try's late session, and the lost one that try 2 replaced.
    ASSERT_TRUE(wait_until([&] { return road->closed.size() == 2; }));
    QCoreApplication::processEvents();
    // Although two tries overlapped, only one was ever in the road's open; the second got there
    // after the first had left.
    EXPECT_EQ(road->max_opening, 1);
    EXPECT_EQ(road->open_sessions.size(), 1u);
    EXPECT_TRUE(road->socket_connected(selection.connection().session));
    // The session that was closed late is not the one now in use. Cleaning up after the hung try
    // must not hit its successor.
    EXPECT_FALSE(road->closed.contains(selection.connection().session));
}

TEST_F(BrokerRecoveryTest, ATryOfAnAccountNoLongerSelectedIsDropped) {
    connect_then_lose();
    road->resume_ok = false;
    road->hold_opens = true;
    beat();
    ASSERT_TRUE(controller.recovery_in_flight());
    selection.select_demo("1001");
    // Kept to compare with after the release, when the dropped try comes back with a session of
    // its own.
    const TradeConnectionContext demo_connection = selection.connection();
    road->release();
    // Its flight ends with it, so that a later loss is recovered again.
    ASSERT_TRUE(wait_until([&] { return !controller.recovery_in_flight(); }));
    EXPECT_EQ(road->closed.size(), 2u); // The old session by the switch, the late one here.
    EXPECT_EQ(selection.connection(), demo_connection);
    EXPECT_TRUE(road->open_sessions.empty());
}

TEST_F(BrokerRecoveryTest, RefusalsStopRecoveryAndIncompleteDataAtOnce) {
    connect_then_lose();
    road->resume_ok = false;
    for (int i = 0; i < 3; ++i)
        road->refusals.push_back(refused(401, "INVALID_CREDENTIALS"));
    // Sixty beats are 30 s, time for six tries at 5 s each. Only three happen, because the third
    // refusal sets the block.
    for (int beats = 0; beats < 60; ++beats)
        beat();
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], 5000);
    EXPECT_TRUE(refusals.state().blocked);
    EXPECT_TRUE(shown.back().session_danger);
    EXPECT_EQ(shown.back().session, "Dead");
    EXPECT_EQ(shown.back().session_note,
              BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE + " Server code: INVALID_CREDENTIALS.");
    const std::size_t opens = road->open_count();

    // Only a Test/Add lifts it.
    controller.test_add_passed(7);
    Json no_email = broker_account(7, "5001");
    no_email["broker_email"] = "";
    ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(no_email)));
    // Clears the waiting time and the count, so that recovery may try again at the next beat.
    controller.reset_broker_gateway_reconnect_state();
    for (int beats = 0; beats < 30; ++beats)
        beat();
    // Not one open more, yet blocked again: missing data is noticed before the gateway is asked
    // and does not need three tries.
    EXPECT_EQ(road->open_count(), opens);
    EXPECT_TRUE(refusals.state().blocked);
    EXPECT_TRUE(
        shown.back().session_note.startsWith(BROKER_GATEWAY_CREDENTIALS_REQUIRED_USER_MESSAGE));
}

TEST_F(BrokerRecoveryTest, AFailedTryBooksTheNextAndTellsTheMonitors) {
    int polls = 0;
    QObject::connect(&controller, &BrokerSessionController::live_poll_requested, [&] { ++polls; });
    const struct {
        int attempt;
        bool silent;
        std::optional<Millis> delay;
        QString note; // Empty with danger; "-" when nothing is shown.
        EpochMillis wait;
    } cases[] = {
        {3, false, {}, "Try{3} - Connecting ...", 5000},
        {5, false, {}, "", 60000},
        {2, false, 0ms, "Try{2} - Connecting ...", 0},
        {0, true, {}, "-", 60000},
    };
    // A counted try waits 5000 ms, the fifth 60000 ms and shows danger without a note. A delay
    // passed in wins, so 0 ms makes try 2 due again at once. A silent try waits 60000 ms and shows
    // nothing.
    for (const auto& c : cases) {
        // Each case starts from cleared counters, so that its waiting time and its exhausted flag
        // are its own.
        controller.reset_broker_gateway_reconnect_state();
        shown.clear();
        polls = 0;
        const EpochMillis now = clock.now_ms();
        controller.broker_gateway_reconnect_failed("lost", c.attempt, c.silent,
                                                   GatewayStripStatus{.session = "Live"}, c.delay);
        EXPECT_EQ(controller.recovery_counters().next_ms - now, c.wait) << c.attempt;
        EXPECT_EQ(controller.recovery_counters().exhausted, c.silent || c.attempt >= 5);
        if (c.note == "-") {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // The status passed in still says "Live"; the failure overrides it in what the
            // monitors are shown.
            EXPECT_EQ(shown[0].session, "Disconnected");
            EXPECT_EQ(shown[0].session_note, c.note);
            EXPECT_EQ(shown[0].session_danger, c.note.isEmpty());
        }
        scheduler.advance(Millis(c.wait));
        // Once the wait is over the failure asks for one poll, which is what brings the next beat.
        // A silent try asks for none.
        EXPECT_EQ(polls, c.note == "-" ? 0 : 1) << c.attempt;
    }
}

TEST_F(BrokerRecoveryTest, AnUnreadablePasswordIsToldAndCountsNoRefusal) {
    connect_then_lose();
    Json locked = broker_account(7, "5001");
    locked.erase("broker_password");
    locked[SECRET_UNREADABLE_KEY] = true;
    // Recovery reads this record in place of the stored one, which keeps the session just
    // connected and its own record as they were.
    account_read = locked;
    const std::size_t opens = road->open_count();
    for (int beats = 0; beats < 30; ++beats)
        beat();
    // Thirty beats without an open: the password is checked before the gateway is asked, as in a
    // first connect.
    EXPECT_EQ(road->open_count(), opens);
    EXPECT_EQ(refusals.state().count, 0);
    EXPECT_FALSE(refusals.state().blocked);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().error_message, BROKER_GATEWAY_PASSWORD_UNREADABLE);
}

// The title stops claiming a lost session while recovery opens another, and claims it again once
// the new one is ready to trade.
TEST_F(BrokerRecoveryTest, TheTitleFollowsTheLostSessionUntilItIsReadyAgain) {
    connect_then_lose();
    // The loss alone changes nothing in the title; only recovery, once it runs, takes the claim
    // back.
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
    road->resume_ok = false;
    road->open_error = "broker gateway session open failed: HTTP 502";
    for (int beats = 0; beats < 30; ++beats)
        beat();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(selection.window_title(), "5001 -> Opening broker session...");

    // Connected again, but not yet ready to trade; ready at a later beat.
    road->open_error.clear();
    // Splits the return into two steps: the sockets stand again, but trading must wait, and the
    // title has to tell the two apart.
    road->ready = false;
    while (!road->socket_connected(selection.connection().session))
        beat();
    EXPECT_EQ(selection.window_title(), "5001 -> Warming up...");
    road->ready = true;
    beat();
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
    // Once for the first connect and once for the return. A third would mean that the title
    // claimed the session while it was still lost or warming up.
    EXPECT_EQ(titles.count("5001 -> Connected"), 2);

    // Lost again and resumed ready at the first try.
    road->close_session(selection.connection().session);
    road->resume_ok = true;
    titles.clear();
    while (!road->socket_connected(selection.connection().session))
        beat();
    // The exact list: a session that is ready at once goes straight to Connected, with no warming
    // up in between.
    EXPECT_EQ(titles, QStringList({"5001 -> Opening broker session...", "5001 -> Connected"}));
}

TEST_F(BrokerRecoveryTest, ATitleThatTellsAFailureIsKeptAndAStopIsTold) {
    connect_then_lose();
    road->resume_ok = false;
    road->open_error = "broker gateway session open failed: HTTP 502";
    selection.set_window_title("5001 -> Broker time required");
    // Twelve beats are 6 s, enough for a try to start, which would replace a title that says
    // Connected but must leave this one.
    for (int beats = 0; beats < 12; ++beats)
        beat();
    EXPECT_EQ(selection.window_title(), "5001 -> Broker time required");

    // Refused three times while recovery opens: it stops, and the title says why.
    selection.set_window_title("5001 -> Connected");
    // The tries above have used up some of the count and booked a next time; the reset gives the
    // second half a fresh start.
    controller.reset_broker_gateway_reconnect_state();
    road->open_error.clear();
    for (int i = 0; i < 3; ++i)
        road->refusals.push_back(refused(401, "INVALID_CREDENTIALS"));
    for (int beats = 0; beats < 60 && !refusals.state().blocked; ++beats)
        beat();
    ASSERT_TRUE(refusals.state().blocked);
    EXPECT_EQ(selection.window_title(), "5001 -> Broker session requires account check");

    // Test/Add lifts the stop, and recovery brings the session back.
    controller.test_add_passed(7);
    // The refusals are used up, so the first try after the check can open. The bound of 30 s only
    // keeps a failure from looping without end.
    for (int beats = 0; beats < 60 && !road->socket_connected(selection.connection().session);
         ++beats)
        beat();
    EXPECT_EQ(selection.window_title(), "5001 -> Connected");
}

// The monitors read the broker's clock where the stream and the broker's answers keep it.
TEST_F(BrokerRecoveryTest, TheMonitorsShowTheClockKeptForTheConnectedAccount) {
    selection.select_broker(7);
    ASSERT_TRUE(settled());
    time.set_scope({.broker_selected = true,
                    .selected_account_key = selection.selection().key,
                    .monitor_key = selection.monitor_account_key(),
                    .connection = selection.connection()});
    // Stored under the key of the account now being monitored, which the scope above names as
    // well. 10800 s are three hours, hence "UTC+03:00", and not the two hours that the fixture
    // remembered under its own key.
    time.remember(Json{{"broker_utc_offset_sec", 10800}}, selection.monitor_account_key());
    controller.set_broker_gateway_monitor_panels(
        controller.broker_gateway_current_status(selection.connection().session));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().broker_offset_text, "UTC+03:00");
    EXPECT_FALSE(shown.back().broker_time_missing);
}

// The stream's side hands on to the fold, under the broker's name of the symbol.
class RecordingFold final : public GatewayStreamFold {
public:
    GatewayStreamReduction drain_and_reduce(const TradeSessionId&, const MonitorAccountKey&,
                                            std::int64_t, const QString& symbol) override {
        // Notes the symbol as it arrives and reports a change, an answer that tells this fold
        // apart from a gateway without one.
        symbols << symbol;
        return {.changed = true};
    }
    void clear_stream_states() override { ++clears; }

    QStringList symbols;
    int clears = 0;
};

TEST_F(BrokerRecoveryTest, TheLiveGatewayHandsTheStreamOnUnderTheBrokersSymbol) {
    BrokerLiveGateway live(controller, time);
    // Without a fold the call answers "nothing changed", so the monitor can run before one is set.
    EXPECT_FALSE(live.drain_and_reduce("broker-gateway:s1", "k", 7, "gold").changed);
    live.clear_stream_states(); // Nothing to clear, and no failure.

    RecordingFold fold;
    live.set_stream_fold(&fold);
    EXPECT_TRUE(live.drain_and_reduce("broker-gateway:s1", "k", 7, "gold").changed);
    EXPECT_EQ(fold.symbols, QStringList{"XAUUSD.r"});
    live.clear_stream_states();
    EXPECT_EQ(fold.clears, 1);

    // A recovery in flight counts as a connect for the monitor.
    connect_then_lose();
    road->resume_ok = false;
    road->hold_opens = true;
    // Returns while the try still hangs in its open, since beat() does not wait when opens are
    // held. The monitor must see that state as a connect under way.
    beat();
    EXPECT_TRUE(live.connect_in_flight());
    road->release();
    // Ends the try before the test does, so that no worker is left inside the fake road.
    ASSERT_TRUE(wait_until([&] { return !live.connect_in_flight(); }));
}

} // namespace
} // namespace morvane
