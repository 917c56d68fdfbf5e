// The live trades poll: one at a time, answers only for the account they were asked for, and the
// book applied in the order that its followers rely on.
#include "accounts_fixture.h"
#include "trading/accounts/live_gateway.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/model/row_readers.h"

#include <QCoreApplication>

namespace morvane {
namespace {

// Rows differ only by ticket, profit and time, so tests can tell them apart by ticket. Stop loss
// and take profit are not set here, and tests further down rely on both reading 0 until a hint
// changes them.
PositionRow position(Ticket ticket, double profit = 0, EpochMillis time = 0) {
    PositionRow row;
    row.ticket = ticket;
    row.symbol = "EURUSD";
    row.volume = 0.1;
    row.price_open = 1.1;
    row.profit = profit;
    row.time_msc = time;
    return row;
}

// Keeps the order of the rows, so a comparison against its result checks the order of the book as
// well as its contents.
std::vector<Ticket> tickets(const std::vector<PositionRow>& rows) {
    std::vector<Ticket> list;
    for (const PositionRow& row : rows)
        list.push_back(row.ticket);
    return list;
}

// Records what the monitor asks of the parts that follow the book.
struct RecordedSteps : LiveApplySteps {
    bool has_trade_lines() const override { return true; }
    // Tickets pile up over successive applies while the duration is overwritten, so a test reads
    // all the holds so far but only the latest duration.
    void remember_visual_open_hold(const MonitorAccountKey&, const std::vector<Ticket>& tickets,
                                   Millis duration) override {
        open_holds.insert(open_holds.end(), tickets.begin(), tickets.end());
        hold_duration = duration;
    }
    void remove_position_lines(Ticket ticket, const MonitorAccountKey&) override {
        removed.push_back(ticket);
    }
    void prune_positions(const std::vector<PositionRow>&, const MonitorAccountKey&) override {
        ++prunes;
    }
    // A set merges repeats, so this record shows which tickets were closed, not how often each was
    // reported.
    void mark_trade_level_histories_closed(const MonitorAccountKey&,
                                           const std::set<Ticket>& tickets) override {
        closed_traces.insert(tickets.begin(), tickets.end());
    }
    // Says yes only when there was no previous account, so the first apply on a fresh book asks
    // for a bootstrap and a second apply for the same account does not.
    bool trade_history_bootstrap_needed(const MonitorAccountKey&, const MonitorAccountKey& previous,
                                        const std::set<Ticket>&, const std::set<Ticket>&,
                                        bool) override {
        return previous.isEmpty();
    }
    void schedule_trade_history_auto_refresh(const QString& reason, Millis delay) override {
        refreshes.push_back({reason, delay});
    }
    // Throws on purpose, so tests that apply rows through these steps also check that one failing
    // follower neither escapes the apply nor undoes the book.
    void process_money_management_positions(const std::vector<PositionRow>&) override {
        throw std::runtime_error("a step that fails is skipped");
    }
    void handle_trade_monitor_error(const QString& error, const MonitorAccountKey&) override {
        errors << error;
    }

    std::vector<Ticket> open_holds;
    Millis hold_duration{0};
    std::vector<Ticket> removed;
    int prunes = 0;
    std::set<Ticket> closed_traces;
    std::vector<std::pair<QString, Millis>> refreshes;
    QStringList errors;
};

class MonitorTest : public AccountsTest {
protected:
    MonitorTest() {
        // Two accounts, so that a test can switch from one to the other while a poll for the first
        // is still waiting.
        cache_demo_accounts({Json{{"account_no", "1001"}}, Json{{"account_no", "1002"}}});
        // The monitor gets the address of the fixture's own recorder, so a test can read or clear
        // the records between two applies.
        monitor.set_apply_steps(&steps);
    }
    // Takes the account key from the selection at the moment of the call. Select the account
    // first, or the snapshot will not carry the key of the account under test.
    LiveTradesSnapshot snapshot(std::vector<PositionRow> rows) {
        return {.account_key = selection.monitor_account_key(),
                .ok = true,
                .positions = std::move(rows)};
    }

