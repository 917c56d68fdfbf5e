// What a trader does on the demo account, each from beginning to end, through the window's own
// controls and the charts.
#include "app/panel/ui/trade_panel.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/fixtures/modal_dialogs.h"
#include "chart/replay/replay_clock.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/replay/ui/replay_controls.h"
#include "chart/trade_marks/trade_action_policy.h"
#include "chart/trade_marks/ui/history_markers_item.h"
#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "data/storage/alert_repository.h"
#include "journeys/journey_fixture.h"
#include "standin/market_paths.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/trade_texts.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/demo/demo_engine.h"
#include "trading/history/ui/trade_history_view.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/ui/pending_edit_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>

namespace morvane::test {
namespace {

using testing::SizeIs;

// The name under which the engine keeps the account "1001" that SetUp() puts into the store.
const TradeSessionId SESSION = "demo:1001";
// Gold: a lot is 100 ounces, so a dollar of price is 100 $ a lot.
constexpr double GOLD_CONTRACT = 100;
// The risk checks add one such step to a volume to show that the next larger size would have gone
// over the limit.
constexpr double LOT_STEP = 0.01;
// After the ticket, the symbol and the side.
constexpr int LIVE_TRADES_VOLUME_COLUMN = 3;
// Positions of the cells in a row of the Pendings table, counted from 0. They have to follow the
// table if its columns change.
constexpr int PENDINGS_TICKET_COLUMN = 0, PENDINGS_ENTRY_COLUMN = 4, PENDINGS_TP_COLUMN = 6;

// Gold has swung about a price for days, rests on it now, and then falls by a level.
std::vector<standin::BrokerBar> resting_then_falling(standin::BrokerSeconds now, double rest,
                                                     double fallen, int minutes_of_rest) {
    // 3600 bars of a minute: 3000 up to now and 600 still to come, which the market reaches as the
    // test clock runs.
    std::vector<standin::BrokerBar> bars;
    for (int minute = -3000; minute < 600; ++minute) {
        // `minutes_of_rest` counts from now. With 10, the bars of minutes 0 to 9 are at `rest` and
        // the one of minute 10 is the first at `fallen`.
        double price = minute < minutes_of_rest ? rest : fallen;
        // Older bars alternate 15 below and above: a rest of 2010 gives 1995 and 2025, a range
        // that holds the levels the tests draw. The five bars before now are flat.
        if (minute < -5)
            price += minute % 2 == 0 ? -15 : 15;
        bars.push_back({now + minute * SECONDS_PER_MINUTE, price, price, price, price, 10});
    }
    return bars;
}

// Common ground of the trading tests. engine() and book() ask the account itself, while
// lines_of(), strip_of(), markers() and rows_shown() read what the window shows, so a test can
// hold one against the other.
class TradingJourney : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        // The account list that "Manage demo accounts..." would have fetched.
        ASSERT_TRUE(succeeded(
            store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    }

    // Goes through app() at each call, so it is also right after a test has closed the program and
    // started it again.
    DemoEngine& engine() { return *app().demo_engine; }
    // A fresh copy of the gold positions at each call; rows kept from an earlier call do not
    // follow the account. Wait for a position before using front(), which needs one.
    std::vector<PositionRow> book() { return engine().positions(SESSION, "XAUUSD").value(); }

    // The demo account prices an order only from the second new bar on, as a trader's chart has
    // long had them.
    void let_the_market_run() {
        // Three new minutes, one more than the second bar that pricing waits for.
        for (int minute = 0; minute < 3; ++minute)
            ASSERT_TRUE(next_minute_reaches(0));
    }

    // What the status line and the toasts have told the trader, since the last start.
    void listen_to_status() {
        // Call this after each start(): the connection is to the status object of the running
        // program, and a new start brings a new one.
        said.clear();
        // Replacing the QObject also cuts the connection that the old one was the context of, so
        // no message is recorded twice.
        listener.emplace();
        QObject::connect(&app().status, &StatusMessages::toast_requested, &*listener,
                         [this](const ToastRequest& toast) { said << toast.message; });
    }
    // Meant for failure messages: when an order does not arrive, the reason given to the trader is
    // printed with the failure.
    std::string told() const { return said.join(" | ").toStdString(); }

    // Gold rests at `rest`, then falls to `fallen`; the program trades on it with the demo
    // account picked.
    void start_trading_on_a_falling_market(double rest, double fallen, int minutes_of_rest) {
        // The bars are put in place before start(), so the history the program loads is already
        // this one. They are laid out around the broker's time, not the local clock.
        server.market().replace_minutes("XAUUSD",
                                        resting_then_falling(server.market().now().broker_time(),
                                                             rest, fallen, minutes_of_rest));
        start();
        listen_to_status();
        ASSERT_TRUE(all_go_live());
        pick_demo_account();
        activate_window();
        // Uses up three minutes of the rest, so `minutes_of_rest` must leave room for these and
        // for what the test does before the fall.
        let_the_market_run();
    }

    void pick_demo_account() {
        auto& tree = child<QTreeWidget>(open_dock(EdgeDock::Accounts), "tradeAccountsDockTree");
        // The account sits below a parent row, hence the recursive search. Exactly one match is
        // asked for, so the click cannot land on another account.
        const QList<QTreeWidgetItem*> rows =
            tree.findItems("1001", Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_THAT(rows, SizeIs(1));
        click_at(*tree.viewport(), tree.visualItemRect(rows.front()).center());
        // The click alone does not finish the choice; the title tells when the account is
        // connected, and trading before that would come too early.
        ASSERT_TRUE(in_time([&] { return window().windowTitle().contains("Connected"); }))
            << window().windowTitle().toStdString();
        EXPECT_EQ(app().trade_account.selection().account_no, "1001");
    }

    // The lines of the position on the chart, by role.
    std::map<QString, drawings::DrawingShape> lines_of(int slot, Ticket ticket) {
        // The keys the tests use are "entry", "sl" and "tp". The map is empty for a ticket with no
        // lines, and then at() throws, so wait for the size first.
        std::map<QString, drawings::DrawingShape> lines;
        for (const drawings::DrawingShape& shape :
             view(slot).export_trade_positions_state().shapes) {
            // Lines of other positions are passed over. Should a role come twice, emplace() keeps
            // the first, so size() counts roles and not shapes.
            if (shape.style.get(drawings::keys::TICKET) == ticket)
                lines.emplace(shape.style.choice(drawings::keys::ROLE), shape);
        }
        return lines;
    }
    // Finds the strip of buttons that belongs to one line. The scene owns the item, so look it up
    // again after anything that may redraw the chart instead of keeping the pointer.
    const ManagedTradeActionOverlayItem* strip_of(int slot, const QString& shape_id) {
        for (QGraphicsItem* item : canvas(slot).plot().plot_scene().items()) {
            auto* strip = dynamic_cast<ManagedTradeActionOverlayItem*>(item);
            // A hidden strip counts as none, so a null result means there is nothing the trader
            // could click.
            if (strip && strip->isVisible() && strip->shape_id() == shape_id)
                return strip;
        }
        return nullptr;
    }
    // Where to click for a button or, with the menu open, for one of its entries. Buttons are
    // searched first and win if both have the id.
    static QPoint button_of(const ManagedTradeActionOverlayItem& strip, const QString& id) {
        for (const StripRect& button : strip.layout().buttons) {
            if (button.id == id)
                return button.rect.center().toPoint();
        }
        for (const StripRect& entry : strip.layout().menu_entries) {
            if (entry.id == id)
                return entry.rect.center().toPoint();
        }
        // Marks the test as failed but lets it run on; the caller gets the point (0, 0).
        ADD_FAILURE() << "no button " << id.toStdString();
        return {};
    }
    // What the first chart marks of each closed trade, and whether it draws it.
    QStringList markers() {
        // The marks are turned into text so that those from before and after a restart can be
        // compared with a plain ==, and printed when they differ.
        const HistoryMarkersItem& item = view(0).trade_marks().history_markers();
        QStringList shown;
        for (int index = 0; index < item.trades().size(); ++index) {
            const HistoryTradeOverlayPayload& trade = item.trades()[index];
            // Each move of the stop reads as value@time, in the order in which the trade lists
            // them.
            QStringList moves;
            for (const HistoryTradePoint& point : trade.sl_points)
                moves << QString("%1@%2").arg(point.value).arg(point.time);
            // Plans are matched to trades by index. A trade beyond the end of the plans, or with a
            // plan without lines, has nothing drawn; cmp_less compares the signed index with the
            // unsigned size correctly.
            const bool drawn =
                std::cmp_less(index, item.plans().size()) && !item.plans()[index].lines.empty();
            // The call with three texts fills %2, %3 and %4 in one go. The last placeholder is
            // empty for a drawn trade, so a mark that is kept but not drawn gives a different
            // text.
            shown
                << QString(
                       "#%1 %2 %3 %4 at %5 -> %6, from %7 to %8, stop %9 moved %10, %11 levels%12")
                       .arg(trade.trade_id)
                       .arg(trade.kind, trade.side, trade.symbol)
                       .arg(trade.entry)
                       .arg(trade.exit)
                       .arg(trade.open_time)
                       .arg(trade.close_time)
                       .arg(trade.stop)
                       .arg(moves.join(' '))
                       .arg(trade.tp_levels_visible)
                       .arg(drawn ? "" : ", not drawn");
        }
        return shown;
    }

    // Each row of a table as its cells read, one after another.
    static QStringList rows_shown(const QTableWidget& table) {
        QStringList rows;
        for (int row = 0; row < table.rowCount(); ++row) {
            QStringList cells;
            // A cell without an item adds an empty text, so the cells after it keep their place in
            // the row.
            for (int column = 0; column < table.columnCount(); ++column)
                cells << (table.item(row, column) ? table.item(row, column)->text() : QString());
            rows << cells.join(" | ");
        }
        return rows;
    }

    // Messages gathered by listen_to_status(), oldest first.
    QStringList said;
    // Context object of the toast connection: destroying it disconnects the lambda, which holds
    // this fixture.
    std::optional<QObject> listener;

    // Rounded to a whole pixel, as the mouse needs. The price at that pixel can differ a little
    // from the one asked for, so the tests compare with plot_y() of the pixel.
    int y_of(int slot, double price) {
        return static_cast<int>(std::lround(canvas(slot).scene_y_for_price(price).value()));
    }
};

// One position followed through its whole life: opened, stop moved, halved, program restarted,
// closed, program restarted again. What the account, the chart and the tables show is noted before
// each restart and compared after it.
TEST_F(TradingJourney, AMagicTradeIsSizedByTheRiskManagedOnTheChartAndRemembered) {
    constexpr double RISK = 20, TAKE_PROFIT_R = 2;
    MoneyManagementSettings settings;
    // At most 20 $ may be lost at the stop, and the take-profit lies at twice the stop's distance
    // from the entry.
    settings.fixed.value = RISK;
    settings.default_tp = {true, TAKE_PROFIT_R};
    // Saved before the start, so the program begins with these settings.
    ASSERT_TRUE(succeeded(save_money_management_settings(store->state(), settings)));
    start();
    listen_to_status();
    ASSERT_TRUE(all_go_live());
    pick_demo_account();
    let_the_market_run();
    activate_window();

    // Magic: from the last price down to a stop some way below it.
    auto& trade_panel = child<TradePanel>(panel(0));
    click(button_in(trade_panel, "Magic"));
    const QRectF area = canvas(0).plot_data_scene_rect();
    const int x = static_cast<int>(area.center().x());
    // The entry is drawn at the last close, the price at which the market stands.
    const int entry_y = y_of(0, candles(0).back().close);
    // Scene y grows downwards, so 80 pixels more puts the stop below the entry, which makes the
    // trade a buy.
    drag(surface(0), {x, entry_y}, {x, entry_y + 80});
    ASSERT_TRUE(in_time([&] { return book().size() == 1; }, 50ms)) << told();
    const Ticket ticket = book().front().ticket;

    // The default take-profit follows from money management once the account has the stop.
    ASSERT_TRUE(in_time([&] { return book().front().tp > 0; }, 50ms));
    // Copied after the take-profit has arrived, so this row holds the entry, the stop and the
    // target that the later steps compare with.
    const PositionRow opened = book().front();
    // Positive for a buy with its stop below the entry; the sums that follow rely on that sign.
    const double distance = opened.price_open - opened.sl;
    ASSERT_GT(distance, 0);
    // Lots times distance times 100. A stop 1.50 away risks 150 $ a lot, so 0.13 lots risk 19.50
    // $.
    const double at_risk = opened.volume * distance * GOLD_CONTRACT;
    EXPECT_LE(at_risk, RISK + 1e-6);
    // The volume must be the largest that fits. In the example above 0.14 lots would risk 21 $, so
    // 0.13 passes and 0.12, with 18 $ and room for one more step, would not.
    EXPECT_GT((opened.volume + LOT_STEP) * distance * GOLD_CONTRACT, RISK);
    // Entry 2010 with the stop at 2008.50 gives a target of 2013. The two cents allow for rounding
    // of prices.
    EXPECT_NEAR(opened.tp, opened.price_open + TAKE_PROFIT_R * distance, 0.02);

    // Entry, stop and take-profit. The chart follows the account after a delay, hence the wait.
    ASSERT_TRUE(in_time([&] { return lines_of(0, ticket).size() == 3; }));
    const auto lines = lines_of(0, ticket);
    EXPECT_NEAR(lines.at("sl").price(), opened.sl, 1e-6);
    EXPECT_NEAR(lines.at("tp").price(), opened.tp, 1e-6);
    const ManagedTradeActionOverlayItem* stop_strip = strip_of(0, lines.at("sl").id);
    ASSERT_NE(stop_strip, nullptr);
    // The badge of the stop line names the money at risk to the cent, worked out here from the
    // account's own row.
    EXPECT_TRUE(stop_strip->layout().label_text.contains(QString::number(at_risk, 'f', 2)))
        << "the badge reads " << stop_strip->layout().label_text.toStdString();
    EXPECT_TRUE(std::ranges::any_of(view(0).export_drawings_state().shapes,
                                    drawings::is_auto_rr_drawing_shape))
        << "no risk/reward box";

    // The stop, dragged further down, is moved at the account.
    const int stop_y = y_of(0, opened.sl);
    // 30 pixels further down, away from the entry, so the stop loosens and the risk grows.
    drag(surface(0), {x - 100, stop_y}, {x - 100, stop_y + 30});
    // More than a cent lower, so that a difference from rounding alone is not taken for the move.
    ASSERT_TRUE(in_time([&] { return book().front().sl < opened.sl - 0.01; }, 50ms));
    const double moved_stop = book().front().sl;
    // Its trace has the one move, at the level the account keeps, also once the polls have seen it.
    const MonitorAccountKey key = app().trade_account.monitor_account_key();
    // Reads the trace anew at each call, so it can be used both right after the move and once time
    // has passed.
    const auto stop_moves = [&] {
        return field(app().level_traces.trace(key, ticket), "sl_events");
    };
    // The clock is run past twice the modify window before the events are counted; a poll that
    // recorded the same move once more would show up as a third event.
    const EpochMillis moved_at = clock.now_ms();
    ASSERT_TRUE(in_time(
        [&] { return clock.now_ms() > moved_at + 2 * LevelTraces::MODIFY_WINDOW.count(); }, 100ms));
    // Event 0 is the stop as first set, event 1 the drag.
    ASSERT_EQ(stop_moves().size(), 2u) << stop_moves().dump();
    // For a buy, a lower stop means a larger possible loss.
    EXPECT_EQ(stop_moves()[1]["direction"], "worse");
    EXPECT_EQ(stop_moves()[1]["value"], moved_stop);
    // The account's level must be the price at the pixel where the mouse let go, within five
    // cents.
    EXPECT_NEAR(moved_stop, canvas(0).mapping().plot_y(stop_y + 30), 0.05);
    EXPECT_TRUE(in_time(
        [&] { return std::abs(lines_of(0, ticket).at("sl").price() - moved_stop) < 1e-6; }));

    // Half of it from the entry line's menu, since Live Trades closes only whole positions; it
    // shows what is left.
    auto& live = dynamic_cast<LiveTradesView&>(open_dock(EdgeDock::LiveTrades));
    ASSERT_TRUE(in_time([&] { return live.table().rowCount() == 1; }, 50ms));
    activate_window();
    const QString entry_id = lines_of(0, ticket).at("entry").id;
    ASSERT_NE(strip_of(0, entry_id), nullptr);
    // A click on the label opens the menu. The entry to close half is clicked once the menu is
    // open, because the layout is searched for it then.
    click_at(surface(0), strip_of(0, entry_id)->layout().label.center().toPoint());
    ASSERT_TRUE(in_time([&] { return strip_of(0, entry_id)->layout().menu_open; }));
    click_at(surface(0), button_of(*strip_of(0, entry_id), "trade_close_50"));
    // Half is rounded down to a whole step: of 0.13 lots, 6.5 steps become 6, so 0.06 are closed
    // and 0.07 stay. The tiny addition keeps a quotient such as 6.9999999999 from falling to 6.
    const double half = std::floor(opened.volume / 2 / LOT_STEP + 1e-9) * LOT_STEP;
    ASSERT_TRUE(in_time(
        [&] { return std::abs(book().front().volume - (opened.volume - half)) < 1e-9; }, 50ms))
        << book().front().volume;
    // An absent cell reads as an empty text, which converts to 0 and so does not match the volume
    // that is left.
    const auto listed_volume = [&] {
        const QTableWidgetItem* volume = live.table().item(0, LIVE_TRADES_VOLUME_COLUMN);
        return volume ? volume->text() : QString();
    };
    EXPECT_TRUE(in_time([&] {
        return std::abs(listed_volume().toDouble() - (opened.volume - half)) < 1e-9;
    })) << "Live Trades lists "
        << listed_volume().toStdString();

    // Started again with half of it open: the account, its book, its lines and box are as they
    // were.
    const PositionRow left = book().front();
    // Copies of the lines and, next, of the traces: after the exit the objects they came from are
    // gone.
    const auto lines_left = lines_of(0, ticket);
    const Json traces_left = app().level_traces.trace(key, ticket);
    ASSERT_TRUE(traces_left.is_object());
    // References to the window's widgets, such as `live` and `trade_panel`, end here. The ticket,
    // the account key and the copied rows stay good for the new start.
    exit_by_menu();
    start();
    listen_to_status();
    ASSERT_TRUE(all_go_live());
    EXPECT_EQ(app().trade_account.selection().account_no, "1001");
    // The position comes back from what the program stored, with its reduced volume and its moved
    // stop.
    ASSERT_THAT(book(), SizeIs(1));
    EXPECT_DOUBLE_EQ(book().front().volume, left.volume);
    EXPECT_DOUBLE_EQ(book().front().sl, left.sl);
    EXPECT_DOUBLE_EQ(book().front().tp, left.tp);
    ASSERT_TRUE(in_time([&] { return lines_of(0, ticket).size() == lines_left.size(); }));
    // Goes by role, since the comparison is about prices; the new lines need not have the same
    // ids.
    for (const auto& [role, line] : lines_left)
        EXPECT_DOUBLE_EQ(lines_of(0, ticket).at(role).price(), line.price()) << role.toStdString();
    EXPECT_TRUE(in_time([&] {
        return std::ranges::any_of(view(0).export_drawings_state().shapes,
                                   drawings::is_auto_rr_drawing_shape);
    })) << "the box is gone";
    // Compares just the lists of stop and take-profit events. It is used after both restarts, with
    // the trace noted before each.
    const auto same_levels = [&](const Json& before) {
        const Json now = app().level_traces.trace(key, ticket);
        for (const char* events : {"sl_events", "tp_events"})
            EXPECT_EQ(field(now, events), field(before, events)) << events;
    };
    same_levels(traces_left);
    auto& live_again = dynamic_cast<LiveTradesView&>(open_dock(EdgeDock::LiveTrades));
    ASSERT_TRUE(in_time([&] { return live_again.table().rowCount() == 1; }, 50ms));
    activate_window();

    // The rest with the line's X.
    const QString entry_again = lines_of(0, ticket).at("entry").id;
    // The line can be there before its strip, so the strip is awaited separately before it is
    // used.
    ASSERT_TRUE(in_time([&] { return strip_of(0, entry_again) != nullptr; }));
    click_at(surface(0), button_of(*strip_of(0, entry_again), "trade_close"));
    ASSERT_TRUE(in_time([&] { return book().empty(); }, 50ms));
    // Table and chart have to be empty at the same moment, not one after the other.
    EXPECT_TRUE(in_time(
        [&] { return live_again.table().rowCount() == 0 && lines_of(0, ticket).empty(); }, 50ms));

    // Trade History: the one trade, opened to show its partial close, and drawn on the chart.
    auto& history = dynamic_cast<TradeHistoryView&>(open_dock(EdgeDock::TradeHistory));
    QTableWidget& table = history.table();
    // One row, although the position was closed in two parts.
    ASSERT_TRUE(in_time([&] { return table.rowCount() == 1; }, 50ms));
    // Finds a column by a part of its header, so the test does not depend on the order of the
    // columns. It returns -1 if no header fits, which the check on `partials` catches before the
    // index is used.
    const auto column_of = [&](const QString& header) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (table.horizontalHeaderItem(column)->text().contains(header))
                return column;
        }
        return -1;
    };
    const int partials = column_of("Partial");
    ASSERT_GE(partials, 0);
    click_at(*table.viewport(), table.visualItemRect(table.item(0, partials)).center());
    // The click unfolds the row: the partial close appears as a second row below the trade.
    EXPECT_TRUE(in_time([&] { return table.rowCount() == 2; }));
    // Taken while unfolded, so the comparison after the restart covers the partial row too.
    const QStringList history_shown = rows_shown(table);
    click(child<QCheckBox>(history, "tradeHistoryShowOnChartCheck"));
    EXPECT_TRUE(in_time([&] { return !markers().empty(); }));
    // The marks as text, to be compared after the restart.
    const QStringList marked = markers();
    EXPECT_THAT(marked, SizeIs(1));

