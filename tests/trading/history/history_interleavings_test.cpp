// Random trading on demo accounts with every kind of refresh, account switch, range change,
// restart and late worker answer mixed in: the history never shows what it should not.
#include "standin/standin.h"
#include "trading/accounts/accounts_fixture.h"
#include "trading/history/relay_deals.h"
#include "trading/history/trade_history.h"

#include <QCoreApplication>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace morvane {
namespace {

constexpr ReleaseGates OPEN_GATES{};

// Relay fetches wait here until the test lets them run, each on a thread of its own.
class HeldFetches {
public:
    struct Fetch {
        std::function<void()> job;
        int generation = 0;
        int account_epoch = 0;
    };

    Workers::ThreadStart start() {
        return [this](std::function<void()> job) {
            fetches.push_back({std::move(job), generation, account_epoch});
            return true;
        };
    }
    void release(std::size_t index) {
        Fetch fetch = std::move(fetches.at(index));
        fetches.erase(fetches.begin() + static_cast<std::ptrdiff_t>(index));
        std::atomic<bool> finished = false;
        // Joined as the thread sanitizer can see, which a QThread's wait is not.
        std::thread thread([&] {
            fetch.job();
            finished = true;
        });
        // The stand-in answers on this thread.
        EXPECT_TRUE(wait_until([&] { return finished.load(); }));
        thread.join();
        QCoreApplication::sendPostedEvents();
    }
    // Those of the running controller asked since the account last changed.
    std::size_t current() const {
        return std::ranges::count_if(fetches, [&](const Fetch& f) {
            return f.generation == generation && f.account_epoch == account_epoch;
        });
    }

    std::vector<Fetch> fetches;
    int generation = 0;
    int account_epoch = 0;
};

class HistoryInterleavings : public AccountsTest {
protected:
    HistoryInterleavings() : AccountsTest(OPEN_GATES) {
        EXPECT_TRUE(succeeded(server.start()));
        cache_demo_accounts({Json{{"account_no", "1001"}}, Json{{"account_no", "1002"}}});
        cache_remote_accounts({Json{{"id", 4}, {"login", "5000"}, {"server_name", "Srv"}}});
        restart();
    }

    // The controller and the traces built anew on the same store, as at a start of the program.
    void restart() {
        ++held.generation;
        history.reset();
        traces.reset();
        traces.emplace(store->state(), clock, [](EpochMillis t) { return QString::number(t); });
        history.emplace(
            TradeHistory::Parts{.selection = selection,
                                .state = store->state(),
                                .demo = demo,
                                .client = TradeClient(demo, TradeTransport(gateway), clock),
                                .symbol_maps = maps,
                                .traces = *traces,
                                .workers = fetch_workers,
                                .clock = clock,
                                .scheduler = scheduler});
        history->apply_startup_pref();
        history->apply_saved_pref(false);
        QObject::connect(&selection, &AccountSelection::trade_history_reset, &*history, [this] {
            ++held.account_epoch;
            history->reset();
        });
        QObject::connect(&selection, &AccountSelection::trade_history_refresh_requested, &*history,
                         [this] { history->refresh(); });
    }