    RecordedSteps steps;
};

TEST_F(MonitorTest, ADemoAccountIsPolledOnAWorkerTwiceASecond) {
    quote(1.1);
    const Ticket ticket = buy("1001", 0.1);
    selection.select_demo("1001");
    // Selecting the account starts a poll at once, before the scheduler has moved. The poll then
    // stays in the queue until release lets it be answered.
    ASSERT_EQ(polls.waiting(), 1u);
    polls.release();
    EXPECT_TRUE(polls.fetched_off_gui_thread);
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{ticket});
    EXPECT_EQ(book.snapshot_account_key(), selection.monitor_account_key());

    // Half a second is one polling interval, so exactly one new poll is waiting. It is left
    // unanswered on purpose, to be the late answer for 1001 after the switch below.
    scheduler.advance(500ms);
    EXPECT_EQ(polls.waiting(), 1u);
    // Another account's book never shows: a switch empties it, and the old answer is dropped.
    selection.select_demo("1002");
    EXPECT_TRUE(book.positions().empty());
    // Answers the poll made for 1001 while 1002 is selected. The one still waiting afterwards is
    // the poll for 1002.
    polls.release(0);
    ASSERT_EQ(polls.waiting(), 1u);
    polls.release();
    // Account 1002 has no trades, so its own answer also leaves the book empty. The key on the
    // next line is what ties that empty book to 1002.
    EXPECT_TRUE(book.positions().empty());
    EXPECT_EQ(book.snapshot_account_key(), "trade-account:morvane:demo:1002");
}

// Two requests made while a poll is out start nothing themselves. They merge into one follow-up
// that begins 35 ms after the answer: none at 34 ms, one at 35 ms.
TEST_F(MonitorTest, RequestsDuringAPollGiveOneFollowUpThatWantsAllTheyWanted) {
    selection.select_demo("1001");
    ASSERT_EQ(polls.waiting(), 1u);
    monitor.schedule_live_trades_poll(true, false);
    monitor.schedule_live_trades_poll(false, true);
    EXPECT_EQ(polls.waiting(), 1u);
    polls.release();
    EXPECT_EQ(polls.waiting(), 0u);
    scheduler.advance(34ms);
    EXPECT_EQ(polls.waiting(), 0u);
    scheduler.advance(1ms);
    EXPECT_EQ(polls.waiting(), 1u);
    polls.release();
    // The follow-up used up the merged request. Waiting another 35 ms brings no third poll, so
    // follow-ups do not feed themselves.
    scheduler.advance(35ms);
    EXPECT_EQ(polls.waiting(), 0u);
}

TEST_F(MonitorTest, AnAnswerFetchedBeforeAStopIsDroppedAfterIt) {
    quote(1.1);
    const Ticket ticket = buy("1001", 0.1);
    selection.select_demo("1001");
    monitor.stop_live_trades_monitor(true);
    monitor.start_live_trades_monitor();
    // Stopping does not call back the poll that is already out, so the old one and the new one
    // wait side by side.
    ASSERT_EQ(polls.waiting(), 2u);

    // The same account, started again: the old poll's answer is not the new one's, and leaves
    // the new poll in flight.
    polls.release(0);
    EXPECT_TRUE(book.positions().empty());
    EXPECT_TRUE(monitor.poll_in_flight());
    // The queue has moved up, so index 0 is now the second poll. Both polls were for the same
    // account, so the account key alone could not tell their answers apart.
    polls.release(0);
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{ticket});
    EXPECT_FALSE(monitor.poll_in_flight());

    // Stopping with true leaves the server shown as disconnected, even though the last poll was
    // answered and applied.
    monitor.stop_live_trades_monitor(true);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);
}

TEST_F(MonitorTest, AccountValuesComeOnlyOnceTheDockExistsAndEvery900Ms) {
    quote(1.1);
    selection.select_demo("1001");
    polls.release();
    // The first poll is answered before anyone wants account values, so it brings positions but no
    // values.
    EXPECT_FALSE(book.account_info());
    monitor.set_account_values_wanted();
    scheduler.advance(500ms);
    polls.release();
    ASSERT_TRUE(book.account_info());
    // The values arrive with the poll at 500 ms. At 1000 ms they are 500 ms old and are kept; at
    // 1500 ms they are 1000 ms old, past the 900 ms limit, and are fetched again.
    const EpochMillis first = book.account_info_last_update_ms();
    scheduler.advance(500ms);
    // Each poll has to be answered before time moves on, because a poll still out would keep the
    // next one from starting.
    polls.release();
    EXPECT_EQ(book.account_info_last_update_ms(), first);
    scheduler.advance(500ms);
    polls.release();
    EXPECT_GT(book.account_info_last_update_ms(), first);
}