    const std::vector<ClosedTradeRow> closed = engine().history_summary(SESSION).value();
    ASSERT_THAT(closed, SizeIs(1));
    EXPECT_THAT(closed.front().partials, SizeIs(1));
    // Read again after the close, so the last comparison is with the trace of the finished trade.
    const Json traces = app().level_traces.trace(key, ticket);
    ASSERT_THAT(field(traces, "sl_events").size(), 2u) << "set, then moved";
    exit_by_menu();

    start();
    ASSERT_TRUE(all_go_live());
    EXPECT_EQ(app().trade_account.selection().account_no, "1001");
    EXPECT_TRUE(book().empty());
    EXPECT_TRUE(lines_of(0, ticket).empty());
    // The events must outlive the position: there is no open trade left for them to belong to.
    same_levels(traces);
    auto& again = dynamic_cast<TradeHistoryView&>(open_dock(EdgeDock::TradeHistory));
    EXPECT_TRUE(in_time([&] { return again.table().rowCount() == 1; }, 50ms));
    const std::vector<ClosedTradeRow> closed_again = engine().history_summary(SESSION).value();
    ASSERT_THAT(closed_again, SizeIs(1));
    EXPECT_EQ(closed_again.front().position, ticket);
    EXPECT_DOUBLE_EQ(closed_again.front().volume, closed.front().volume);
    EXPECT_DOUBLE_EQ(closed_again.front().profit, closed.front().profit);
    EXPECT_THAT(closed_again.front().partials, SizeIs(1)) << "the partial close is forgotten";
    // The number of stop moves belongs to the history row, separately from the traces compared
    // above.
    EXPECT_EQ(closed_again.front().sl_move_count, closed.front().sl_move_count);
    // The table lists it as before, its partial row too.
    activate_window();
    QTableWidget& table_again = again.table();
    // The row is folded again after a restart, so it takes a click to bring the partial row back.
    ASSERT_EQ(table_again.rowCount(), 1);
    // The column index found in the first table is used again, as the new table has the same
    // layout.
    click_at(*table_again.viewport(),
             table_again.visualItemRect(table_again.item(0, partials)).center());
    EXPECT_TRUE(in_time([&] { return rows_shown(table_again) == history_shown; }))
        << rows_shown(table_again).join('\n').toStdString() << "\nand not\n"
        << history_shown.join('\n').toStdString();
    // The chart marks it as before, once the trader asks for it again: the box is not kept.
    auto& show_on_chart = child<QCheckBox>(again, "tradeHistoryShowOnChartCheck");
    EXPECT_FALSE(show_on_chart.isChecked());
    click(show_on_chart);
    EXPECT_TRUE(in_time([&] { return markers() == marked; }))
        << markers().join('\n').toStdString() << "\nand not\n"
        << marked.join('\n').toStdString();
}

// Two buys side by side: one at the market by Parallel, which must survive the fall, and a limit
// order that is placed, edited, given a take-profit and then filled by the fall.
TEST_F(TradingJourney, ABuyLimitIsEditedDraggedAndFilledIntoAPosition) {
    constexpr double REST = 2010, FALLEN = 2004; // through the limit, short of its stop
    // The Parallel stop lies at 2000, below the 2004 the market falls to, so the first position
    // stays open to the end.
    constexpr double PARALLEL_STOP = 2000, RISK = 20;
    // Long enough for all the steps before the fall; let_the_market_run() alone takes three of
    // these minutes.
    constexpr int MINUTES_OF_REST = 10;
    MoneyManagementSettings settings;
    settings.fixed.value = RISK;
    ASSERT_TRUE(succeeded(save_money_management_settings(store->state(), settings)));
    ASSERT_NO_FATAL_FAILURE(start_trading_on_a_falling_market(REST, FALLEN, MINUTES_OF_REST));
    const auto orders = [&] { return engine().pending_orders(SESSION, "XAUUSD").value(); };
    // Picks the entry lines of pending orders. Shapes with another role or another kind of id are
    // left out, so one order counts as one line.
    const auto order_lines = [&] {
        std::vector<drawings::DrawingShape> lines;
        for (const drawings::DrawingShape& shape : view(0).export_drawings_state().shapes) {
            if (shape.id.startsWith("pending-") &&
                shape.style.choice(drawings::keys::ROLE) == "order")
                lines.push_back(shape);
        }
        return lines;
    };

    // Parallel: its stop line, which starts at the last price, dragged down and set. It buys at
    // the market, sized by the risk.
    auto& trade_panel = child<TradePanel>(panel(0));
    click(button_in(trade_panel, "Parallel"));
    // The draft line has a strip of its own, with the buttons to set it; the drag waits until it
    // is there.
    ASSERT_TRUE(in_time([&] { return strip_of(0, PARALLEL_DRAFT_ID) != nullptr; }));
    const int x = static_cast<int>(canvas(0).plot_data_scene_rect().center().x());
    const int stop_y = y_of(0, PARALLEL_STOP);
    // The mouse takes hold at REST, because the draft starts at the last price and the market
    // still rests there.
    drag(surface(0), {x - 100, y_of(0, REST)}, {x - 100, stop_y});
    // The price at the pixel dragged to, close to 2000 but not exactly that, and the value the
    // account's stop is compared with.
    const double drawn_stop = canvas(0).mapping().plot_y(stop_y);
    ASSERT_TRUE(in_time([&] {
        const ManagedTradeActionOverlayItem* strip = strip_of(0, PARALLEL_DRAFT_ID);
        // The strip is looked up anew each time. Its button must come within 15 pixels of the
        // line, or the click that follows would miss.
        return strip && std::abs(button_of(*strip, "parallel_set").y() - stop_y) < 15;
    })) << "its buttons did not follow the line";
    click_at(surface(0), button_of(*strip_of(0, PARALLEL_DRAFT_ID), "parallel_set"));
    ASSERT_TRUE(in_time([&] { return book().size() == 1; }, 50ms)) << told();
    const PositionRow bought = book().front();
    EXPECT_EQ(bought.side, Side::Buy);
    EXPECT_EQ(bought.comment, QString("Morvane-parallel"));
    EXPECT_NEAR(bought.sl, drawn_stop, 0.05);
    // With a stop 9.50 away a lot risks 950 $: 0.02 lots risk 19 $ and fit into 20 $, 0.03 would
    // risk 28.50 $.
    const double at_risk = bought.volume * (bought.price_open - bought.sl) * GOLD_CONTRACT;
    EXPECT_LE(at_risk, RISK + 1e-6);
    EXPECT_GT(at_risk + LOT_STEP * (bought.price_open - bought.sl) * GOLD_CONTRACT, RISK);
    // Four things must hold together: the position has its entry and stop lines, the draft is gone
    // and the tool is switched off.
    EXPECT_TRUE(in_time([&] {
        const auto lines = lines_of(0, bought.ticket);
        return lines.contains("entry") && lines.contains("sl") &&
               !view(0).trade_marks().parallel_shown() &&
               !trade_panel.is_tool_active(TradeTool::Parallel);
    })) << "the position's lines, with the stop line and the tool put away";

    // Parallel trades at the market only: for a limit order the tool is not offered.
    click(button_in(trade_panel, "Limit"));
    // button_in() throws when it finds no such button, and that is how the missing tool is
    // recognised.
    EXPECT_THROW(button_in(trade_panel, "Parallel"), std::runtime_error);

    // A limit order by Magic: from its entry below the market down to its stop.
    click(button_in(trade_panel, "Magic"));
    // The entry at 2005 is under the market at 2010, which makes it a limit buy. The fall to 2004
    // reaches the entry but not the stop at 2002, so the filled position stays open.
    drag(surface(0), {x, y_of(0, 2005)}, {x, y_of(0, 2002)});
    ASSERT_TRUE(in_time([&] { return orders().size() == 1; }, 50ms)) << told();
    const PendingOrderRow placed = orders().front();
    EXPECT_EQ(placed.kind, OrderKind::BuyLimit);
    // Half a dollar is allowed, since the mouse places the entry by whole pixels.
    EXPECT_NEAR(placed.price, 2005, 0.5);
    // Still the Parallel position alone: the market has not reached the limit.
    EXPECT_THAT(book(), SizeIs(1));

    auto& pendings = open_dock(EdgeDock::Pendings);
    auto& table = child<QTableWidget>(pendings, "pendingOrdersTable");
    ASSERT_TRUE(in_time([&] { return table.rowCount() == 1; }, 50ms));
    // What the row lists: its ticket, and its entry and take-profit as the account has them.
    const auto listed = [&](int column) {
        const QTableWidgetItem* cell = table.item(0, column);
        return cell ? cell->text() : QString();
    };
    // Half a cent either way, so a text that shows two decimals matches the account's unrounded
    // price.
    const auto lists = [&](int column, double price) {
        return std::abs(listed(column).toDouble() - price) < 0.005;
    };
    EXPECT_EQ(listed(PENDINGS_TICKET_COLUMN), QString::number(placed.ticket));
    EXPECT_TRUE(lists(PENDINGS_ENTRY_COLUMN, placed.price))
        << listed(PENDINGS_ENTRY_COLUMN).toStdString();
    ASSERT_TRUE(in_time([&] { return order_lines().size() == 1; }, 50ms));
    EXPECT_NEAR(order_lines().front().price(), placed.price, 1e-6);

    // Its entry, typed in.
    in_dialog(
        QString("Edit Pending #%1").arg(placed.ticket),
        [&] { click(child<QPushButton>(table, "pendingEditBtn")); },
        [&] {
            // Runs while the dialog is open, between the click on the row's edit button and Save.
            auto& dialog = dynamic_cast<PendingEditDialog&>(top_dialog());
            type_over(dialog.entry_field(), "2006");
            click(dialog_button("Save"));
        });
    activate_window();
    // The change is followed from the account to the chart line and then to the table, so a
    // failure shows which of them lags behind.
    ASSERT_TRUE(in_time([&] { return std::abs(orders().front().price - 2006) < 1e-6; }, 50ms));
    ASSERT_TRUE(
        in_time([&] { return std::abs(order_lines().front().price() - 2006) < 1e-6; }, 50ms));
    ASSERT_TRUE(in_time([&] { return lists(PENDINGS_ENTRY_COLUMN, 2006); }, 50ms))
        << listed(PENDINGS_ENTRY_COLUMN).toStdString();

    // A take-profit drawn out of the order line, a moment later: the lines of a just-edited order
    // are held. The entry itself moves only by its dialog.
    scheduler.advance(2s);
    // Taken anew, because the line has moved to 2006 with the edit.
    const int order_y = y_of(0, 2006);
    // Pulled 40 pixels up from the line, thus above the entry, which for a buy is the side of the
    // profit.
    drag(surface(0), {x - 100, order_y}, {x - 100, order_y - 40});
    const double target = canvas(0).mapping().plot_y(order_y - 40);
    ASSERT_TRUE(in_time([&] { return orders().front().tp > 0; }, 50ms)) << told();
    EXPECT_NEAR(orders().front().tp, target, 0.05);
    // The drag started on the entry line, so this shows that it drew out a target and left the
    // entry where it was.
    EXPECT_DOUBLE_EQ(orders().front().price, 2006);
    // Limit and take-profit are kept here, since the order leaves the list once it is filled.
    const double limit = orders().front().price;
    const double take_profit = orders().front().tp;
    EXPECT_TRUE(in_time([&] { return lists(PENDINGS_TP_COLUMN, take_profit); }, 50ms))
        << listed(PENDINGS_TP_COLUMN).toStdString();

    // The market falls through it: the order line gives way to the position's.
    const EpochSeconds falls_by = clock.now() + (MINUTES_OF_REST + 5) * SECONDS_PER_MINUTE;
    // Runs minute by minute until the second position appears. The time limit, five minutes beyond
    // the rest, ends the loop if the order is never filled.
    while (book().size() < 2 && clock.now() < falls_by)
        ASSERT_TRUE(next_minute_reaches(0));
    ASSERT_THAT(book(), SizeIs(2));
    EXPECT_TRUE(orders().empty());
    // The filled position is told from the other by its ticket, so the order of the rows in the
    // book does not matter.
    const PositionRow filled =
        book().front().ticket == bought.ticket ? book().back() : book().front();
    // A limit buy may fill at its price or lower, never higher.
    EXPECT_LE(filled.price_open, limit + 1e-6);
    // The take-profit drawn on the order has to pass to the position unchanged.
    EXPECT_DOUBLE_EQ(filled.tp, take_profit);
    const Ticket ticket = filled.ticket;
    EXPECT_TRUE(in_time(
        [&] { return order_lines().empty() && lines_of(0, ticket).contains("entry"); }, 50ms));
    EXPECT_TRUE(in_time([&] { return table.rowCount() == 0; }, 50ms));
}

// A short trade checked in money at each stage: what the chart badge and Live Trades show, what
// the account reports, and what reaches the balance after the close.
TEST_F(TradingJourney, ASellFromTheTradePanelGainsAsTheMarketFallsAndIsClosed) {
    constexpr double REST = 2010, FALLEN = 2004, LOTS = 0.07; // not the field's first value
    // Three of the five minutes go by in let_the_market_run(), so the sale still takes place at
    // REST.
    constexpr int MINUTES_OF_REST = 5;
    ASSERT_NO_FATAL_FAILURE(start_trading_on_a_falling_market(REST, FALLEN, MINUTES_OF_REST));
    // The balance before the trade, from which the final balance is worked out at the end.
    const double balance = engine().account_info(SESSION).value().balance;

    // Sold at the bid, at the lots typed in.
    auto& trade_panel = child<TradePanel>(panel(0));
    auto& lots = child<QWidget>(trade_panel, "tradeLotInput");
    click(lots);
    type_over(lots, QString::number(LOTS));
    // Read right before the click, while the test clock stands still, because the sale must open
    // at exactly this price.
    const double bid = engine().quote(SESSION, "XAUUSD").value().bid;
    click(button_in(trade_panel, "Sell"));
    ASSERT_TRUE(in_time([&] { return book().size() == 1; }, 50ms)) << told();
    const PositionRow sold = book().front();
    EXPECT_EQ(sold.side, Side::Sell);
    EXPECT_DOUBLE_EQ(sold.volume, LOTS);
    EXPECT_DOUBLE_EQ(sold.price_open, bid);
    EXPECT_EQ(sold.comment, QString("Morvane-classic"));

    // Its one line, at its price, and Live Trades, each showing what the account makes of it.
    auto& live = dynamic_cast<LiveTradesView&>(open_dock(EdgeDock::LiveTrades));
    activate_window();
    // Finds line, strip and cell afresh at each call. Use it only while the position is open:
    // without an entry line, at() throws.
    const auto shown_money = [&] {
        const QString entry_id = lines_of(0, sold.ticket).at("entry").id;
        const ManagedTradeActionOverlayItem* strip = strip_of(0, entry_id);
        const QWidget* cell = live.table().cellWidget(0, LiveTradesView::PL_COLUMN);
        return std::pair(strip ? strip->layout().pnl_value : QString(),
                         cell ? cell->findChild<QLabel*>()->text() : QString());
    };
    // In the badge the amount is looked for without its sign; the table cell must equal the whole
    // text, sign included.
    const auto shows = [&](double profit) {
        const auto [badge, listed] = shown_money();
        return badge.contains(QString::number(std::abs(profit), 'f', 2)) &&
               listed == format_trade_table_money_text(profit);
    };
    // One line, as this sale has neither a stop nor a take-profit.
    ASSERT_TRUE(in_time([&] { return lines_of(0, sold.ticket).size() == 1; }, 50ms));
    EXPECT_DOUBLE_EQ(lines_of(0, sold.ticket).at("entry").price(), sold.price_open);
    // The profit is asked from the account within the wait, so the screen is compared with the
    // value of the same moment.
    EXPECT_TRUE(
        in_time([&] { return live.table().rowCount() == 1 && shows(book().front().profit); }, 50ms))
        << shown_money().first.toStdString() << " / " << shown_money().second.toStdString();

    // The market falls: the short gains what the fall is worth at the ask, and the account with it.
    const EpochSeconds falls_by = clock.now() + (MINUTES_OF_REST + 3) * SECONDS_PER_MINUTE;
    // Goes on until the chart's last bar has closed at FALLEN, for eight minutes at most.
    while (candles(0).back().close > FALLEN && clock.now() < falls_by)
        ASSERT_TRUE(next_minute_reaches(0));
    const double ask = engine().quote(SESSION, "XAUUSD").value().ask;
    // A short is bought back at the ask. Sold at 2010.00 with the ask at 2004.20, it gains 5.80 *
    // 0.07 * 100 = 40.60 $.
    const double gain = (sold.price_open - ask) * LOTS * GOLD_CONTRACT;
    ASSERT_GT(gain, 0);
    ASSERT_TRUE(in_time([&] { return std::abs(book().front().profit - gain) < 0.005; }, 50ms))
        << book().front().profit << " and not " << gain;
    EXPECT_TRUE(in_time([&] { return shows(gain); }, 50ms))
        << shown_money().first.toStdString() << " / " << shown_money().second.toStdString();
    const TradeAccountInfo holding = engine().account_info(SESSION).value();
    EXPECT_NEAR(holding.profit, gain, 0.005);
    // While the trade is open the gain counts in the equity; the balance takes it in at the close.
    EXPECT_NEAR(holding.equity, holding.balance + gain, 0.005);
    EXPECT_GT(holding.margin, 0);

    // Closed from Live Trades: one trade in the history, its gain in the balance.
    click(child<QPushButton>(*live.table().cellWidget(0, LiveTradesView::ACTION_COLUMN),
                             "liveTradesCloseBtn"));
    ASSERT_TRUE(in_time([&] { return book().empty(); }, 50ms)) << told();
    EXPECT_TRUE(in_time(
        [&] { return live.table().rowCount() == 0 && lines_of(0, sold.ticket).empty(); }, 50ms));
    const std::vector<ClosedTradeRow> closed = engine().history_summary(SESSION).value();
    ASSERT_THAT(closed, SizeIs(1));
    EXPECT_EQ(closed.front().side, Side::Sell);
    EXPECT_NEAR(closed.front().profit, gain, 0.005);
    const TradeAccountInfo after = engine().account_info(SESSION).value();
    // Swap and commission are booked along with the profit, so leaving them out would give a wrong
    // sum.
    EXPECT_NEAR(after.balance,
                balance + closed.front().profit + closed.front().swap + closed.front().commission,
                0.005);
    // No position is left, so no margin is held.
    EXPECT_DOUBLE_EQ(after.margin, 0);
}

// Gold swung hard until some hours ago and has rested since, with no more than a tick of change.
std::vector<standin::BrokerBar> swinging_then_resting(standin::BrokerSeconds now, double rest,
                                                      double swing) {
    // 6600 bars of a minute: 100 hours up to now and 10 hours still to come.
    std::vector<standin::BrokerBar> bars;
    for (int minute = -6000; minute < 600; ++minute) {
        // The rest starts 240 minutes before now. Around 2010 with a swing of 10, older bars
        // alternate between 2000 and 2020, newer ones between 2009.90 and 2010.10.
        const double away = minute < -240 ? swing : 0.1;
        const double price = rest + (minute % 2 == 0 ? -away : away);
        bars.push_back({now + minute * SECONDS_PER_MINUTE, price, price, price, price, 10});
    }
    return bars;
}

// A replay runs over old prices that would trigger an alert, a stop and a take-profit if they were
// taken for live ones. The test plays and steps through them on eight charts and then checks that
// alert and position are untouched.
TEST_F(TradingJourney, EightChartsReplayInStepAndGoBackToTheirLiveBars) {
    constexpr double REST = 2010, SWING = 10;
    // The index in this list is the slot of the chart, which charts_in_step() uses to look up each
    // timeframe.
    const std::vector<PlanChart> plan{{"XAUUSD", "M1"}, {"XAUUSD", "M5"},  {"XAUUSD", "H1"},
                                      {"EURUSD", "M1"}, {"EURUSD", "M15"}, {"EURUSD", "H1"},
                                      {"BTCUSD", "M5"}, {"BTCUSD", "M15"}};
    constexpr int PICKED = 2; // the gold hours
    server.market().replace_minutes(
        "XAUUSD", swinging_then_resting(server.market().now().broker_time(), REST, SWING));
    // Added before the start; the check for eight charts below shows that the program opened with
    // this plan.
    add_plan("GRID4X2", plan);
    // The replayed swings cross both, the resting market neither.
    ASSERT_TRUE(succeeded(store->alerts().create_price_alert(
        {.symbol = "XAUUSD", .price = REST + SWING / 2, .created_at = clock.now()})));
    // The account is chosen through the stored state, so the program starts with it and needs no
    // click in the Accounts dock.
    ASSERT_TRUE(succeeded(
        store->state().set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, make_morvane_demo_key("1001"))));
    start();
    listen_to_status();
    ASSERT_TRUE(all_go_live());
    ASSERT_EQ(app().panels.count(), 8);
    let_the_market_run();
    // Ordered at the engine, since the trade panel is not the subject here. The stop at 2005 and
    // the target at 2015 lie inside the old swings from 2000 to 2020 and outside the present rest.
    const auto opened = engine().order_create(SESSION, {.symbol = "XAUUSD",
                                                        .kind = OrderKind::Buy,
                                                        .volume = 0.1,
                                                        .sl = REST - SWING / 2,
                                                        .tp = REST + SWING / 2});
    ASSERT_TRUE(succeeded(opened)) << opened.error().message.toStdString();
    ASSERT_TRUE(in_time([&] { return lines_of(0, opened->position).size() == 3; }));
    // The stop and take-profit before the replay, for the comparison at the end.
    const PositionRow held = book().at(0);

