#include "trading/history/trade_history.h"

#include "data/storage/sql.h"
#include "standin/standin.h"
#include "support/held_database.h"
#include "support/json_literal.h"
#include "trading/accounts/accounts_fixture.h"
#include "trading/accounts/symbol_scope.h"

#include <QDateTime>
#include <optional>
#include <thread>

namespace morvane {
namespace {

constexpr ReleaseGates OPEN_GATES{};

class TradeHistoryTest : public AccountsTest {
protected:
    // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor. The accounts cached here are the ones the tests select by number or id.
    TradeHistoryTest() : AccountsTest(OPEN_GATES) {
        EXPECT_TRUE(succeeded(server.start()));
        cache_demo_accounts({Json{{"account_no", "1001"}}, Json{{"account_no", "1002"}}});
        cache_remote_accounts({Json{{"id", 4}, {"login", "5000"}, {"server_name", "Srv"}}});
        QObject::connect(&history, &TradeHistory::rows_changed, [this] { ++rows_changes; });
    }

    // The default scopes differ: this reads those of demo account 1001, while set_pref writes the
    // global ones. A key that was never stored reads as "(none)".
    QString pref(const char* name, const QString& scope = "morvane:demo:1001") {
        return store->state()
            .get_state(QString("trade_history_pref:%1:%2").arg(scope, name), "(none)")
            .value();
    }
    void set_pref(const char* name, const QString& value, const QString& scope = "global") {
        ASSERT_TRUE(succeeded(
            store->state().set_state(QString("trade_history_pref:%1:%2").arg(scope, name), value)));
    }
    // Remote 4 is the account cached by the constructor, and the port is known because the server
    // was started there.
    void connect_relay() {
        selection.select_remote(4);
        selection.set_connection({"127.0.0.1", server.relay().tcp_port(), SESSION});
        ASSERT_TRUE(history.is_connected());
    }
    // The next answer of the relay: these deals.
    void serve_deals(const Json& deals) {
        const Json reply{{"ok", true}, {"data", {{"items", deals}}}};
        server.relay().script({json_bytes(reply) + "\n"});
    }
    // A position opened a minute ago and closed 30 s later by a deal of the opposite type, so it
    // falls in the range loaded by default. Position 5 gets the deal tickets 50 and 51.
    Json deal_pair(Ticket position, double profit) {
        const EpochSeconds now = clock.now();
        return Json::array({{{"ticket", position * 10},
                             {"position_id", position},
                             {"symbol", "EURUSD"},
                             {"type", 0},
                             {"entry", 0},
                             {"volume", 1},
                             {"price", 1.1},
                             {"time", now - 60}},
                            {{"ticket", position * 10 + 1},
                             {"position_id", position},
                             {"symbol", "EURUSD"},
                             {"type", 1},
                             {"entry", 1},
                             {"volume", 1},
                             {"price", 1.2},
                             {"time", now - 30},
                             {"profit", profit}}});
    }
    // False if the fetch is still running when the wait gives up, which is why callers assert on
    // it before they index the rows.
    bool settled() {
        return wait_until([&] { return !history.in_flight(); });
    }