// Connects the relay account to the stand-in's TCP relay at once, as the connect path would.
struct RelayConnector : AccountConnector {
    // Must be set before a remote account is selected, since calling an empty std::function
    // throws. The fixture below fills it in its constructor.
    std::function<void()> connect;
    void connect_selected_trade_account_via_proxy(const Json&, const QString&) override {
        connect();
    }
    void close_broker_gateway_socket(const TradeSessionId&) override {}
};

// No thread is to be had: the monitor's own runner, on workers that cannot start one.
class ThreadlessMonitorTest : public AccountsTest {
protected:
    static constexpr std::int64_t RELAY_ACCOUNT = 2;

    ThreadlessMonitorTest() : AccountsTest(ReleaseGates{}) {
        EXPECT_TRUE(succeeded(server.start()));
        cache_demo_accounts({Json{{"account_no", "1001"}}});
        cache_remote_accounts({Json{{"id", RELAY_ACCOUNT},
                                    {"proxy_host", "127.0.0.1"},
                                    {"proxy_port", server.relay().tcp_port()},
                                    {"connection_token", server.token().toStdString()}}});
        // Sets the connection first and then starts the monitor, so the first poll already has a
        // host, port and session to go to.
        connector.connect = [this] {
            selection.set_connection({.host = "127.0.0.1",
                                      .port = server.relay().tcp_port(),
                                      .session = standin::Relay::SESSION + "::" + server.token(),
                                      .account_id = RELAY_ACCOUNT});
            threadless_monitor.start_live_trades_monitor();
        };
        selection.set_connector(&connector);
        // Only the monitor under test answers.
        monitor.stop_live_trades_monitor();
        // Null for the signal and the slot cuts every connection from the selection to the
        // fixture's usual monitor. Without this, the next selection could start that monitor again
        // and it would fill the same book.
        QObject::disconnect(&selection, nullptr, &monitor, nullptr);
    }

    standin::StandIn server{{}, &clock};
    RelayConnector connector;
    int thread_asks = 0;
    // Returning false tells the caller that no thread was started. The counter shows that the
    // runner was asked, which is how the tests notice a poll that was tried but never ran.
    Workers threadless{[this](const std::function<void()>&) {
        ++thread_asks;
        return false;
    }};
    // Declared last because members are built in order of declaration and this one is given
    // threadless, which must exist by then. It is also destroyed first.
    LiveTradesMonitor threadless_monitor{
        {.selection = selection,
         .book = book,
         .client = TradeClient(demo, TradeTransport(gateway), clock),
         .symbol_maps = maps,
         .linked_accounts = store->linked_accounts(),
         .workers = threadless,
         .clock = clock,
         .scheduler = scheduler}};
};

TEST_F(ThreadlessMonitorTest, ARelayPollIsSkippedRatherThanRunOnTheGuiThread) {
    selection.select_remote(RELAY_ACCOUNT);
    ASSERT_EQ(selection.proxy_chart_connection().account_id, RELAY_ACCOUNT);
    // Selecting the account has already run the connector, which started the monitor, so at least
    // one thread has been asked for and refused. The count is kept as the base for the next tick.
    const int asked = thread_asks;
    ASSERT_GE(asked, 1);
    // What the book held stays, nothing went to the relay, and no poll waits for an answer.
    PositionRow kept;
    kept.ticket = 77;
    // Puts a row in the book by hand, as no relay poll can succeed here. If a skipped poll were
    // taken for an empty answer, ticket 77 would vanish.
    threadless_monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(), .ok = true, .positions = {kept}});
    scheduler.advance(500ms);
    EXPECT_GT(thread_asks, asked) << "the next tick polls again";
    // Runs whatever is queued for this thread, so that a late answer or a request to the relay
    // would show before the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.relay().requests().empty());
    EXPECT_FALSE(threadless_monitor.poll_in_flight());
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{77});
}