    // Replay, from a bar of the swings picked on the hourly chart.
    click(child<QWidget>(window(), "replyActionBtn"));
    ASSERT_TRUE(in_time([&] { return view(PICKED).replay_layer().state().selecting; }));
    // The start of an hour ten hours back. Whole-number division drops the minutes, and ten hours
    // are well beyond the four of rest, so the bar is one of the swings.
    const EpochSeconds picked_hour = (clock.now() / 3600 - 10) * 3600;
    const QPoint on_bar =
        canvas(PICKED).scene_pos_for(static_cast<double>(picked_hour), REST).toPoint();
    // A bar outside the visible part of the chart could not be clicked; this fails here instead of
    // in the wait below.
    ASSERT_TRUE(canvas(PICKED).plot_data_scene_rect().contains(on_bar));
    QTest::mouseMove(window().windowHandle(), surface(PICKED).mapTo(&window(), on_bar));
    click_at(surface(PICKED), on_bar);
    ChartReplayCoordinator& replay = app().replay.coordinator();
    ASSERT_TRUE(in_time([&] { return replay.state() == ReplaySessionState::Ready; }, 50ms))
        << told();
    // The replay may begin anywhere within the picked hour, so its time is cut down to the hour
    // before comparing.
    EXPECT_EQ(replay.clock().current_time() / 3600 * 3600, picked_hour);

