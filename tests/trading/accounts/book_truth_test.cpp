// A trader's session in random order: switching accounts, trading on them, polls held back and
// answered in any order, hints and stops. Whatever happens, once the answers are in the book and
// the table show the selected account's positions and no other's.
#include "accounts_fixture.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/trade_texts.h"
#include "trading/accounts/ui/accounts_dock_view.h"
#include "trading/accounts/ui/live_trades_view.h"

#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>
#include <random>

namespace morvane {
namespace {

constexpr std::int64_t RELAY_ACCOUNT = 2;

// Connects the relay account to the stand-in's TCP relay at once, as the connect path would.
struct RelayConnector : AccountConnector {
    // Must be set before a remote account can be selected, since calling an empty std::function
    // throws. The fixture fills it in before it hands the connector to the selection.
    std::function<void()> connect;
    void connect_selected_trade_account_via_proxy(const Json&, const QString&) override {
        connect();
    }
    void close_broker_gateway_socket(const TradeSessionId&) override {}
};

// Polls go through the runner installed in the constructor, which parks them in `held` until a
// step or settle() lets one go. The order of answers is thus the test's choice, and a late answer
// can meet an account selected after the poll was sent. run_of_waiting mirrors `held` index for
// index, so whoever releases a poll must take out the same entry.
class BookTruthTest : public AccountsTest {
protected:
    BookTruthTest() : AccountsTest(ReleaseGates{}) {
        EXPECT_TRUE(succeeded(server.start()));
        cache_demo_accounts({Json{{"account_no", "1001"}, {"display_name", "Alpha"}},
                             Json{{"account_no", "1002"}}});
        cache_remote_accounts({Json{{"id", RELAY_ACCOUNT},
                                    {"display_name", "TCP relay"},
                                    {"proxy_host", "127.0.0.1"},
                                    {"proxy_port", server.relay().tcp_port()},
                                    {"connection_token", server.token().toStdString()}}});
        // The accounts are cached before this refresh, and the connector is in place before
        // restart() below makes the first selection.
        dock.refresh_trade_accounts_dock();
        connector.connect = [this] {
            // The connection is set before the monitor starts, so that a poll of the new run finds
            // the relay's host, port and session.
            selection.set_connection({.host = "127.0.0.1",
                                      .port = server.relay().tcp_port(),
                                      .session = standin::Relay::SESSION + "::" + server.token(),
                                      .account_id = RELAY_ACCOUNT});
            monitor.start_live_trades_monitor();
        };
        selection.set_connector(&connector);
        monitor.set_poll_runner([this](LiveTradesMonitor::Fetch fetch, bool may_block,
                                       std::function<void(LiveTradesSnapshot)> done) {
            // One poll of a run at a time; a stop starts a new run.
            EXPECT_EQ(std::ranges::count(run_of_waiting, run), 0) << "a second poll in flight";
            // Appended before the poll is handed to `held`, which keeps both lists in the same
            // order. The number is the run that sent the poll: a poll of run 3 may still wait
            // while run 4 sends its first, but two entries of run 4 fail the check above.
            run_of_waiting.push_back(run);
            ++polls_started;
            return held.runner()(std::move(fetch), may_block,
                                 [this, done = std::move(done)](LiveTradesSnapshot snapshot) {
                                     // Failures are noted on the way through and the snapshot is
                                     // handed on unchanged, so relay_fault() can tell that its bad
                                     // reply really reached the monitor and was not answered by
                                     // something else.
                                     if (!snapshot.ok)
                                         failed_polls << snapshot.error;
                                     done(std::move(snapshot));
                                 });
        });
        // The selection stops the monitor by this signal when it changes accounts. Without the
        // count going up here, the old account's waiting poll and the new account's first one
        // would look like two polls of one run.
        QObject::connect(&selection, &AccountSelection::monitor_stop_requested, [this] { ++run; });
        view.show();
        restart();
    }

    // As at the program's start: the stored choice read, then taken up again as the accounts menu
    // does once the docks exist (the placeholder there means the data-only source).
    void restart() {
        selection.start();
        const TradeAccountKey key = selection.get_selected_trade_account_state();
        if (parse_selected_trade_account_state(key).is_tarnix())
            selection.select_tarnix_placeholder();
        else
            selection.select_by_key(key);
    }