// The workers refuse a thread here too, yet the demo position reaches the book. Refusal therefore
// stops relay polls only, and demo accounts keep working.
TEST_F(ThreadlessMonitorTest, ADemoPollStillRunsHere) {
    quote(1.1);
    const Ticket ticket = buy("1001", 0.1);
    selection.select_demo("1001");
    ASSERT_TRUE(wait_until([&] { return !threadless_monitor.poll_in_flight(); }));
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{ticket});
}

// The pending orders that the trade lines and order entry's records are handed.
struct PendingFollowers : LiveApplySteps {
    bool has_trade_lines() const override { return true; }
    // Kept apart from the sync below because the two are not always called together: the gateway
    // test further down expects a sync with no reconcile.
    void reconcile_trade_visuals(const MonitorAccountKey&, const std::vector<PositionRow>&,
                                 const std::vector<PendingOrderRow>& orders) override {
        reconciled.push_back(tickets_of(orders));
    }
    void sync_pending_order_lines(const MonitorAccountKey&, const std::vector<PositionRow>&,
                                  const std::vector<PendingOrderRow>& orders) override {
        synced.push_back(tickets_of(orders));
    }
    static std::vector<Ticket> tickets_of(const std::vector<PendingOrderRow>& orders) {
        std::vector<Ticket> list;
        for (const PendingOrderRow& row : orders)
            list.push_back(row.ticket);
        return list;
    }

    // One entry for each call, so a call with no orders is recorded as an empty list and can be
    // told from no call at all.
    std::vector<std::vector<Ticket>> reconciled;
    std::vector<std::vector<Ticket>> synced;
};

// A relay account, connected; its polls wait until the test answers them.
class RelayMonitorTest : public AccountsTest {
protected:
    RelayMonitorTest() : AccountsTest(ReleaseGates{}) {
        cache_remote_accounts({Json{{"id", 2}, {"proxy_host", "127.0.0.1"}, {"proxy_port", 1}}});
        selection.select_remote(2);
        selection.set_connection(
            {.host = "127.0.0.1", .port = 1, .session = "relay:abc", .account_id = 2});
        // The followers are attached last, so nothing that happens while the account is being
        // selected and connected lands in their records.
        monitor.set_apply_steps(&followers);
    }
    PendingFollowers followers;
};

TEST_F(RelayMonitorTest, OnlyOrdersOfAPendingKindAreListed) {
    // Merges the given type fields into a common row and sends it through the real row reader, so
    // the test covers how the kind is read as well as how it is filtered.
    const auto order = [](Ticket ticket, const Json& type) {
        Json row{{"ticket", ticket},
                 {"symbol", "EURUSD"},
                 {"volume_current", 0.1},
                 {"price_open", 1.09}};
        row.update(type);
        return pending_order_row_from(row);
    };
    LiveTradesSnapshot polled{
        .account_key = selection.monitor_account_key(), .ok = true, .orders_ok = true};
    polled.pending_orders = {
        order(42, {{"type", 2}}),
        order(43, {{"type", 0}, {"comment", "Morvane-classic"}}), // A market order on its way.
        order(44, {{"type_name", "sell"}}),
        order(45, {{"type", 1}, {"type_name", "sell_stop"}}), // The kind's name wins.
        order(46, {{"type", "?"}}),
    };
    monitor.apply_live_trades_snapshot(polled);
    std::vector<Ticket> listed;
    for (const PendingOrderRow& row : book.pending_orders())
        listed.push_back(row.ticket);
    // Five orders go in and two come out. 43 and 44 are market kinds and 46 has no readable kind,
    // while 45 stays although its number alone would have dropped it.
    EXPECT_EQ(listed, (std::vector<Ticket>{42, 45}));
    // The summary counts the filtered list, so it says 2 and not 5.
    EXPECT_TRUE(build_live_trades_summary_line(book, "UTC").contains("Pending 2"));
    // Nor do the lines and records see the market order, which would take away the line and
    // record of the order it may have filled.
    EXPECT_EQ(followers.reconciled, (std::vector<std::vector<Ticket>>{{42, 45}}));
    // Each follower is called once for the one apply, with the same filtered list as the book.
    EXPECT_EQ(followers.synced, (std::vector<std::vector<Ticket>>{{42, 45}}));
}

