// Which account the window trades with, how the choice is kept, and what it answers.
#include "accounts_fixture.h"
#include "support/held_database.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/account_trading.h"

#include <QSignalSpy>
#include <optional>

namespace morvane {
namespace {

// Value-initialised, so every gate is open. The fixture's default gates refuse remote and broker
// picks, and the tests that need such picks start from this constant instead.
constexpr ReleaseGates OPEN_GATES{};

// Two cached demo accounts under the fixture's default gates. Only 1001 has a display name, and it
// is the name that the window title shows.
class SelectionTest : public AccountsTest {
protected:
    SelectionTest() {
        cache_demo_accounts({Json{{"account_no", "1001"}, {"display_name", "Alpha"}},
                             Json{{"account_no", "1002"}}});
    }
};

TEST_F(SelectionTest, ADemoAccountConnectsAtOnceAndIsKept) {
    // A spy counts only what is emitted after it is made, so it has to stand before the pick.
    QSignalSpy starts(&selection, &AccountSelection::monitor_start_requested);
    // The blanks around the number are deliberate. The session and the stored key below hold plain
    // "1001", so the number must be trimmed before it is looked up and kept.
    selection.select_demo(" 1001 ");

    // No event loop runs between the pick and these checks, so the demo connection must be
    // complete when `select_demo` returns.
    EXPECT_EQ(selection.window_title(), "Alpha -> Connected");
    EXPECT_EQ(selection.connection(),
              (TradeConnectionContext{.host = "demo-local", .port = 1, .session = "demo:1001"}));
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Connected);
    EXPECT_TRUE(selection.is_proxy_connected());
    EXPECT_EQ(stored_selection(), "morvane:demo:1001");
    EXPECT_EQ(starts.count(), 1);

    // Another pick drops the connection first.
    QSignalSpy stops(&selection, &AccountSelection::monitor_stop_requested);
    selection.select_morvane();
    EXPECT_EQ(selection.window_title(), "Morvane");
    EXPECT_EQ(selection.connection(), TradeConnectionContext{});
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);
    ASSERT_EQ(stops.count(), 1);
    // The stop carries true here as it does when a broker account is left, in the last test of
    // this file.
    EXPECT_TRUE(stops.at(0).at(0).toBool());
}

// A pick while another connection writes the store: the window does not wait for it, the choice
// is answered at once, and the store holds it once the other writer is done.
TEST_F(SelectionTest, APickDoesNotWaitForAnotherWriterOfTheStore) {
    // A second connection to the same database file plays the other writer.
    const auto other = Database::open(store->db_path()).value();
    // An optional, so that the hold can be ended in the middle of the test. The queued write
    // cannot reach the file before that.
    std::optional<HeldDatabase> held(std::in_place, *other);
    selection.select_demo("1002");
    // The table cannot have the new key yet, so this answer has to come from the write that is
    // still queued.
    EXPECT_EQ(stored_selection(), "morvane:demo:1002");
    EXPECT_TRUE(held->release()) << "the pick waited for the store";
    held.reset();

    // The order matters: first the hold ends, then the queue drains, and only then is the file
    // read. The read goes through the other connection, so a value known only to the store's own
    // queue would not satisfy it.
    store->state().wait_for_queued();
    EXPECT_EQ(other->read([](Sql& sql) {
        return sql.row("SELECT value FROM app_state WHERE key = ?", text_column,
                       SELECTED_TRADE_ACCOUNT_STATE_KEY);
    }),
              "morvane:demo:1002");
}