    // Each chart's last bar is the one that holds the replay's time, once its frame is drawn.
    const auto charts_in_step = [&]() -> testing::AssertionResult {
        // With the replay at 10:37, an M5 chart must end with its 10:35 bar, M15 with 10:30 and H1
        // with 10:00. A later bar would show the future, an earlier one means the chart lags.
        const EpochSeconds cursor = replay.clock().current_time();
        for (int slot = 0; slot < 8; ++slot) {
            const CandleSpan shown = canvas(slot).candles();
            // An empty chart gets time 0, which lies too far back to pass, so it counts as out of
            // step.
            const EpochSeconds last = shown.empty() ? 0 : shown.back().time;
            if (last > cursor || last + timeframe_seconds(plan[slot].tf) <= cursor)
                return testing::AssertionFailure() << charts().at(slot).toStdString() << " ends at "
                                                   << last << ", the replay is at " << cursor;
        }
        return testing::AssertionSuccess();
    };
    const auto in_step = [&](const char* moment) {
        // The charts draw a little after the clock moves, hence the wait. The check is made once
        // more for the message, which names the first chart that is behind or ahead.
        EXPECT_TRUE(in_time([&] { return static_cast<bool>(charts_in_step()); }))
            << moment << ": " << charts_in_step().message();
    };
    in_step("at the start");
    // The controls on the picked chart steer the replay of all eight.
    ReplayControls& controls = view(PICKED).replay_layer().controls();
    ASSERT_TRUE(controls.isVisible());