TEST(LivePollDue, FollowsTheKindOfPollAndTheAgeOfWhatIsKnown) {
    const LivePollRequest demo{.connection = {.session = "demo:1"}, .fast_positions_only = true};
    const LivePollRequest relay{.connection = {.session = "abc"}};
    const LivePollRequest forced{.connection = {.session = "abc"}, .force = true};
    const LivePollRequest fast{
        .connection = {.session = "abc"}, .force = true, .fast_positions_only = true};
    // A demo session asks for its orders after only 1 ms and even with fast_positions_only set,
    // but that same flag still holds back the account values on the next line, however old they
    // are.
    EXPECT_TRUE(live_pending_orders_due(demo, 10'000, 10'001));
    EXPECT_FALSE(live_account_info_due(demo, true, 0, 10'000));
    // For a relay the orders are due at an age of 2500 ms: 12,499 - 10,000 = 2,499 is too early,
    // and 12,500 is the first moment that counts.
    EXPECT_FALSE(live_pending_orders_due(relay, 10'000, 12'499));
    EXPECT_TRUE(live_pending_orders_due(relay, 10'000, 12'500));
    // Force skips the age limit, so 1 ms is enough. On the next line fast_positions_only beats
    // force, and orders 10,000 ms old are still not asked for.
    EXPECT_TRUE(live_pending_orders_due(forced, 10'000, 10'001));
    EXPECT_FALSE(live_pending_orders_due(fast, 0, 10'000));
    // Values nobody wants are not due at any age. Once wanted, they are due at exactly 900 ms.
    EXPECT_FALSE(live_account_info_due(relay, false, 0, 10'000));
    EXPECT_TRUE(live_account_info_due(relay, true, 10'000, 10'900));
}

TEST_F(MonitorTest, TheApplyHoldsNewTicketsAndFollowsClosedOnes) {
    selection.select_demo("1001");
    monitor.apply_live_trades_snapshot(snapshot({position(1), position(2)}));
    // The book was empty, so both tickets count as new and both are held.
    EXPECT_EQ(steps.open_holds, (std::vector<Ticket>{1, 2}));
    EXPECT_EQ(steps.hold_duration, 12000ms);
    ASSERT_EQ(steps.refreshes.size(), 1u);
    EXPECT_EQ(steps.refreshes[0], std::pair(QString("bootstrap"), 250ms));
    EXPECT_EQ(steps.prunes, 1);

    monitor.apply_live_trades_snapshot(snapshot({position(2)}));
    // Ticket 1 was in the last book and is not in this one, which is what marks it as closed. Its
    // line, its trace and a history refresh all follow from that one difference.
    EXPECT_EQ(steps.removed, std::vector<Ticket>{1});
    EXPECT_EQ(steps.closed_traces, std::set<Ticket>{1});
    ASSERT_EQ(steps.refreshes.size(), 2u);
    EXPECT_EQ(steps.refreshes[1], std::pair(QString("position.closed"), 800ms));
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{2});

    // A failed poll keeps the rows and says why.
    monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(), .error = "relay down"});
    // The failed answer carries no positions. Reading that as an empty account would report ticket
    // 2 as closed, so the error is recorded and the rows are left alone.
    EXPECT_EQ(book.last_error(), "relay down");
    EXPECT_EQ(steps.errors, QStringList{"relay down"});
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{2});
}

TEST_F(MonitorTest, HintsPatchTheBookUntilTheNextSnapshot) {
    selection.select_demo("1001");
    monitor.apply_live_trades_snapshot(snapshot({position(1), position(2)}));

    // Zero is a valid volume and the row stays listed with it, while the negative volume on the
    // next line is ignored and ticket 2 keeps 0.1.
    monitor.apply_local_position_volume_hint(1, 0);
    monitor.apply_local_position_volume_hint(2, -1);
    // A level given as nullopt is left as it was, so only the stop loss changes and the take
    // profit stays 0.
    monitor.apply_local_position_level_hint(2, 1.05, std::nullopt);
    EXPECT_EQ(book.positions()[0].volume, 0);
    EXPECT_EQ(book.positions()[1].volume, 0.1);
    EXPECT_EQ(book.positions()[1].sl, 1.05);
    EXPECT_EQ(book.positions()[1].tp, 0);

    PositionRow opened;
    opened.ticket = 3;
    opened.symbol = " eurusd ";
    opened.price_current = 1.2345;
    // An opened position is tidied on its way into the book: the symbol is trimmed and put in
    // capitals, a missing open price is taken from the current price, and a missing magic is
    // filled in.
    monitor.apply_local_position_open_hint(opened);
    ASSERT_EQ(book.positions().size(), 3u);
    EXPECT_EQ(book.positions()[2].symbol, "EURUSD");
    EXPECT_EQ(book.positions()[2].price_open, 1.2345);
    EXPECT_EQ(book.positions()[2].magic, 2026);

    // Drops the bootstrap refresh left by the first snapshot, so the counts below belong to the
    // close hints alone.
    steps.removed.clear();
    steps.refreshes.clear();
    // Ticket 9 is not in the book, so closing it removes no line and asks for no refresh.
    monitor.apply_local_position_closed_hint(9);
    EXPECT_TRUE(steps.removed.empty());
    EXPECT_TRUE(steps.refreshes.empty());
    monitor.apply_local_position_closed_hint(1);
    EXPECT_EQ(steps.removed, std::vector<Ticket>{1});
    EXPECT_EQ(tickets(book.positions()), (std::vector<Ticket>{2, 3}));
    // The next poll no longer sees the position go, so the closed trade is fetched from here.
    ASSERT_EQ(steps.refreshes.size(), 1u);
    EXPECT_EQ(steps.refreshes[0], std::pair(QString("position.closed"), 800ms));

    // The answer of a command sent before the trader switched accounts.
    const MonitorAccountKey other = "trade-account:" + make_morvane_demo_key("1002");
    // Every kind of hint is tried with the other account's key. None may take effect: ticket 4 is
    // not added, ticket 3 is not closed, and ticket 2 keeps its volume and stop loss.
    monitor.apply_local_position_open_hint(opened, other);
    monitor.apply_local_position_open_hint({.ticket = 4, .symbol = "EURUSD"}, other);
    monitor.apply_local_position_volume_hint(2, 0.01, other);
    monitor.apply_local_position_level_hint(2, 1.2, 1.3, other);
    monitor.apply_local_position_closed_hint(3, other);
    EXPECT_EQ(tickets(book.positions()), (std::vector<Ticket>{2, 3}));
    EXPECT_EQ(book.positions()[0].volume, 0.1);
    EXPECT_EQ(book.positions()[0].sl, 1.05);
    // The same close of ticket 3 works once it carries the selected account's key, so it was the
    // key and not the ticket that held it back.
    monitor.apply_local_position_closed_hint(3, selection.monitor_account_key());
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{2});

    // With no account there is no book to patch.
    selection.select_morvane();
    monitor.apply_local_position_open_hint({.ticket = 5, .symbol = "EURUSD"});
    EXPECT_TRUE(book.positions().empty());
}

// A follower whose command is answered at once, patching the book while it still walks the rows.
struct HintingSteps : RecordedSteps {
    // Each row is changed and then closed in the book while the loop is still on it. This works
    // only if the rows passed in are separate from the book's own list, since erasing from a
    // vector being walked would invalidate the loop.
    void process_money_management_positions(const std::vector<PositionRow>& rows) override {
        for (const PositionRow& row : rows) {
            monitor->apply_local_position_level_hint(row.ticket, 1.05, 1.2);
            monitor->apply_local_position_closed_hint(row.ticket);
            walked.push_back(row.ticket);
        }
        // Read after the hints, so it shows whether they reached the rows being walked. The -1
        // marks an empty list, which 0 could not do.
        sl_seen = rows.empty() ? -1 : rows.front().sl;
    }
    // Has to be set before the first apply with rows, because the loop above uses it without a
    // check.
    LiveTradesMonitor* monitor = nullptr;
    std::vector<Ticket> walked;
    double sl_seen = -1;
};

TEST_F(MonitorTest, AFollowerWalksTheAppliedRowsWhileItsCommandsPatchTheBook) {
    HintingSteps hinting;
    hinting.monitor = &monitor;
    monitor.set_apply_steps(&hinting);
    selection.select_demo("1001");
    monitor.apply_live_trades_snapshot(snapshot({position(1), position(2), position(3)}));
    EXPECT_EQ(hinting.walked, (std::vector<Ticket>{1, 2, 3}));
    // The hints set 1.05 in the book, but the walked rows still show 0. The book ends up empty, so
    // the apply does not put its rows back once the followers have run.
    EXPECT_EQ(hinting.sl_seen, 0);
    EXPECT_TRUE(book.positions().empty());
}

// A gateway session whose state the test sets.
struct FakeGateway : LiveGateway {
    bool connect_in_flight() const override { return busy; }
    GatewayStripStatus current_status(const TradeSessionId&) override { return status; }
    // Hands the status back unchanged, so what is recorded as shown starts from exactly what the
    // test has set.
    GatewayStripStatus recovery_status(const GatewayStripStatus& s) override { return s; }
    void show_status(const GatewayStripStatus& s) override { shown.push_back(s); }
    void clear_status() override {}
    void maybe_start_reconnect(std::int64_t, const QString&) override { ++reconnects; }
    void reset_reconnect_state() override {}
    Result<Json> ensure_required_broker_time_context(const MonitorAccountKey&) override {
        return broker_time;
    }
    bool broker_time_error_is_transient(const QString&) const override { return transient; }
    // Returns the same reduction on every call and does not use it up. A test that wants the next
    // poll to see something else must replace it first.
    GatewayStreamReduction drain_and_reduce(const TradeSessionId&, const MonitorAccountKey&,
                                            std::int64_t, const QString&) override {
        ++drains;
        return reduction;
    }
    void apply_fast_trade_visuals(const TradeSessionId&, const MonitorAccountKey&,
                                  const std::vector<PositionRow>&,
                                  const std::vector<PendingOrderRow>&, bool) override {}
    void clear_stream_states() override {}

    bool busy = false;
    // Starts as a success, so a test that does not care about broker time gets past that check.
    Result<Json> broker_time = Json::object();
    bool transient = false;
    GatewayStripStatus status;
    GatewayStreamReduction reduction;
    std::vector<GatewayStripStatus> shown;
    int reconnects = 0;
    int drains = 0;
};

class GatewayMonitorTest : public AccountsTest {
protected:
    GatewayMonitorTest() : AccountsTest(ReleaseGates{}) {
        EXPECT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
            Json{{"id", 7}, {"account_number", "5001"}, {"broker_name", "Broker"}})));
        // The gateway is in place before the account is selected, so the monitor never has a
        // broker account without one.
        monitor.set_gateway(&gateway_state);
        selection.select_broker(7);
        selection.set_connection(
            {.host = "broker-gateway", .port = 443, .session = "broker-gateway:s1"});
    }
    FakeGateway gateway_state;
};