    // The relay stands for the desk of demo account 1002, whose deals it lists as a broker does.
    void script_relay_answer() {
        const auto deals = demo->history(make_demo_session("1002"), 0, clock.now() + 86'400);
        Json items = Json::array();
        if (deals) {
            for (const DealRow& deal : *deals)
                items.push_back(relay_deal(deal));
        }
        server.relay().script(
            {json_bytes(Json{{"ok", true}, {"data", {{"items", items}}}}) + "\n"});
    }

    QString account_of_selection() const {
        const TradeConnectionContext& connection = selection.connection();
        if (is_demo_session(connection.session))
            return connection.session.mid(5);
        return "1002"; // the relay's desk
    }

    static inline const QString TOKEN = "relay-token";
    standin::StandIn server{{.token = TOKEN}, &clock};
    HeldFetches held;
    Workers fetch_workers{held.start()};
    std::optional<LevelTraces> traces;
    std::optional<TradeHistory> history;
    std::mt19937 random{20261229};
    std::map<Ticket, QString> account_of; // every position's demo account
};

TEST_F(HistoryInterleavings, TheRowsAreAlwaysTheCurrentAccountsAndRangesAndFetchesNeverPileUp) {
    const QStringList accounts{"1001", "1002"};
    const QStringList presets{"today", "7d", "month", "yesterday"};
    const auto one_in = [&](unsigned n) { return random() % n == 0; };
    double price = 1.1;
    selection.select_demo("1001");
    int applied_relay_answers = 0;
    int switches = 0;
    int restarts = 0;
    int steps_with_rows = 0;
    int steps_with_relay_rows = 0;
    // At most one fetch in flight for the controller that runs, and one waiting behind it; the
    // rows are the selected account's and, unless a fetch for another range is on its way, within
    // the range of the next fetch.
    const auto expect_rows_current = [&] {
        EXPECT_LE(held.current(), 1u);
        const auto [from, to] = history->current_range();
        steps_with_rows += !history->rows().empty();
        steps_with_relay_rows +=
            !history->rows().empty() && !is_demo_session(selection.connection().session);
        for (const HistoryRow& row : history->rows()) {
            EXPECT_EQ(account_of[row.trade.position], account_of_selection())
                << "position " << row.trade.position;
            if (history->in_flight())
                continue;
            EXPECT_GE(row.trade.close_time_msc / 1000, from);
            EXPECT_LT(row.trade.close_time_msc / 1000, to);
        }
    };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        clock.advance(std::chrono::seconds(1 + random() % 20));
        price += (one_in(2) ? 1 : -1) * 0.0001 * (1 + random() % 8);
        quote(price);
        const QString trader = accounts[random() % 2];
        const TradeSessionId session = make_demo_session(trader);
        const auto open = demo->positions(session);
        switch (random() % 12) {
        case 0:
        case 1:
        case 2: {
            const bool buy = one_in(2);
            const double direction = buy ? 1 : -1;
            if (const auto placed = demo->order_create(
                    session,
                    {"EURUSD", buy ? OrderKind::Buy : OrderKind::Sell, 0.01 * (1 + random() % 5),
                     std::nullopt, price - direction * 0.0012, price + direction * 0.0012}))
                account_of[placed->position] = trader;
            break;
        }
        case 3:
            if (open && !open->empty()) {
                const PositionRow& position = open->at(random() % open->size());
                if (position.volume > 0.015)
                    std::ignore = demo->position_close(session, {position.ticket, {}, 0.01});
                else
                    std::ignore = demo->position_close(session, {position.ticket});
            }
            break;
        case 4:
            if (open && !open->empty()) {
                const PositionRow& position = open->at(random() % open->size());
                const double direction = position.side == Side::Buy ? 1 : -1;
                std::ignore = demo->position_modify(
                    session, {position.ticket, {}, price - direction * 0.0008, {}});
            }
            break;
        case 5: { // the trader switches the account
            ++switches;
            const unsigned pick = random() % 3;
            if (pick < 2) {
                selection.select_demo(accounts[pick]);
            } else {
                selection.select_remote(4);
                selection.set_connection({"127.0.0.1", server.relay().tcp_port(),
                                          standin::Relay::SESSION + "::" + TOKEN});
            }
            break;
        }
        case 6:
            history->set_preset(presets[random() % presets.size()], true, true);
            break;
        case 7:
            if (one_in(3)) {
                ++restarts;
                restart();
            }
            break;
        default:
            break;
        }
        // As the live trades poll would: the levels of the selected demo account's positions.
        if (const auto polled = demo->positions(make_demo_session("1001")))
            traces->track(selection.monitor_account_key(), *polled);

        const std::array<QString, 5> sources{"manual", "bootstrap", "position.closed", "connect",
                                             ""};
        if (one_in(2))
            history->refresh(sources[random() % sources.size()]);
        if (one_in(3))
            history->schedule_auto_refresh(sources[random() % sources.size()],
                                           std::chrono::milliseconds(random() % 900));
        if (!held.fetches.empty() && one_in(2)) {
            script_relay_answer();
            const std::size_t before = held.current();
            held.release(random() % held.fetches.size());
            applied_relay_answers += held.current() < before;
            scheduler.run_due(); // a refresh that waited behind the answer
            expect_rows_current();
        }
        scheduler.advance(std::chrono::milliseconds(random() % 1000));

        expect_rows_current();
        // An automatic refresh that repeats the last request within 12 s fetches nothing.
        if (!history->in_flight() && history->last_error().isEmpty() &&
            history->last_update_ms() > 0 &&
            clock.now_ms() - history->last_update_ms() <
                TradeHistory::BOOTSTRAP_MIN_INTERVAL.count()) {
            const EpochMillis updated = history->last_update_ms();
            const std::size_t waiting = held.fetches.size();
            history->refresh("bootstrap");
            EXPECT_EQ(history->last_update_ms(), updated);
            EXPECT_EQ(held.fetches.size(), waiting);
        }
    }
    while (!held.fetches.empty()) {
        script_relay_answer();
        held.release(0);
    }
    EXPECT_GT(switches, 10);
    EXPECT_GT(restarts, 3);
    EXPECT_GT(applied_relay_answers, 3);
    EXPECT_GT(steps_with_rows, 100);
    EXPECT_GT(steps_with_relay_rows, 10);
}

} // namespace
} // namespace morvane