    // Played for a while, then paused.
    const EpochSeconds started = replay.clock().current_time();
    click(button_in(controls, "Play"));
    // Thirty minutes of replayed time, not of waiting.
    ASSERT_TRUE(in_time([&] { return replay.clock().current_time() >= started + 30 * 60; }, 200ms))
        << replay.clock().current_time() - started << " " << told();
    click(button_in(controls, "Pause"));
    in_step("after playing");
    // Stepped by hand, bar by bar of the finest chart, forward and back.
    const auto step = [&](const QString& button, EpochSeconds by) {
        // Read before the click, so that the change can be both awaited and measured.
        const EpochSeconds before = replay.clock().current_time();
        click(button_in(controls, button));
        ASSERT_TRUE(in_time([&] { return replay.clock().current_time() != before; }))
            << button.toStdString();
        // Exactly one bar of the M1 charts; a step that skipped or repeated a bar would show here.
        EXPECT_EQ(replay.clock().current_time(), before + by);
        in_step("after a step");
    };
    const QString forward = QString::fromUtf8("\u25B6"), back = QString::fromUtf8("\u25C0");
    for (int times = 0; times < 5; ++times)
        step(forward, SECONDS_PER_MINUTE);
    for (int times = 0; times < 2; ++times)
        step(back, -SECONDS_PER_MINUTE);