TEST_F(GatewayMonitorTest, AWarmingUpSessionShowsConnectedAndAppliesNothing) {
    gateway_state.status = {.connected = true, .session = "Warming Up"};
    monitor.schedule_live_trades_poll(true);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    // A session that is connected but still warming up counts as connected, yet its stream is not
    // read. No ordinary poll is queued in its place either.
    EXPECT_EQ(gateway_state.drains, 0);
    EXPECT_EQ(polls.waiting(), 0u);

    gateway_state.status = {.connected = false, .session = "Disconnected"};
    monitor.schedule_live_trades_poll(true);
    EXPECT_EQ(gateway_state.reconnects, 1);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);
}

TEST_F(GatewayMonitorTest, ADownSessionStartsOneReconnectAndEventsShowItAliveAgain) {
    gateway_state.status = {.connected = false, .session = "Dead"};
    gateway_state.busy = true;
    monitor.schedule_live_trades_poll(true);
    // While a connect is under way the status is still shown but no reconnect is asked for. Once
    // busy is cleared, the same dead status asks for exactly one.
    EXPECT_EQ(gateway_state.reconnects, 0) << "one is under way";
    ASSERT_FALSE(gateway_state.shown.empty());
    EXPECT_EQ(gateway_state.shown.back().session, "Dead");
    gateway_state.busy = false;
    monitor.schedule_live_trades_poll(true);
    EXPECT_EQ(gateway_state.reconnects, 1);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);

    // Back, with events that move nothing shown: the stream is alive all the same.
    gateway_state.status = {.connected = true, .session = "Live"};
    monitor.schedule_live_trades_poll(true);
    // A connected status alone does not lift the earlier disconnect. It takes drained events,
    // three of them below, even though the reduction does not report a change.
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Disconnected);
    gateway_state.reduction.events_drained = 3;
    monitor.schedule_live_trades_poll(true);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Connected);
}

