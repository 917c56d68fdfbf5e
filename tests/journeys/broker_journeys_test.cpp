// A broker account on the stand-in's gateway, with the release gates open, through the window.
#include "app/panel/candle_countdown.h"
#include "app/panel/ui/gateway_monitor.h"
#include "app/panel/ui/trade_panel.h"
#include "base/platform/app_info.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "chart/overlays/ui/axis_badges.h"
#include "chart/plot/ui/guide_line_item.h"
#include "journeys/journey_fixture.h"
#include "trading/accounts/trade_error_texts.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/desktop_api/gateway_fixture.h"
#include "trading/desktop_api/standin_broker_account.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace morvane::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

// How long order entry refuses the same market order again as still in flight.
constexpr Millis IN_FLIGHT_GUARD = 3s;
const QString IN_FLIGHT = "Order is already in flight. Waiting for broker confirmation...";

class BrokerJourney : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        gateway_server =
            std::make_unique<standin::Server>(server.token(), leaf_tls(test_authority("ours")));
        gateway = std::make_unique<standin::GatewayService>(*gateway_server, server.desk());
        ASSERT_TRUE(succeeded(gateway_server->listen()));
        ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
            standin_broker_account(*gateway_server))));
    }

    void start_with_gates_open() {
        workstation.reset();
        workstation.emplace(
            Environment{.clock = clock,
                        .scheduler = scheduler,
                        .store = store.shared(),
                        .site = Site(server.base_url()),
                        .gates = ReleaseGates{},
                        .gateway = {.public_host = "127.0.0.1",
                                    .public_tls_port = gateway_server->port(),
                                    .internal_hosts = {},
                                    .ca_cert_path = test_authority("ours") + "/ca.pem"}});
        window().show();
        window().resize(1600, 900);
        activate_window();
        QObject::connect(&app().status, &StatusMessages::toast_requested,
                         [this](const ToastRequest& toast) { toasts << toast.message; });
    }

    // Picks the account in the Accounts dock, as a trader would.
    void pick_account(const QString& number) {
        auto& tree = child<QTreeWidget>(open_dock(EdgeDock::Accounts), "tradeAccountsDockTree");
        const QList<QTreeWidgetItem*> rows =
            tree.findItems(number, Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_THAT(rows, testing::SizeIs(1));
        click_at(*tree.viewport(), tree.visualItemRect(rows.front()).center());
    }
    void connect_broker_account() {
        pick_account(standin::TradeDesk::ACCOUNT_NUMBER);
        ASSERT_TRUE(in_time([&] { return says_connected(); }, 50ms)) << shown();
        EXPECT_TRUE(app().trade_account.selection().is_broker());
        activate_window();
    }

    QString title() { return window().windowTitle(); }
    // The status line's proxy and MetaTrader states.
    QString indicators() {
        return child<QLabel>(window(), "proxyServerState").text() + '/' +
               child<QLabel>(window(), "metaTraderState").text();
    }
    // What the first chart's gateway monitor says, line by line.
    QString monitor() {
        QStringList lines;
        for (const MonitorLine& line : panel(0).gateway_monitor().lines())
            lines << line.text;
        return lines.join('\n');
    }
    std::string shown() {
        return (title() + " | " + indicators() + " | " + monitor() + " | " + toasts.join(" / "))
            .toStdString();
    }

    bool says_connected() {
        return title().endsWith(" -> Connected") && indicators() == "connected/connected" &&
               monitor().contains("Session : Ready");
    }
    // What the trader was told of the last order: opened or not completed, and why.
    std::optional<QString> order_outcome() {
        for (const QString& toast : toasts)
            if (toast.startsWith("Order could not be completed: ") || toast.contains(" opened"))
                return toast;
        return std::nullopt;
    }
    // Whether the socket's loss or the missed acknowledgement came first.
    static bool is_told_it_may_still_fill(const QString& outcome) {
        return outcome == "Order could not be completed: " + TRADE_SETTLING_TEXT ||
               outcome.startsWith("Order could not be completed: No acknowledgement within 2 "
                                  "seconds; the order may still be carried out.");
    }
    // The title no longer claims the session while recovery opens another.
    bool says_lost() {
        return title().endsWith(" -> Opening broker session...") &&
               indicators() == "disconnected/disconnected" &&
               monitor().contains("Session : Disconnected | Try{");
    }

    // What Live Trades lists of each position and what the gateway's book holds, as the table
    // shows it: the ticket, then symbol, side, volume, entry, stop and take-profit.
    using Book = std::map<QString, QStringList>;
    static Book listed(const LiveTradesView& live) {
        Book rows;
        for (int row = 0; row < live.table().rowCount(); ++row) {
            QStringList cells;
            for (int column = 1; column <= 6; ++column)
                cells << live.table().item(row, column)->text();
            rows[live.table().item(row, 0)->text()] = cells;
        }
        return rows;
    }
    // The gateway's prices at the decimals that the table shows of the same position, so that a
    // price that differs only past them agrees; no level is "-".
    Book held_by_gateway(const Book& shown = {}) {
        Book rows;
        for (const auto& [ticket, row] : server.desk().position_rows()) {
            const QStringList as_shown = shown.contains(QString::number(ticket))
                                             ? shown.at(QString::number(ticket))
                                             : QStringList();
            const auto price = [&](const char* key, int column) {
                const double value = first_number(row, {key}).value_or(0);
                if (value == 0)
                    return QString("-");
                const QString text = as_shown.value(column);
                const int decimals =
                    text.contains('.') ? static_cast<int>(text.size() - text.indexOf('.') - 1) : 0;
                return QString::number(value, 'f', decimals);
            };
            rows[QString::number(ticket)] = {
                first_text(row, {"symbol"}),
                first_integer(row, {"type"}).value_or(-1) == 0 ? "BUY" : "SELL",
                QString::number(first_number(row, {"volume"}).value_or(0), 'g', 10),
                price("price_open", 3),
                price("sl", 4),
                price("tp", 5)};
        }
        return rows;
    }
    testing::AssertionResult book_agrees(const LiveTradesView& live) {
        const Book on_screen = listed(live);
        const Book held = held_by_gateway(on_screen);
        if (on_screen == held)
            return testing::AssertionSuccess();
        const auto describe = [](const Book& book) {
            QStringList rows;
            for (const auto& [ticket, cells] : book)
                rows << ticket + ' ' + cells.join(' ');
            return rows.join(", ").toStdString();
        };
        return testing::AssertionFailure() << "Live Trades lists " << describe(on_screen)
                                           << "; the gateway holds " << describe(held);
    }

    // What the title and the status line's indicators read, from now on: each reading that
    // lasted past a pass of the event loop, so that the window could have painted it, with the
    // moment of the journey in which it came.
    void watch_title() {
        watch.emplace();
        QObject::connect(&*watch, &QTimer::timeout, [this] { note_reading(); });
        watch->start(1ms);
        note_reading();
    }
    // The moment ends with what it reads then, and the next begins with it.
    void now_comes(const QString& next) {
        note_reading();
        moment = next;
        note_reading();
    }
    void note_reading() {
        const QString now = title() + " | " + indicators();
        if (readings.empty() || readings.back() != std::pair(moment, now))
            readings.emplace_back(moment, now);
    }
    // Whether that moment read only these, in their order, each as often as it liked, and ended
    // with the last.
    testing::AssertionResult read_in_order(const QString& when, const QStringList& allowed) {
        QStringList seen;
        for (const auto& [at, reading] : readings)
            if (at == when)
                seen << reading;
        qsizetype at = 0;
        for (const QString& reading : seen)
            if ((at = allowed.indexOf(reading, at)) < 0)
                break;
        if (at >= 0 && !seen.isEmpty() && seen.back() == allowed.back())
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << when.toStdString() << " read " << seen.join(" / ").toStdString() << "\nand not "
               << allowed.join(" / ").toStdString();
    }

    std::unique_ptr<standin::Server> gateway_server;
    std::unique_ptr<standin::GatewayService> gateway;
    QStringList toasts;
    QString moment = "start";
    std::vector<std::pair<QString, QString>> readings;
    std::optional<QTimer> watch;
};