    // Each speed plays a bar every 700 ms divided by it. A speed chosen while playing takes over
    // at once; the bars played at each are counted over the same time.
    constexpr Millis SPAN = 2100ms;
    // In 2100 ms, 1x plays 3 bars at 700 ms each, 3x plays 9, and 10x plays 30 at 70 ms each.
    const auto plays = [&](const QString& speed, int bars) {
        const EpochSeconds from = replay.clock().current_time();
        click(button_in(controls, speed));
        // Cuts off the "x", so "10x" is compared as 10.
        EXPECT_EQ(controls.checked_speed(), speed.chopped(1).toInt());
        // Play is clicked only when the replay stands still, which lets the same lambda also
        // change the speed of a running replay.
        if (replay.state() != ReplaySessionState::Playing)
            click(button_in(controls, "Play"));
        // The replay runs on the test's scheduler, so the number of bars played in this span is
        // exact and needs no tolerance.
        scheduler.advance(SPAN);
        EXPECT_EQ(replay.clock().current_time(), from + bars * SECONDS_PER_MINUTE)
            << speed.toStdString();
    };
    plays("10x", 30);
    click(button_in(controls, "Pause"));
    in_step("after playing faster");
    // Not paused before the next line, so the change to 1x happens while playing.
    plays("3x", 9);
    plays("1x", 3); // slower again while it plays
    click(button_in(controls, "Pause"));
    in_step("after playing slower");
    // Stepping by hand must still move one bar at a time after the speed was changed.
    for (int times = 0; times < 2; ++times)
        step(forward, SECONDS_PER_MINUTE);