TEST_F(GatewayMonitorTest, OnlyAPassingBrokerTimeErrorLetsThePollGoOn) {
    gateway_state.status = {.connected = true, .session = "Live"};
    gateway_state.reduction = {.changed = true, .positions = {position(1, 5)}};
    gateway_state.broker_time = fail("");
    monitor.schedule_live_trades_poll(true);
    // A lasting broker time error ends the poll before the stream is drained, so the waiting
    // position is not applied. The server stays connected while the MetaTrader status goes down.
    EXPECT_EQ(gateway_state.drains, 0);
    EXPECT_EQ(book.last_error(),
              "Broker time context is required before this broker session can trade.");
    EXPECT_TRUE(gateway_state.shown.back().session_danger);
    EXPECT_EQ(selection.proxy_server_status(), ServerStatus::Connected);
    EXPECT_EQ(selection.meta_trader_status(), ServerStatus::Disconnected);

    gateway_state.transient = true;
    monitor.schedule_live_trades_poll(true);
    // The same failure, now marked as passing, no longer blocks. The stream is drained, position 1
    // is applied and the earlier error is cleared, with only a note left in the strip.
    EXPECT_EQ(gateway_state.drains, 1);
    EXPECT_EQ(gateway_state.shown.back().session_note, "Syncing broker time");
    EXPECT_FALSE(gateway_state.shown.back().session_danger);
    EXPECT_EQ(tickets(book.positions()), std::vector<Ticket>{1});
    EXPECT_EQ(book.last_error(), "");
}