TEST_F(BrokerJourney, ABrokerAccountConnectsAndBuysThroughTheGateway) {
    start_with_gates_open();
    ASSERT_TRUE(all_go_live());
    connect_broker_account();

    // A market buy from the trade panel is carried out at the gateway and comes back in the book.
    auto& trade_panel = child<TradePanel>(panel(0));
    click(button_in(trade_panel, "Buy"));
    ASSERT_TRUE(in_time([&] { return server.desk().position_rows().size() == 1; }, 50ms))
        << shown();
    EXPECT_TRUE(in_time([&] { return app().live_book.positions().size() == 1; }, 50ms));
    EXPECT_THAT(gateway->fingerprint_executions(), ElementsAre(Pair(testing::_, 1)));
    window().close();
}

// A trader who closes the program while an order is under way sees the window go at once: the
// order's worker is asked to stop, and waits neither for an answer that the closed session can no
// longer bring nor for the window. Once while the order is on its way, once when the gateway has
// carried it out and holds its answer back.
TEST_F(BrokerJourney, ClosingWhileAnOrderIsUnderWayDoesNotWaitForIt) {
    for (const bool carried_out : {false, true}) {
        SCOPED_TRACE(carried_out ? "carried out" : "on its way");
        start_with_gates_open();
        ASSERT_TRUE(all_go_live());
        connect_broker_account();
        gateway->set_planner([](const Json&) {
            standin::GatewayService::CommandPlan plan;
            plan.acknowledge = plan.answer = false;
            return plan;
        });
        const std::size_t held = server.desk().position_rows().size();
        click(button_in(child<TradePanel>(panel(0)), "Buy"));
        ASSERT_TRUE(in_time([&] {
            return carried_out ? server.desk().position_rows().size() > held
                               : !app().workers.is_idle();
        }));

        QElapsedTimer closing;
        closing.start();
        window().close();
        // Far below the 6.5 s that the shutdown gives a worker, far above a close under load.
        EXPECT_LT(closing.elapsed(), 2000);
        gateway->set_planner({});
    }
}