    static inline const QString TOKEN = "relay-token";
    static inline const TradeSessionId SESSION = standin::Relay::SESSION + "::" + TOKEN;
    // The server, the traces and the history are declared in this order because each later one may
    // need the earlier ones to exist.
    standin::StandIn server{{.token = TOKEN}, &clock};
    LevelTraces traces{store->state(), clock, [](EpochMillis t) { return QString::number(t); }};
    TradeHistory history{{.selection = selection,
                          .state = store->state(),
                          .demo = demo,
                          .client = TradeClient(demo, TradeTransport(gateway), clock),
                          .symbol_maps = maps,
                          .traces = traces,
                          .workers = workers,
                          .clock = clock,
                          .scheduler = scheduler}};
    int rows_changes = 0;
};

TEST_F(TradeHistoryTest, EveryStartShowsTodayAndTomorrowOfTheSelectedAccount) {
    selection.select_demo("1001");
    // A stored width of 0 candles is no usable width; the startup below must raise it to 1.
    set_pref("rr_candles", "0", "morvane:demo:1001");
    history.apply_startup_pref();
    const QDate today = QDateTime::fromSecsSinceEpoch(clock.now()).date();
    EXPECT_EQ(pref("preset"), "custom");
    EXPECT_EQ(pref("from"), today.toString("yyyy-MM-dd"));
    // The end of a range is not part of it, so today and tomorrow end at the midnight two days
    // from today.
    EXPECT_EQ(pref("to"), today.addDays(2).toString("yyyy-MM-dd"));
    EXPECT_EQ(pref("rr_candles"), "1");

    const auto [from, to] = history.current_range();
    EXPECT_EQ(to - from, 2 * 86'400);
    // The data-only source keeps its own.
    selection.select_morvane();
    history.apply_startup_pref();
    EXPECT_EQ(pref("preset", "global"), "custom");
}

TEST_F(TradeHistoryTest, AStoreThatCannotBeReadKeepsItsOverlayWidth) {
    set_pref("rr_candles", "7");
    ASSERT_TRUE(succeeded(store->database().write(
        [](Sql& sql) { sql.run_script("ALTER TABLE app_state RENAME TO away"); })));
    // All three calls run while the stored width cannot be read. None may put a default in its
    // place, in memory or later in the store.
    history.apply_startup_pref();
    history.apply_saved_pref(false);
    history.set_preset("7d", false, true);
    ASSERT_TRUE(succeeded(store->database().write(
        [](Sql& sql) { sql.run_script("ALTER TABLE away RENAME TO app_state"); })));
    // This save works again and writes the whole set of preferences that matter here: the preset
    // becomes "today", and the width must still be 7.
    history.set_preset("today", false, true);
    EXPECT_EQ(pref("rr_candles", "global"), "7");
    EXPECT_EQ(pref("preset", "global"), "today");
}

TEST_F(TradeHistoryTest, StoredAndTypedRangesFallBackToWhatCanBeRead) {
    const QDate today = QDateTime::fromSecsSinceEpoch(clock.now()).date();
    // Ranges run from local midnight to local midnight, the last day excluded.
    const auto days = [&](QDate from, QDate to) {
        return std::pair<EpochSeconds, EpochSeconds>{
            QDateTime(from, QTime(0, 0)).toSecsSinceEpoch(),
            QDateTime(to, QTime(0, 0)).toSecsSinceEpoch()};
    };
    struct Case {
        const char* preset;
        const char* from;
        const char* to;
        std::pair<EpochSeconds, EpochSeconds> wanted;
    };
    // An unknown preset, a date that does not exist and a To equal to From all give today. "7d"
    // counts today as one of its seven days, hence six days back. For "prev_month" on 15 March the
    // range is 1 February to 1 March.
    for (const auto& [preset, from, to, wanted] : std::initializer_list<Case>{
             {"x", "", "", days(today, today.addDays(1))},
             {"custom", "2024-13-45", "2024-01-02", days(today, today.addDays(1))},
             {"custom", "2024-01-05", "2024-01-05", days(today, today.addDays(1))},
             {"custom", "2024-01-05", "2024-01-09", days({2024, 1, 5}, {2024, 1, 9})},
             {"7d", "", "", days(today.addDays(-6), today.addDays(1))},
             {"prev_month", "", "",
              days(QDate(today.year(), today.month(), 1).addMonths(-1),
                   QDate(today.year(), today.month(), 1))},
         }) {
        set_pref("preset", preset);
        set_pref("from", from);
        set_pref("to", to);
        EXPECT_EQ(history.current_range(), wanted) << preset << ' ' << from << ' ' << to;
    }
    // In the window a To that is not after From loads one day.
    history.apply_saved_pref(false);
    // 3 January lies before 5 January, so the range becomes the single day of the 5th.
    history.on_dates_edited({2024, 1, 5}, {2024, 1, 3});
    EXPECT_EQ(history.current_range(), days({2024, 1, 5}, {2024, 1, 6}));
    EXPECT_EQ(history.selected_preset(), "custom");
}

// The demo engine may be held by an order that waits for another writer of the database: the
// refresh does not wait for it, and its answer comes once the order is through. An answer for the
// account that was left never shows under the next.
TEST_F(TradeHistoryTest, ADemoAccountsClosedTradesLoadOffTheGuiThread) {
    // With no account selected a refresh gives no rows and is not an error.
    history.refresh();
    EXPECT_TRUE(history.rows().empty());
    EXPECT_EQ(history.last_error(), "");

    quote(1.1);
    const Ticket ticket = buy("1001", 0.1);
    quote(1.2);
    ASSERT_TRUE(demo->position_close(make_demo_session("1001"), {.ticket = ticket}));
    selection.select_demo("1001");
    // Held by a connection of its own, which the controller's reads of the store do not wait for.
    const auto other = Database::open(store->db_path()).value();
    // Optional, so that the hold can be ended before the thread is joined: the order waits for the
    // database, and joining it first would never return.
    std::optional<HeldDatabase> held(std::in_place, *other);
    std::thread order([&] {
        (void)demo->order_create(make_demo_session("1001"), {"EURUSD", OrderKind::Buy, 0.1});
    });
    // Until the order has taken the engine; were it later, the refresh would not wait anyway.
    std::this_thread::sleep_for(100ms);
    history.refresh();
    EXPECT_TRUE(history.in_flight());
    EXPECT_TRUE(held->release()) << "the refresh waited for the order";
    held.reset();
    order.join();
    ASSERT_TRUE(settled());
    ASSERT_EQ(history.rows().size(), 1u);
    EXPECT_EQ(history.rows()[0].trade.position, ticket);
    // The trade was opened without a stop, so its cell counts no moves.
    EXPECT_EQ(history.rows()[0].levels.sl.text, "(0)");
    EXPECT_GT(history.last_update_ms(), 0);

    // Another account's rows are gone at once, and nothing comes back for the old one.
    history.refresh("manual");
    // The old account's fetch must really be under way here, or the switch below would test
    // nothing.
    ASSERT_TRUE(history.in_flight());
    history.reset();
    selection.select_demo("1002");
    EXPECT_TRUE(history.rows().empty());
    history.refresh();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(history.rows().empty());
    scheduler.advance(1ms); // the refresh that waited behind the old one
    ASSERT_TRUE(settled());
    EXPECT_TRUE(history.rows().empty());
    EXPECT_EQ(history.last_error(), "");
}

TEST_F(TradeHistoryTest, OneRelayFetchRunsAtATimeWithOneWaitingBehindIt) {
    connect_relay();
    serve_deals(deal_pair(5, 10));
    history.refresh();
    EXPECT_TRUE(history.in_flight());
    history.refresh("bootstrap"); // the same request: dropped
    ASSERT_TRUE(settled());
    ASSERT_EQ(history.rows().size(), 1u);
    // A request waiting behind the first would start now. None does, so the relay has seen one
    // request.
    scheduler.run_due();
    EXPECT_FALSE(history.in_flight());
    EXPECT_EQ(server.relay().requests().size(), 1u);
    EXPECT_TRUE(
        has_fields(server.relay().requests().back(), "{'cmd':'history.get','mode':'deals'}"));

    // Within 12 s an automatic repeat fetches nothing; a manual one does, and one more waits.
    history.refresh("bootstrap");
    EXPECT_FALSE(history.in_flight());
    serve_deals(deal_pair(6, -3));
    // The first manual refresh fetches at once, the second waits behind it although it asks for
    // the same thing.
    history.refresh("manual");
    history.refresh("manual");
    serve_deals(Json::array());
    ASSERT_TRUE(settled());
    EXPECT_EQ(history.rows()[0].trade.position, 6);
    // The waiting refresh starts from the scheduler, not as soon as the first one ends. Its empty
    // answer replaces the row of position 6, and the relay has then seen three requests.
    scheduler.run_due();
    EXPECT_TRUE(history.in_flight());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(history.rows().empty());
    EXPECT_EQ(server.relay().requests().size(), 3u);
}

TEST_F(TradeHistoryTest, WithoutAThreadARelayFetchIsDroppedNotRunHere) {
    connect_relay();
    serve_deals(deal_pair(5, 10));
    history.refresh();
    ASSERT_TRUE(settled());
    ASSERT_EQ(history.rows().size(), 1u);

    // A thread starter that returns false stands for a system that has no thread to give.
    Workers no_threads([](const std::function<void()>&) { return false; });
    TradeHistory starved{{.selection = selection,
                          .state = store->state(),
                          .demo = demo,
                          .client = TradeClient(demo, TradeTransport(gateway), clock),
                          .symbol_maps = maps,
                          .traces = traces,
                          .workers = no_threads,
                          .clock = clock,
                          .scheduler = scheduler}};
    serve_deals(deal_pair(6, 3));
    starved.refresh("manual");
    EXPECT_FALSE(starved.in_flight());
    EXPECT_TRUE(starved.rows().empty());
    EXPECT_EQ(server.relay().requests().size(), 1u); // Nothing was sent from this thread.

    // A demo account's history is the process's own and still loads, on this thread.
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    starved.refresh("manual");
    EXPECT_TRUE(wait_until([&] { return !starved.in_flight(); }));
    EXPECT_TRUE(starved.last_error().isEmpty());
}

TEST_F(TradeHistoryTest, ARelaysRowsComeBackUnderTheSystemsSymbols) {
    connect_relay();
    // The mapping belongs to the scope of the selected account, so it is set after connect_relay()
    // has made the selection.
    ASSERT_TRUE(succeeded(maps.set_account_broker_symbol_mapping(
        selected_mapping_scope(selection.selection()), "EURUSD", "EURUSD.m")));
    Json deals = deal_pair(5, 10);
    // Lower case on purpose: the broker's name is found as "EURUSD.m" whatever its case.
    for (Json& deal : deals)
        deal["symbol"] = "eurusd.m";
    serve_deals(deals);
    history.refresh();
    ASSERT_TRUE(settled());
    ASSERT_EQ(history.rows().size(), 1u);
    EXPECT_EQ(history.rows()[0].trade.symbol, "EURUSD");
}

TEST_F(TradeHistoryTest, AStaleOrFailedAnswerLeavesNoRowsOfItsOwn) {
    connect_relay();
    serve_deals(deal_pair(5, 10));
    history.refresh();
    // The reset comes while the fetch is running, so its answer belongs to nothing and must be
    // dropped when it arrives.
    history.reset();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(history.rows().empty());

    server.relay().script({"not json\n"});
    history.refresh("manual");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(history.rows().empty());
    EXPECT_FALSE(history.last_error().isEmpty());

    // A session without a host and port is not enough to fetch with; the refresh reports it at
    // once.
    selection.set_connection({"", 0, SESSION});
    history.refresh();
    EXPECT_EQ(history.last_error(), TradeHistory::NOT_READY);
}

TEST_F(TradeHistoryTest, OnlyTheNewestAutomaticRefreshRuns) {
    connect_relay();
    history.schedule_auto_refresh("position.closed", 800ms);
    // Replaces the refresh planned for 800 ms. After the first second passes below, that time is
    // over as well, and still only one request was sent.
    history.schedule_auto_refresh("", 250ms);
    serve_deals(Json::array());
    scheduler.advance(250ms);
    EXPECT_TRUE(history.in_flight());
    ASSERT_TRUE(settled());
    scheduler.advance(1s);
    EXPECT_EQ(server.relay().requests().size(), 1u);
}

TEST_F(TradeHistoryTest, ANewAccountOrADemoBookChangeAsksForABootstrap) {
    // A bootstrap is due when the account differs from the last one seen, or, with the flag set,
    // when the set of tickets has changed. Going from {1, 2} to {1} counts only with the flag; a
    // ticket of -4 is ignored, so {1, -4} equals {1}. A blank account never asks for one.
    EXPECT_TRUE(history.bootstrap_needed("a", "", {}, {}, false));
    EXPECT_FALSE(history.bootstrap_needed("a", "a", {1}, {1, 2}, false));
    EXPECT_TRUE(history.bootstrap_needed("a", "a", {1}, {1, 2}, true));
    EXPECT_FALSE(history.bootstrap_needed("a", "a", {1, -4}, {1}, true));
    EXPECT_TRUE(history.bootstrap_needed("b", "a", {}, {}, false));
    EXPECT_FALSE(history.bootstrap_needed(" ", "", {}, {}, false));
}

} // namespace
} // namespace morvane