    click(button_in(controls, "Close"));
    ASSERT_TRUE(in_time([&] { return replay.state() == ReplaySessionState::Stopped; }));
    // Leaving the replay has to free every slot, not just the chart on which it was started.
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_FALSE(view(slot).replay_layer().state().active) << slot;
        EXPECT_TRUE(in_time([&] { return static_cast<bool>(holds_live_bars(slot)); }))
            << holds_live_bars(slot).message();
    }

    // The alert stands at 2015, a level the replayed bars crossed many times. No toast, no event
    // and an alert that is still active show that it looked at live prices alone.
    EXPECT_THAT(said.filter("Price Alert"), testing::IsEmpty());
    EXPECT_TRUE(store->alerts().list_price_alerts().value().at(0).is_active);
    EXPECT_THAT(store->alerts().list_price_alert_events("XAUUSD").value(), testing::IsEmpty());
    // The position is still open with the levels it had, and the history is empty, so the replayed
    // prices closed nothing at the account.
    ASSERT_THAT(book(), SizeIs(1));
    EXPECT_EQ(book().front().sl, held.sl);
    EXPECT_EQ(book().front().tp, held.tp);
    EXPECT_THAT(engine().history_summary(SESSION).value(), testing::IsEmpty());
}

} // namespace
} // namespace morvane::test