// Whether the gateway comes back knowing its sessions, or as a fresh process.
class BrokerJourneyRestart : public BrokerJourney, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(, BrokerJourneyRestart, testing::Bool(), [](const auto& keeps) {
    return keeps.param ? "KeepingItsSessions" : "ForgettingItsSessions";
});

TEST_P(BrokerJourneyRestart, AGatewayThatDiesInTheMiddleOfAnOrderCarriesItOutOnce) {
    const QString account = standin::TradeDesk::ACCOUNT_NUMBER + " -> ";
    const QString before = APP_NAME + " | disconnected/disconnected";
    const QString opening = account + "Opening broker session... | disconnected/disconnected";
    // The session is open; the broker's clock, or its readiness, is still to come.
    const QString opened = account + "Opening broker session... | connected/connected";
    const QString warming = account + "Warming up... | connected/connected";
    const QString connected = account + "Connected | connected/connected";
    // Recovery is opening another session: the same words, and nothing claims a connection.
    const QString lost = opening;

    start_with_gates_open();
    watch_title();
    ASSERT_TRUE(all_go_live());
    now_comes("connect");
    connect_broker_account();
    now_comes("trade");
    auto& live = dynamic_cast<LiveTradesView&>(open_dock(EdgeDock::LiveTrades));
    activate_window();

    auto& trade_panel = child<TradePanel>(panel(0));
    click(button_in(trade_panel, "Buy"));
    ASSERT_TRUE(in_time([&] { return listed(live).size() == 1; }, 50ms)) << shown();
    EXPECT_TRUE(book_agrees(live));

    // The same order again is refused as in flight for a moment; the trader waits that out.
    click(button_in(trade_panel, "Buy"));
    EXPECT_TRUE(in_time([&] { return toasts.contains(IN_FLIGHT); }));
    EXPECT_EQ(server.desk().position_rows().size(), 1u);
    scheduler.advance(IN_FLIGHT_GUARD);

    // The gateway carries the next one out and dies before it says so.
    gateway->set_planner([](const Json& command) {
        standin::GatewayService::CommandPlan plan;
        if (first_text(command, {"cmd"}) == "order.create")
            plan.acknowledge = plan.answer = false;
        return plan;
    });
    toasts.clear();
    click(button_in(trade_panel, "Buy"));
    ASSERT_TRUE(in_time([&] { return server.desk().position_rows().size() == 2; })) << shown();
    now_comes("kill");
    gateway->kill();

    // The trader is told that it may still fill, and the title and every chart that the session
    // is lost.
    ASSERT_TRUE(in_time([&] { return order_outcome().has_value(); })) << shown();
    EXPECT_TRUE(is_told_it_may_still_fill(*order_outcome())) << shown();
    EXPECT_TRUE(in_time([&] { return says_lost(); }, 50ms)) << shown();

    // While it is down, recovery tries in vain; meanwhile the broker's own terminal gives the
    // first position a stop and a target.
    now_comes("outage");
    const std::int64_t first = server.desk().position_rows().begin()->first;
    const double entry =
        first_number(server.desk().position_rows().at(first), {"price_open"}).value();
    ASSERT_TRUE(succeeded(server.desk().answer(
        "position.modify", {{"position", first}, {"sl", entry - 5}, {"tp", entry + 10}})));
    const Millis outage_ends = clock.monotonic() + 5s;
    ASSERT_TRUE(in_time([&] { return clock.monotonic() >= outage_ends; }, 50ms));
    EXPECT_TRUE(says_lost()) << shown();

    // Back on the same port.
    now_comes("restart");
    gateway->set_planner({});
    ASSERT_TRUE(succeeded(gateway->restart(GetParam())));
    EXPECT_TRUE(in_time([&] { return says_connected(); }, 50ms)) << shown();
    EXPECT_TRUE(in_time([&] { return static_cast<bool>(book_agrees(live)); }, 50ms))
        << book_agrees(live).message();
    EXPECT_EQ(listed(live).size(), 2u);

    // Some polls later nothing was sent again, and the book still agrees.
    now_comes("reconnected");
    const Millis settled = clock.monotonic() + 3s;
    ASSERT_TRUE(in_time([&] { return clock.monotonic() >= settled; }, 50ms));
    EXPECT_TRUE(book_agrees(live));
    EXPECT_EQ(app().live_book.positions().size(), 2u);

    // Two orders went out, each carried out once; two at the same price share a fingerprint.
    QStringList orders;
    for (const Json& frame : gateway->commands())
        if (first_text(frame, {"cmd"}) == "order.create")
            orders << first_text(frame, {"id"});
    EXPECT_EQ(orders.size(), 2);
    for (const auto& [id, times] : gateway->executions())
        EXPECT_EQ(times, 1) << id.toStdString();
    EXPECT_EQ(std::ranges::count_if(
                  orders, [&](const QString& id) { return gateway->executions().contains(id); }),
              2);
    EXPECT_TRUE(says_connected()) << shown();

    // And it trades again: the position that the lost order opened is closed from Live Trades.
    now_comes("close");
    const QString opened_blind = QString::number(server.desk().position_rows().rbegin()->first);
    const auto row = live.table().findItems(opened_blind, Qt::MatchExactly);
    ASSERT_THAT(row, testing::SizeIs(1));
    click(child<QPushButton>(
        *live.table().cellWidget(row.front()->row(), LiveTradesView::ACTION_COLUMN),
        "liveTradesCloseBtn"));
    EXPECT_TRUE(in_time([&] { return listed(live).size() == 1; }, 50ms)) << shown();
    EXPECT_TRUE(book_agrees(live));
    EXPECT_FALSE(held_by_gateway().contains(opened_blind));
    now_comes("end");

    // What the title and the indicators read all along, moment by moment.
    EXPECT_TRUE(read_in_order("connect", {before, opening, opened, warming, connected}));
    for (const char* steady : {"trade", "reconnected", "close"})
        EXPECT_TRUE(read_in_order(steady, {connected}));
    EXPECT_TRUE(read_in_order("kill", {connected, lost}));
    EXPECT_TRUE(read_in_order("outage", {lost}));
    EXPECT_TRUE(read_in_order("restart", {lost, opened, warming, connected}));
    window().close();
}