    // Answers what waits in random order, and the follow-ups that come of it.
    void settle() {
        // Trades are made straight on the account, past the monitor, so the answers already
        // waiting may be older than the last trade. One more forced poll makes sure that an answer
        // taken after it reaches the book.
        if (monitor.is_running())
            monitor.schedule_live_trades_poll(true);
        // An answer can bring a follow-up that the scheduler starts a little later, so each round
        // empties what waits and then moves the time on by 35 ms. A chain still going after 20
        // rounds ends in the assertion below and not in an endless loop.
        for (int round = 0; round < 20 && held.waiting() > 0; ++round) {
            while (held.waiting() > 0) {
                const std::size_t index = random() % held.waiting();
                // Taken out before the release: the release runs the monitor's callback, which may
                // start the next poll of the same run, and the runner would then count the old
                // entry as a second poll in flight.
                run_of_waiting.erase(run_of_waiting.begin() + static_cast<std::ptrdiff_t>(index));
                held.release(index);
            }
            scheduler.advance(35ms);
        }
        ASSERT_EQ(held.waiting(), 0u);
    }

    // Ticket and volume of each open position, as the account itself lists them.
    std::map<Ticket, double> true_positions() {
        // Asks the demo engine or the relay's desk directly, without the monitor or the book, so
        // that an error in either cannot hide itself. For a selection that is neither demo nor
        // remote the map stays empty, and check() then demands an empty book.
        const SelectedTradeAccount& selected = selection.selection();
        std::map<Ticket, double> positions;
        if (selected.is_demo()) {
            for (const PositionRow& row :
                 demo->positions(make_demo_session(selected.account_no)).value())
                positions[row.ticket] = row.volume;
        } else if (selected.is_remote()) {
            const Json listed = server.desk().answer("positions.list", Json::object()).value();
            for (const Json& row : field(listed, "positions"))
                positions[first_integer(row, {"ticket"}).value_or(0)] =
                    first_number(row, {"volume"}).value_or(0);
        }
        return positions;
    }

    // Each row of the table as the book's row of that ticket reads in the table's texts.
    void check_table_texts() {
        // check() has already compared the number of rows with the book, so it is enough here to
        // go from the table to the book. An unknown ticket ends the helper at once, because its
        // row could not be looked up.
        const QTableWidget& table = view.table();
        std::map<Ticket, const PositionRow*> by_ticket;
        for (const PositionRow& row : book.positions())
            by_ticket[row.ticket] = &row;
        // Starts at the largest value so that the first row passes. Equal times are allowed: 300,
        // 300, 200 is in order, while 200 followed by 300 fails at the second row.
        EpochMillis newer = std::numeric_limits<EpochMillis>::max();
        for (int row = 0; row < table.rowCount(); ++row) {
            // The ticket comes from the cell's data and not from its text, so that the text of
            // column 0 can itself be checked below.
            const Ticket ticket = table.item(row, 0)->data(Qt::UserRole).toLongLong();
            ASSERT_TRUE(by_ticket.contains(ticket)) << ticket;
            const PositionRow& position = *by_ticket[ticket];
            // A position that was never updated has no update time, and its opening time takes
            // that place both for the order and for the last column.
            const EpochMillis time =
                position.time_update_msc > 0 ? position.time_update_msc : position.time_msc;
            EXPECT_LE(time, newer) << "newest first";
            newer = time;
            const Json fields = trade_row_fields(position);
            // The place in this array is the column's number. A column added to or moved in the
            // table needs the same change here, and in the 14 of the loop below.
            const QString expected[] = {
                QString::number(ticket),
                position.symbol,
                position.side == Side::Buy ? "BUY" : "SELL",
                volume_text(position.volume),
                format_live_trade_price_text(position.price_open, fields, position.symbol),
                format_live_trade_price_text(position.sl, fields, position.symbol),
                format_live_trade_price_text(position.tp, fields, position.symbol),
                format_trade_table_money_text(position.swap),
                format_trade_table_money_text(position.profit),
                format_trade_mm_risk_component_text(fields, "price"),
                format_trade_mm_risk_component_text(fields, "spread"),
                format_trade_mm_risk_component_text(fields, "total"),
                format_trade_mm_calc_time_text(fields),
                format_trade_time_text(static_cast<double>(time), "system"),
            };
            for (int column = 0; column < 14; ++column) {
                // The profit is drawn by a widget laid over the cell, so the item's own text is
                // not what is seen there.
                const QString shown = column == LiveTradesView::PL_COLUMN
                                          ? profit_cell_text(table, row)
                                          : table.item(row, column)->text();
                EXPECT_EQ(shown, expected[column]) << "column " << column << ", ticket " << ticket;
            }
        }
    }
    // What the trader sees of the profit: the cell's label.
    static QString profit_cell_text(const QTableWidget& table, int row) {
        // A missing widget or label gives a text that matches no amount, so the test reports the
        // column and ticket where it would otherwise crash on a null pointer.
        const QWidget* cell = table.cellWidget(row, LiveTradesView::PL_COLUMN);
        const QLabel* label = cell ? cell->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString("(no label)");
    }
    static QString volume_text(double volume) {
        // Ten fixed decimals always put a point in the text, so cutting zeros stops there and
        // leaves whole numbers intact: 10 becomes "10.0000000000", then "10.", then "10". They
        // also hide binary remainders, as 0.30000000000000004 becomes "0.3".
        QString text = QString::number(volume, 'f', 10);
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
        return text;
    }