TEST_F(SelectionTest, WhatNamesNoCachedAccountSelectsTheDataOnlySource) {
    // The cases are a well-formed key of an account that is not cached, text in no known form, an
    // empty key, and a demo key without its number.
    for (const QString& key :
         {QString("morvane:demo:9999"), QString("garbage"), QString(), QString("morvane:demo:")}) {
        // Picking 1001 anew gives each case a real account to leave. Otherwise the later cases
        // would start on the data-only source and pass without any change.
        selection.select_demo("1001");
        selection.select_by_key(key);
        EXPECT_TRUE(selection.selection().is_morvane_data_only()) << key.toStdString();
        EXPECT_EQ(selection.window_title(), "Morvane");
        EXPECT_EQ(stored_selection(), MORVANE_DATA_ONLY_KEY);
    }
    // This fallback is silent, unlike the refusal by the release switch in the next test.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(SelectionTest, TheReleaseSwitchTurnsRemoteAndBrokerPicksIntoDataOnlyWithOneNotice) {
    selection.select_demo("1001");
    selection.select_by_key(make_broker_account_key(7));
    EXPECT_TRUE(selection.selection().is_morvane_data_only());
    // Comparing the whole list checks the count as well as the text: a second notice would fail
    // it.
    EXPECT_EQ(notices, QStringList{"Remote Account and Broker Account are temporarily disabled "
                                   "in this update."});

    // The placeholder leads to the manager, whose broker section is refused without a fallback.
    notices.clear();
    // A demo account is picked again so that keeping the selection can be told from falling back
    // to data-only.
    selection.select_demo("1002");
    QSignalSpy managers(&selection, &AccountSelection::manager_requested);
    selection.select_by_key(make_tarnix_placeholder_key());
    EXPECT_EQ(selection.selection().key, "morvane:demo:1002");
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(managers.count(), 0);
}

TEST_F(SelectionTest, TheManagerPreselectsOnlyAnAccountOfItsSection) {
    selection.select_demo("1001");
    // The second argument of the signal is the key of the account to preselect. A section name
    // that is not known is expected to preselect the demo account just as "demo" does.
    QSignalSpy managers(&selection, &AccountSelection::manager_requested);
    selection.open_trade_accounts_manager("demo");
    selection.open_trade_accounts_manager("elsewhere");
    ASSERT_EQ(managers.count(), 2);
    EXPECT_EQ(managers.at(0).at(1).toString(), "morvane:demo:1001");
    EXPECT_EQ(managers.at(1).at(1).toString(), "morvane:demo:1001");
}

TEST_F(SelectionTest, ALegacyKeyIsRewrittenAndAtStartTheSwitchRefusesIt) {
    store_selection("12345");
    // This getter also writes. A bare "12345" is taken as a remote account's id, and the full key
    // replaces it in the store.
    EXPECT_EQ(selection.get_selected_trade_account_state(), "morvane:remote:12345");
    EXPECT_EQ(stored_selection(), "morvane:remote:12345");

    // The rewritten key names a remote account, which the default gates refuse, so the start
    // stores the data-only key in its place.
    selection.start();
    EXPECT_TRUE(selection.selection().is_morvane_data_only());
    EXPECT_EQ(stored_selection(), MORVANE_DATA_ONLY_KEY);
}

TEST_F(SelectionTest, AFailedReadDoesNotOverwriteTheChoice) {
    store_selection("morvane:demo:1001");
    // A failed ASSERT returns only from the function it stands in, which must return void. Here
    // that is the lambda, so the test body would go on.
    const auto run = [&](const char* script) {
        ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) { sql.run_script(script); })));
    };
    // Reads fail; writes still reach the table.
    run("ALTER TABLE app_state RENAME TO kept;"
        "CREATE VIEW app_state AS SELECT key, json_extract('{', '$') AS value FROM kept;"
        "CREATE TRIGGER kept_write INSTEAD OF INSERT ON app_state BEGIN "
        "INSERT OR REPLACE INTO kept VALUES (NEW.key, NEW.value); END;");
    // `json_extract` raises an error on the malformed '{', so each read of a value fails and the
    // getter answers with the data-only key. If it also stored that answer, the trigger would
    // carry it into `kept` and the last check would see it.
    EXPECT_EQ(selection.get_selected_trade_account_state(), MORVANE_DATA_ONLY_KEY);
    // The view has to go first, because the table takes back the name that the view is using.
    run("DROP VIEW app_state; ALTER TABLE kept RENAME TO app_state");
    EXPECT_EQ(stored_selection(), "morvane:demo:1001");
}

TEST_F(SelectionTest, ADemoAccountTradesTheDemoCatalogInAnyCase) {
    selection.select_demo("1001");
    EXPECT_TRUE(selection.can_trade_symbol("eurusd"));
    EXPECT_FALSE(selection.can_trade_symbol(""));
    EXPECT_FALSE(selection.can_trade_symbol("NOSUCH"));
    // The message shows the symbol in capitals although it was asked for in small letters.
    EXPECT_EQ(selection.symbol_unavailable_message("nosuch"),
              "NOSUCH is not tradable on the selected Morvane Demo account.");
}