// The broker names gold with a suffix; the account's mapping brings its quotes to our charts.
class BrokerQuoteJourney : public BrokerJourney {
protected:
    // Through the Symbols dock's button on the symbol's row, as a trader would.
    void map_in_symbols_dock(const QString& system_symbol, const QString& broker_symbol) {
        auto& list = child<QListWidget>(open_dock(EdgeDock::Symbols), "symbolDockFavWidget");
        QListWidgetItem* row = nullptr;
        for (int index = 0; index < list.count(); ++index)
            if (list.item(index)->data(Qt::UserRole).toString() == system_symbol)
                row = list.item(index);
        ASSERT_NE(row, nullptr);
        auto& button = child<QPushButton>(*list.itemWidget(row), "symbolDockMapButton");
        in_dialog(
            "Broker Symbol Mapping", [&] { click(button); },
            [&] {
                auto& field = child<QLineEdit>(*QApplication::activeModalWidget());
                type_over(field, broker_symbol);
                QTest::keyClick(&field, Qt::Key_Return);
            });
        activate_window();
    }

    // The quote that the stream last brought, under the broker's name.
    QString streamed_quote_symbol() {
        return app()
            .stream_reducer
            .broker_gateway_stream_state(app().trade_account.connection().session,
                                         app().trade_account.monitor_account_key())
            .quote_symbol;
    }