    void check(const std::string& step) {
        // Puts the step's name on each failure below, those inside check_table_texts() included.
        // With the fixed seed, that name is enough to find the step again.
        SCOPED_TRACE(step);
        std::map<Ticket, double> shown;
        for (const PositionRow& row : book.positions())
            shown[row.ticket] = row.volume;
        // Volumes are compared as exact doubles, so the book must carry the very number the
        // account lists, not one rounded on the way.
        EXPECT_EQ(shown, true_positions()) << book.last_error().toStdString();

        const SelectedTradeAccount& selected = selection.selection();
        const QTableWidget& table = view.table();
        if (selection.is_proxy_connected()) {
            ASSERT_EQ(table.rowCount(), static_cast<int>(book.positions().size()));
            check_table_texts();
        } else {
            EXPECT_EQ(table.rowCount(), 0);
            EXPECT_EQ(view.status_text(), "Not connected to a Trade Account.");
        }
        if (selected.is_demo())
            EXPECT_TRUE(selection.window_title().endsWith(" -> Connected"));
        if (selected.is_morvane_data_only())
            EXPECT_EQ(selection.window_title(), "Morvane");
        // Compares two truths rather than two states: the server counts as connected exactly when
        // the account can trade and the book holds a snapshot of some account.
        EXPECT_EQ(selection.proxy_server_status() == ServerStatus::Connected,
                  selected.can_trade() && !book.snapshot_account_key().isEmpty());
        EXPECT_EQ(selection.meta_trader_status(), selection.proxy_server_status());

        const QString stored = stored_selection();
        // Parsing the stored key must give the same key back. A legacy spelling put there by a
        // restart step must therefore have been replaced by the proper one by now.
        EXPECT_EQ(stored, parse_selected_trade_account_state(stored).key);
        EXPECT_EQ(stored, selected.key);
        EXPECT_NE(stored, make_tarnix_placeholder_key()) << "a refused selection is never kept";
        const QTreeWidgetItem* current = dock.tree().currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->data(0, Qt::UserRole).toMap().value("selection_key").toString(),
                  selected.key);
        EXPECT_TRUE(held.fetched_off_gui_thread);
    }

    Ticket any_ticket() {
        // Zero stands for "no position". The early return also keeps the modulo below from
        // dividing by zero.
        if (book.positions().empty())
            return 0;
        return book.positions()[random() % book.positions().size()].ticket;
    }