TEST(RemoteConnectErrors, AreClassedByTheFirstGroupThatMatches) {
    // The first row would fit the authorization group too. It must come out as a binding problem,
    // so that group has to be tried earlier.
    const struct {
        const char* error;
        const char* code;
    } cases[] = {
        {"401 unauthorized: terminal not connected", "MT5-BINDING-NOT-READY"},
        {"IPC timeout", "MT5-BINDING-NOT-READY"},
        {"invalid token", "REMOTE-AUTH-NOT-READY"},
        {"connect: timed out", "REMOTE-CONTAINER-OFFLINE"},
        {"something else", "REMOTE-CHECK-FAILED"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify_remote_connect_error(c.error).support_code, c.code) << c.error;
    // Outer blanks go, letters become small, and a run of hyphens or blanks becomes one
    // underscore: "MT5--Not" gives "mt5_not".
    EXPECT_EQ(normalize_remote_runtime_status("  MT5--Not Logged In "), "mt5_not_logged_in");
    // The container's state is accepted under either field name. An offline container is reported
    // as such, and the MT5 state decides once the container is online.
    EXPECT_EQ(remote_account_runtime_visual_state(Json{{"remote_container_status", "Offline"}}),
              "container_disconnected");
    EXPECT_EQ(remote_account_runtime_visual_state(
                  Json{{"container_status", "online"}, {"mt5_status", "Not Logged In"}}),
              "mt5_not_connected");
}

// The same fixture with remote and broker picks allowed. It caches no accounts itself, so each
// test caches those it needs.
class OpenGatesTest : public AccountsTest {
protected:
    OpenGatesTest() : AccountsTest(OPEN_GATES) {}
};

TEST_F(OpenGatesTest, ARemoteAccountHoldingTheDemoSessionIsRefusedItsTrades) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    std::vector<Json> remote;
    // The names are padded, "Remote 01" to "Remote 12", so that sorting by name or by id puts
    // account 12 last. Unpadded, "Remote 12" would sort before "Remote 2", and `stored.back()`
    // could be another account.
    for (int id = 1; id <= 12; ++id) {
        remote.push_back(
            Json{{"id", id},
                 {"display_name", QString("Remote %1").arg(id, 2, 10, QChar('0')).toStdString()},
                 {"login", "5000"},
                 {"server_name", "Srv"}});
    }
    cache_remote_accounts(remote);
    selection.select_demo("1001");
    // Picking the remote account leaves the demo session in the connection, which is the state
    // this test is about.
    selection.select_remote(12);
    ASSERT_TRUE(selection.selection().is_remote());
    // The demo session is still there, and must not serve the remote account.
    EXPECT_EQ(selection.connection().session, "demo:1001");
    EXPECT_EQ(selection.proxy_chart_connection(), TradeConnectionContext{});
    EXPECT_FALSE(selection.is_proxy_connected());

    // Nor is it polled: the monitor sees no connection.
    const std::size_t waiting = polls.waiting();
    monitor.schedule_live_trades_poll(true);
    EXPECT_EQ(polls.waiting(), waiting);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);

    // The refusal is what finally drops the demo session. It reports the proxy as connected and
    // MetaTrader as not, and writes both into the account's cached record.
    EXPECT_TRUE(selection.reject_remote_trade_without_mt5());
    EXPECT_EQ(selection.connection(), TradeConnectionContext{});
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.back().startsWith("Remote account is not connected to MetaTrader."));

    // The status lands in the twelfth account, and the other eleven are kept.
    const auto stored = store->linked_accounts().list_remote_accounts_cache(200).value();
    ASSERT_EQ(stored.size(), 12u);
    EXPECT_EQ(first_text(stored.back(), {"mt5_binding_status"}), "not_connected");
    EXPECT_EQ(first_text(stored.back(), {"remote_container_status"}), "connected");
}