    // "spread 30 | ask 2345.8 | bid 2345.50": what a chart shows of a broker's quote, "-" for
    // what it does not show. The last-price badge shows the bid, else the chart's own close.
    QString quote_shown(int slot) {
        const QString countdown = panel(slot).countdown().label_text();
        const QString spread =
            countdown.contains("Spread: ") ? countdown.section("Spread: ", 1) : QString("-");
        QString ask = "-";
        const LastPriceOverlayItem* badge = nullptr;
        for (QGraphicsItem* item : canvas(slot).plot().plot_scene().items()) {
            if (const auto* line = dynamic_cast<const plot::GuideLineItem*>(item);
                line && line->zValue() == ASK_LINE_DEPTH && line->isVisible())
                ask = QString::number(line->value(), 'g', 10);
            if (const auto* last = dynamic_cast<const LastPriceOverlayItem*>(item);
                last && last->zValue() == LAST_PRICE_BADGE_DEPTH)
                badge = last;
        }
        QString bid = "-";
        if (badge && badge->state() && badge->state()->price != candles(slot).back().close)
            bid = badge->state()->price_text;
        return QString("spread %1 | ask %2 | bid %3").arg(spread, ask, bid);
    }
    QStringList quotes_shown() {
        QStringList shown;
        for (int slot = 0; slot < static_cast<int>(app().panels.all().size()); ++slot)
            shown << charts().at(slot) + ": " + quote_shown(slot);
        return shown;
    }

    static constexpr double ASK_LINE_DEPTH = 205.8;
    static constexpr double LAST_PRICE_BADGE_DEPTH = 221.0;
    static inline const QString NOTHING = "spread - | ask - | bid -";
};

TEST_F(BrokerQuoteJourney, ABrokersQuoteShowsOnTheChartsOfOurSymbolAtItsDigits) {
    add_plan("HC3", {{"XAUUSD", "M1"}, {"XAUUSD", "H1"}, {"EURUSD", "M1"}});
    ASSERT_TRUE(succeeded(
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    start_with_gates_open();
    ASSERT_TRUE(all_go_live());
    connect_broker_account();
    map_in_symbols_dock("XAUUSD", "xauusd.m");
    // The stream follows the first chart under the broker's name before the broker quotes it.
    ASSERT_TRUE(in_time([&] { return streamed_quote_symbol() == "XAUUSD.M"; }, 50ms)) << shown();

    // Read from its prices alone, this quote would have one decimal and a spread of 3 points.
    gateway->push_quote("XAUUSD.m", 2345.5, 2345.8);
    const QString gold = "spread 30 | ask 2345.8 | bid 2345.50";
    ASSERT_TRUE(in_time([&] { return quote_shown(0) == gold; }, 50ms))
        << quotes_shown().join('\n').toStdString();
    EXPECT_THAT(quotes_shown(),
                ElementsAre("XAUUSD M1: " + gold, "XAUUSD H1: " + gold, "EURUSD M1: " + NOTHING));

    // A name that the account does not map is no chart's, though it ends like one's symbol. The
    // poll that folds a quote in shows it at once.
    gateway->push_quote("EURUSD.m", 1.2345, 1.2347);
    ASSERT_TRUE(in_time([&] { return streamed_quote_symbol() == "EURUSD.M"; }, 50ms));
    EXPECT_THAT(quotes_shown(),
                ElementsAre("XAUUSD M1: " + gold, "XAUUSD H1: " + gold, "EURUSD M1: " + NOTHING));

    // Our own name is the broker's too where nothing maps it.
    gateway->push_quote("EURUSD", 1.2345, 1.2347);
    const QString euro = "spread 20 | ask 1.2347 | bid 1.23450";
    ASSERT_TRUE(in_time([&] { return quote_shown(2) == euro; }, 50ms))
        << quotes_shown().join('\n').toStdString();
    EXPECT_THAT(quotes_shown(),
                ElementsAre("XAUUSD M1: " + gold, "XAUUSD H1: " + gold, "EURUSD M1: " + euro));

    // The demo account has no broker's quotes: every chart shows its own prices again.
    pick_account("1001");
    const QStringList cleared{"XAUUSD M1: " + NOTHING, "XAUUSD H1: " + NOTHING,
                              "EURUSD M1: " + NOTHING};
    EXPECT_TRUE(in_time([&] { return quotes_shown() == cleared; }, 50ms))
        << quotes_shown().join('\n').toStdString();
    window().close();
}

} // namespace
} // namespace morvane::test