    // Kind 0 opens, 1 closes and 2 modifies on a demo account; on the relay both 1 and 2 close.
    // With no position to work on, every kind opens one. The results are dropped on purpose: a
    // refused trade changes nothing, and the account is asked afterwards in any case.
    void trade(int kind) {
        const SelectedTradeAccount& selected = selection.selection();
        // Runs from 1.1 to 1.1099 in steps of 0.0001; a draw of 25 gives 1.1025.
        const double price = 1.1 + static_cast<double>(random() % 100) / 10'000;
        if (selected.is_demo()) {
            quote(price);
            const TradeSessionId session = make_demo_session(selected.account_no);
            const Ticket ticket = any_ticket();
            // Opens take 0.1, 0.2 or 0.3 and closes take 0.1, so that some closes leave a rest and
            // the book has to follow a smaller volume as well as a vanished row.
            if (kind == 0 || ticket == 0) {
                (void)demo->order_create(session, {.symbol = "EURUSD",
                                                   .kind = OrderKind::Buy,
                                                   .volume = 0.1 * (1 + random() % 3)});
            } else if (kind == 1) {
                (void)demo->position_close(session, {.ticket = ticket, .volume = 0.1});
            } else {
                (void)demo->position_modify(session, {.ticket = ticket, .sl = price - 0.01});
            }
        } else if (selected.is_remote()) {
            const Ticket ticket = any_ticket();
            if (kind == 0 || ticket == 0) {
                (void)server.desk().answer(
                    "order.create",
                    Json{{"symbol", "EURUSD"}, {"order_type", "buy"}, {"volume", 0.1}});
            } else {
                (void)server.desk().answer("position.close",
                                           Json{{"position", ticket}, {"volume", 0.1}});
            }
        }
    }

    bool relay_connected() const {
        return selection.selection().is_remote() && !selection.connection().session.isEmpty() &&
               monitor.is_running();
    }

    // The relay misbehaves once: the poll fails, and the book keeps what it had.
    void relay_fault(std::string& name) {
        // Four ways to fail: no JSON, a proper refusal, a reply that breaks off, and valid JSON
        // that is not an object.
        static const standin::Relay::ScriptedReply faults[] = {
            {"not json\n"},
            {R"({"ok": false, "error": "relay desk closed"})"
             "\n"},
            {R"({"ok": true, "data": )"}, // Cut short, with no line feed.
            {"[1, 2, 3]\n"},
        };
        if (!relay_connected()) {
            name += " on the relay account";
            selection.select_by_key(make_morvane_remote_key(RELAY_ACCOUNT));
        }
        if (!relay_connected())
            return;
        // Empties the queue, so that the poll scheduled below is the only one waiting and is the
        // one that meets the scripted reply.
        settle();
        const std::size_t which = random() % std::size(faults);
        name += " " + std::to_string(which);
        server.relay().script(faults[which]);
        ++relay_faults_seen;
        const auto before = book.positions().size();
        failed_polls.clear();
        monitor.schedule_live_trades_poll(true);
        ASSERT_EQ(held.waiting(), 1u);
        run_of_waiting.clear();
        held.release(0);
        ASSERT_EQ(failed_polls.size(), 1) << "the fault reached the poll";
        EXPECT_FALSE(failed_polls[0].isEmpty());
        EXPECT_EQ(book.positions().size(), before);
        view.refresh_live_trades_window();
        EXPECT_EQ(view.status_text(), "Refresh failed: " + book.last_error());
    }

    // Requests made while a poll is out collapse into one follow-up after its answer.
    void queued_polls() {
        // Leaves without a word when there is nothing to queue behind. The counter at the end,
        // which the test compares with a minimum, keeps these early returns from emptying the step
        // of meaning.
        if (!monitor.is_running())
            return;
        settle();
        monitor.schedule_live_trades_poll(true);
        if (held.waiting() != 1)
            return;
        const int started = polls_started;
        const int requests = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < requests; ++i)
            monitor.schedule_live_trades_poll(random() % 2 == 0, random() % 2 == 0);
        EXPECT_EQ(polls_started, started) << "no second poll while one is out";
        run_of_waiting.clear();
        held.release(0);
        // The follow-up comes from the scheduler, not from the answer itself. With 12 polls
        // started and three requests made meanwhile, the count is still 12 before the release and
        // 13 here; that thirteenth poll is left for settle().
        scheduler.advance(35ms);
        EXPECT_EQ(polls_started, started + 1) << "one follow-up";
        ++queues_seen;
    }

    // The fixed seed makes each run the same walk. One more draw anywhere shifts all the steps
    // after it, so the minimum counts at the test's end may need another look after such a change.
    std::mt19937 random{20261228};
    int polls_started = 0;
    int relay_faults_seen = 0;
    int queues_seen = 0;
    QStringList failed_polls;
    standin::StandIn server{{}, &clock};
    RelayConnector connector;
    HeldPolls held;
    std::vector<int> run_of_waiting;
    int run = 0;
    AccountsDockView dock{selection, store->demo_accounts(), store->linked_accounts(),
                          ThemeMode::Dark};
    LiveTradesView view{book, selection, ThemeMode::Dark};
};

