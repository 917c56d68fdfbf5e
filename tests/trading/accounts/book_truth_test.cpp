// A trader's session in random order: switching accounts, trading on them, polls held back and
// answered in any order, hints and stops. Whatever happens, once the answers are in the book and
// the table show the selected account's positions and no other's.
#include "accounts_fixture.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/ui/accounts_dock_view.h"
#include "trading/accounts/ui/live_trades_view.h"

#include <QTableWidget>
#include <QTreeWidget>
#include <random>

namespace morvane {
namespace {

constexpr std::int64_t RELAY_ACCOUNT = 2;

// Connects the relay account to the stand-in's TCP relay at once, as the connect path would.
struct RelayConnector : AccountConnector {
    std::function<void()> connect;
    void connect_selected_trade_account_via_proxy(const Json&, const QString&) override {
        connect();
    }
    void close_broker_gateway_socket(const TradeSessionId&) override {}
};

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
        dock.refresh_trade_accounts_dock();
        connector.connect = [this] {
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
            run_of_waiting.push_back(run);
            return held.runner()(std::move(fetch), may_block, std::move(done));
        });
        QObject::connect(&selection, &AccountSelection::monitor_stop_requested, [this] { ++run; });
        view.show();
        // As at the program's start.
        selection.start();
        selection.select_by_key(selection.get_selected_trade_account_state());
    }

    // Answers what waits in random order, and the follow-ups that come of it.
    void settle() {
        if (monitor.is_running())
            monitor.schedule_live_trades_poll(true);
        for (int round = 0; round < 20 && held.waiting() > 0; ++round) {
            while (held.waiting() > 0) {
                const std::size_t index = random() % held.waiting();
                run_of_waiting.erase(run_of_waiting.begin() + static_cast<std::ptrdiff_t>(index));
                held.release(index);
            }
            scheduler.advance(35ms);
        }
        ASSERT_EQ(held.waiting(), 0u);
    }

    std::set<Ticket> true_tickets() {
        const SelectedTradeAccount& selected = selection.selection();
        std::set<Ticket> tickets;
        if (selected.is_demo()) {
            for (const PositionRow& row :
                 demo->positions(make_demo_session(selected.account_no)).value())
                tickets.insert(row.ticket);
        } else if (selected.is_remote()) {
            const Json listed = server.desk().answer("positions.list", Json::object()).value();
            for (const Json& row : field(listed, "positions"))
                tickets.insert(first_integer(row, {"ticket"}).value_or(0));
        }
        return tickets;
    }

    void check(const std::string& step) {
        SCOPED_TRACE(step);
        std::set<Ticket> shown;
        for (const PositionRow& row : book.positions())
            shown.insert(row.ticket);
        EXPECT_EQ(shown, true_tickets()) << book.last_error().toStdString();

        const SelectedTradeAccount& selected = selection.selection();
        const QTableWidget& table = view.table();
        if (selection.is_proxy_connected()) {
            ASSERT_EQ(table.rowCount(), static_cast<int>(book.positions().size()));
            for (int row = 1; row < table.rowCount(); ++row) {
                EXPECT_GE(table.item(row - 1, 13)->text(), table.item(row, 13)->text());
            }
        } else {
            EXPECT_EQ(table.rowCount(), 0);
            EXPECT_EQ(view.status_text(), "Not connected to a Trade Account.");
        }
        if (selected.is_demo())
            EXPECT_TRUE(selection.window_title().endsWith(" -> Connected"));
        if (selected.is_morvane_data_only())
            EXPECT_EQ(selection.window_title(), "Morvane");
        EXPECT_EQ(selection.proxy_server_status() == ServerStatus::Connected,
                  selected.can_trade() && !book.snapshot_account_key().isEmpty());

        const QString stored = stored_selection();
        EXPECT_EQ(stored, parse_selected_trade_account_state(stored).key);
        EXPECT_EQ(stored, selected.key);
        const QTreeWidgetItem* current = dock.tree().currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->data(0, Qt::UserRole).toMap().value("selection_key").toString(),
                  selected.key);
        EXPECT_TRUE(held.fetched_off_gui_thread);
    }

    Ticket any_ticket() {
        if (book.positions().empty())
            return 0;
        return book.positions()[random() % book.positions().size()].ticket;
    }

    void trade(int kind) {
        const SelectedTradeAccount& selected = selection.selection();
        const double price = 1.1 + static_cast<double>(random() % 100) / 10'000;
        if (selected.is_demo()) {
            quote(price);
            const TradeSessionId session = make_demo_session(selected.account_no);
            const Ticket ticket = any_ticket();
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

    std::mt19937 random{20261228};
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
    const QStringList keys{MORVANE_DATA_ONLY_KEY,
                           make_morvane_demo_key("1001"),
                           make_morvane_demo_key("1002"),
                           make_morvane_demo_key("9999"),
                           make_morvane_remote_key(RELAY_ACCOUNT),
                           make_tarnix_placeholder_key(),
                           "morvane",
                           "garbage"};
    for (int step = 0; step < 150; ++step) {
        const int action = static_cast<int>(random() % 12);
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
            monitor.apply_local_position_volume_hint(any_ticket(), 0.05);
            monitor.apply_local_position_closed_hint(any_ticket());
            break;
        case 9:
            name += "stop";
            monitor.stop_live_trades_monitor(true);
            ++run;
            if (selection.selection().can_trade() && !selection.connection().session.isEmpty())
                monitor.start_live_trades_monitor();
            break;
        case 10: {
            name += "restart";
            selection.start();
            selection.select_by_key(selection.get_selected_trade_account_state());
            break;
        }
        default:
            name += "quote";
            quote(1.1 + static_cast<double>(random() % 100) / 10'000);
            break;
        }
        settle();
        view.refresh_live_trades_window();
        check(name);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
}

} // namespace
} // namespace morvane