TEST_F(GatewayMonitorTest, RecordsOfOrdersTheStreamNoLongerListsAreStillSynced) {
    PendingFollowers followers;
    monitor.set_apply_steps(&followers);
    gateway_state.status = {.connected = true, .session = "Live"};
    PendingOrderRow order;
    order.ticket = 42;
    order.symbol = "EURUSD";
    order.price = 1.09;
    // The stream drew the lines itself; the records still follow its list of orders.
    gateway_state.reduction = {.changed = true, .orders = {order}, .orders_ok = true};
    monitor.schedule_live_trades_poll(true);
    gateway_state.reduction = {.changed = true, .orders = {}, .orders_ok = true};
    monitor.schedule_live_trades_poll(true);
    EXPECT_TRUE(followers.reconciled.empty());
    // The second update lists no orders but vouches for that list, so the sync is called with an
    // empty one. That call is how the followers learn that 42 is gone.
    EXPECT_EQ(followers.synced, (std::vector<std::vector<Ticket>>{{42}, {}}));
    // An update without the orders says nothing of them.
    gateway_state.reduction = {.changed = true, .orders_ok = false};
    monitor.schedule_live_trades_poll(true);
    // The count stays at two, so there was no third call. An empty list passed on here would have
    // looked like every order being gone.
    EXPECT_EQ(followers.synced.size(), 2u);
}

TEST_F(GatewayMonitorTest, QuotesMoveOnlyTheProfitsOfTheRowsShown) {
    gateway_state.status = {.connected = true, .session = "Live"};
    gateway_state.reduction = {.changed = true, .positions = {position(1, 5), position(2, 6)}};
    monitor.schedule_live_trades_poll(true);
    EXPECT_EQ(polls.waiting(), 0u);
    ASSERT_EQ(tickets(book.positions()), (std::vector<Ticket>{1, 2}));

    const MonitorAccountKey key = selection.monitor_account_key();
    // Ticket 2 is in the book and goes from 6 to 9. Ticket 8 is not, and a quote update does not
    // add it, so the book keeps two rows.
    EXPECT_TRUE(monitor.apply_broker_gateway_quote_pl_update(key, {position(2, 9), position(8, 1)},
                                                             std::nullopt));
    EXPECT_EQ(book.positions()[1].profit, 9);
    EXPECT_EQ(book.positions().size(), 2u);
    // An update for another account is refused and returns false, so ticket 2 keeps its 9 instead
    // of taking the 1.
    EXPECT_FALSE(monitor.apply_broker_gateway_quote_pl_update("trade-account:other",
                                                              {position(2, 1)}, std::nullopt));
    EXPECT_EQ(book.positions()[1].profit, 9);
}

} // namespace
} // namespace morvane