TEST_F(BookTruthTest, TheBookIsAlwaysTheSelectedAccountsOwn) {
    // Besides the accounts cached above, these hold keys for accounts that this fixture does not
    // cache, the placeholder, and texts that are no proper key, so that refused selections are
    // walked through as well.
    const QStringList keys{MORVANE_DATA_ONLY_KEY,
                           make_morvane_demo_key("1001"),
                           make_morvane_demo_key("1002"),
                           make_morvane_demo_key("9999"),
                           make_morvane_remote_key(RELAY_ACCOUNT),
                           make_tarnix_placeholder_key(),
                           "morvane",
                           "garbage",
                           make_broker_account_key(7)};
    // What older versions stored.
    const QStringList legacy_keys{"2", " MORVANE:DEMO:1001", "tarnix:old", "remote:x", ""};
    for (int step = 0; step < 300; ++step) {
        // Cases with several labels are drawn more often: trading has three chances in sixteen,
        // selecting two, and 14 and 15 fall to the quote at the end.
        const int action = static_cast<int>(random() % 16);
        std::string name = std::to_string(step) + ": ";
        switch (action) {
        case 0:
        case 1: {
            const QString key = keys[static_cast<int>(random() % keys.size())];
            name += "select " + key.toStdString();
            selection.select_by_key(key);
            break;
        }
        case 2:
        case 3:
        case 4:
            name += "trade";
            trade(static_cast<int>(random() % 3));
            break;
        case 5:
            name += "tick";
            scheduler.advance(500ms);
            break;
        case 6:
            name += "forced poll";
            monitor.schedule_live_trades_poll(true, random() % 2 == 0);
            break;
        case 7:
            name += "an answer";
            if (held.waiting() > 0) {
                const std::size_t index = random() % held.waiting();
                run_of_waiting.erase(run_of_waiting.begin() + static_cast<std::ptrdiff_t>(index));
                held.release(index);
            }
            break;
        case 8:
            name += "hints";
            // Nothing was traded here, so these hints are false, and the ticket may even be 0. The
            // book may show them for a moment, but the poll in settle() has to put the account's
            // own positions back.
            monitor.apply_local_position_volume_hint(any_ticket(), 0.05);
            monitor.apply_local_position_level_hint(any_ticket(), 1.05, std::nullopt);
            monitor.apply_local_position_closed_hint(any_ticket());
            // Order entry's answers, some for an account that is no longer selected.
            monitor.apply_local_position_open_hint(
                {.ticket = 900'000 + step, .symbol = "eurusd", .volume = 0.3, .price_open = 1.1},
                random() % 2 == 0 ? selection.monitor_account_key()
                                  : "trade-account:" + make_morvane_demo_key("1002"));
            break;
        case 9:
            name += "stop";
            monitor.stop_live_trades_monitor(true);
            // This stop goes straight to the monitor, so the signal that otherwise counts the run
            // up is not relied on.
            ++run;
            if (selection.selection().can_trade() && !selection.connection().session.isEmpty())
                monitor.start_live_trades_monitor();
            break;
        case 10: {
            name += "restart";
            restart();
            break;
        }
        case 11: {
            const QString key = legacy_keys[static_cast<int>(random() % legacy_keys.size())];
            name += "restart on the stored key '" + key.toStdString() + "'";
            store_selection(key);
            restart();
            break;
        }
        case 12:
            name += "relay fault";
            relay_fault(name);
            break;
        case 13:
            name += "queued polls";
            queued_polls();
            break;
        default:
            name += "quote";
            quote(1.1 + static_cast<double>(random() % 100) / 10'000);
            break;
        }
        // The order matters: first the answers reach the book, then the table is drawn from it,
        // and only then are the two compared.
        settle();
        view.refresh_live_trades_window();
        check(name);
        // Stops at the first bad step, since a wrong book would make the following steps fail too
        // and bury the cause. It also catches the ASSERTs in the helpers, which leave only the
        // helper.
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
    // The walk came by the steps that need a connected account.
    EXPECT_GE(relay_faults_seen, 3);
    EXPECT_GE(queues_seen, 3);
}

} // namespace
} // namespace morvane