TEST_F(OpenGatesTest, ATradeRefusedOnAWorkerIsActedOnInTheGuiThread) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    cache_remote_accounts({Json{{"id", 3}, {"display_name", "Remote"}}});
    selection.select_demo("1001");
    selection.select_remote(3);
    // The snapshot and the refusal callback are taken here, before the worker starts, so the
    // worker does not read the live selection.
    const AccountTrading trading(TradeClient(demo, TradeTransport(gateway), clock),
                                 make_account_snapshot(selection.selection(),
                                                       selection.connection(), maps,
                                                       store->linked_accounts()),
                                 selection.session_refusal());
    // It starts as a failure with a text of its own, so an answer that was never filled in cannot
    // pass the message check.
    Result<OrderResult> answer = fail("not sent");
    std::thread worker([&] {
        answer = trading.order_create({.symbol = "EURUSD", .kind = OrderKind::Buy, .volume = 0.1});
    });
    // Joining makes `answer` safe to read here, but runs no event loop. The refusal therefore
    // stays queued, and the session is still the demo one until `wait_until` runs the loop.
    worker.join();
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().message.startsWith("Remote account is not connected"));
    EXPECT_EQ(selection.connection().session, "demo:1001") << "not yet: on the GUI thread";
    EXPECT_TRUE(wait_until([&] { return selection.connection().session.isEmpty(); }));
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);
    // The order must not have slipped through the leftover session into the demo account.
    EXPECT_TRUE(demo->positions(make_demo_session("1001")).value().empty());
}

TEST_F(OpenGatesTest, AStatusForAnUnreadableRemoteListIsWrittenNowhere) {
    // The remote and the broker account share id 7, so a status written under the wrong family
    // would change the broker record compared at the end.
    cache_remote_accounts({Json{{"id", 7}, {"display_name", "Remote"}}});
    ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
        Json{{"id", 7}, {"account_number", "5001"}, {"broker_name", "Broker"}})));
    const Json broker = store->linked_accounts().list_broker_accounts_cache().value().at(0);
    // Remote records can no longer be read; broker records still can, and be written.
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script(
            "ALTER TABLE linked_accounts_cache RENAME TO kept;"
            "CREATE VIEW linked_accounts_cache AS SELECT family, id, CASE WHEN family = 'remote' "
            "THEN json_extract('{', '$') ELSE record_json END AS record_json, secret FROM kept;"
            "CREATE TRIGGER kept_write INSTEAD OF INSERT ON linked_accounts_cache BEGIN "
            "INSERT OR REPLACE INTO kept VALUES (NEW.family, NEW.id, NEW.record_json, NEW.secret);"
            " END;");
    })));
    // Proves that the view really breaks remote reads. Without that, the checks below would not be
    // testing the failure.
    ASSERT_FALSE(store->linked_accounts().list_remote_accounts_cache(200));
    QSignalSpy changed(&selection, &AccountSelection::accounts_changed);

    selection.update_remote_account_runtime_status(7, "connected", "not_connected", "No login");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store->linked_accounts().list_broker_accounts_cache().value().at(0), broker);
}

// Records what is asked of the connection of remote and broker accounts.
struct RecordingConnector : AccountConnector {
    // Only the label is noted and no connection is made, so the test has to set the session
    // itself.
    void connect_selected_trade_account_via_proxy(const Json&, const QString& label) override {
        connects << label;
    }
    void close_broker_gateway_socket(const TradeSessionId& session) override { closed << session; }
    QStringList connects;
    QStringList closed;
};

TEST_F(OpenGatesTest, LeavingABrokerAccountClosesItsSessionAndReconnectsNothing) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
        Json{{"id", 7}, {"account_number", "5001"}, {"broker_name", "Broker"}})));
    RecordingConnector connector;
    selection.set_connector(&connector);
    selection.select_broker(7);
    EXPECT_EQ(connector.connects.size(), 1);
    // Plays the part of the connection that the recorder did not make, so that there is a broker
    // session to close.
    selection.set_connection(
        {.host = "broker-gateway", .port = 443, .session = "broker-gateway:s1"});

    QSignalSpy stops(&selection, &AccountSelection::monitor_stop_requested);
    selection.select_demo("1001");
    // Its book and lines go with it.
    ASSERT_EQ(stops.count(), 1);
    EXPECT_TRUE(stops.at(0).at(0).toBool());
    EXPECT_EQ(connector.closed, QStringList{"broker-gateway:s1"});
    // Still the one request from the broker pick: moving to the demo account asked the connector
    // for nothing.
    EXPECT_EQ(connector.connects.size(), 1);
    EXPECT_EQ(selection.connection().session, "demo:1001");
    EXPECT_TRUE(selection.is_proxy_connected());
}

} // namespace
} // namespace morvane
