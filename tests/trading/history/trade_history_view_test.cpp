#include "trading/accounts/accounts_fixture.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/history/ui/trade_history_view.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <thread>

namespace morvane {
namespace {

// Everything that the table shows, cell by cell, with its row heights and column widths.
QStringList table_picture(const QTableWidget& table) {
    QStringList picture;
    QDebug out(&picture.emplace_back());
    for (int column = 0; column < table.columnCount(); ++column)
        out << table.columnWidth(column);
    for (int row = 0; row < table.rowCount(); ++row) {
        QDebug line(&picture.emplace_back());
        line << table.rowHeight(row);
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            if (!item) {
                line << "no item";
                continue;
            }
            for (const int role :
                 {Qt::DisplayRole, Qt::ForegroundRole, Qt::BackgroundRole, Qt::FontRole,
                  Qt::ToolTipRole, Qt::TextAlignmentRole, Qt::UserRole})
                line << item->data(role);
            line << item->flags();
        }
    }
    return picture;
}

class TradeHistoryViewTest : public AccountsTest {
protected:
    TradeHistoryViewTest() {
        cache_demo_accounts({Json{{"account_no", "1001"}}});
        view.resize(1400, 400);
    }
    // Opens, closes in parts and closes again on the demo account.
    void trade(double close_at, std::vector<double> partials = {}) {
        quote(1.1);
        const Ticket ticket = buy("1001", 0.1 * double(partials.size() + 1));
        for (const double price : partials) {
            quote(price);
            ASSERT_TRUE(
                demo->position_close(make_demo_session("1001"), {.ticket = ticket, .volume = 0.1}));
        }
        quote(close_at);
        ASSERT_TRUE(demo->position_close(make_demo_session("1001"), {.ticket = ticket}));
        clock.advance(1s);
    }
    void show_loaded() {
        selection.select_demo("1001");
        view.show();
        load();
    }
    // A refresh, and its answer shown.
    void load() {
        history.refresh();
        settle();
    }
    void settle() {
        scheduler.advance(100ms);
        ASSERT_TRUE(wait_until([&] { return !history.in_flight(); }));
        scheduler.advance(100ms);
    }
    QString cell(int row, const QString& key) {
        const int column = trade_history_column_index(trade_history_columns(false), key);
        const QTableWidgetItem* item = view.table().item(row, column);
        return item ? item->text() : QString("(none)");
    }
    void click_header(const QString& key) {
        const int column = trade_history_column_index(trade_history_columns(false), key);
        Q_EMIT view.table().horizontalHeader()->sectionClicked(column);
        scheduler.advance(100ms);
    }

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
    TradeHistoryView view{history, selection, scheduler, ThemeMode::Light};
};

TEST_F(TradeHistoryViewTest, WithoutAnAccountItSaysWhatToDo) {
    view.show();
    view.refresh_window(false);
    EXPECT_EQ(view.status_text(), "Not connected to a Trade Account.");
    EXPECT_EQ(view.hint_text(),
              "Select a Trade Account from the Accounts tab and wait for -> Connected.");
    EXPECT_EQ(view.table().rowCount(), 0);
}

TEST_F(TradeHistoryViewTest, AnEmptyRangeShowsTheZeroSummaryRangeAndTime) {
    show_loaded();
    EXPECT_EQ(view.status_text(), "Showing 0 closed trade(s).");
    const QString hint = view.hint_text();
    EXPECT_TRUE(hint.contains("Trades 0   |   Net 0.00   |   Price P/L 0.00   |   Swap 0.00   |  "
                              " Comm 0.00   |   Win 0.0%"))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains("Range " + history.last_range_text().toHtmlEscaped()));
    EXPECT_TRUE(hint.contains("Updated "));
    EXPECT_TRUE(hint.contains("#D97706"));
}

TEST_F(TradeHistoryViewTest, PartialClosesExpandAndTheHeaderSorts) {
    trade(1.2, {1.15, 1.18});
    trade(1.0);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 2);
    EXPECT_EQ(cell(0, "profit").at(0), '-'); // the newest, a loss, first
    EXPECT_EQ(cell(1, "partial_count"), QString::fromUtf8("2 ▸"));
    EXPECT_EQ(cell(0, "partial_count"), "0");
    EXPECT_TRUE(view.hint_text().contains("Partials 2"));
    EXPECT_TRUE(view.hint_text().contains("Win 50.0%"));

    const int partials = trade_history_column_index(trade_history_columns(false), "partial_count");
    Q_EMIT view.table().cellClicked(1, partials);
    ASSERT_EQ(view.table().rowCount(), 4);
    EXPECT_EQ(cell(1, "partial_count"), QString::fromUtf8("2 ▾"));
    EXPECT_EQ(cell(2, "id"), "deal 1");
    EXPECT_EQ(cell(3, "exit_price"), "1.18");
    EXPECT_TRUE(cell(2, "comment").startsWith("[DEAL] Partial close #1 | deal "));
    Q_EMIT view.table().cellClicked(2, partials); // a partial row picks, and expands nothing
    EXPECT_EQ(view.table().rowCount(), 4);
    EXPECT_GT(view.selected_trade_id(), 0);

    click_header("profit");
    EXPECT_EQ(view.table().horizontalHeaderItem(8)->text(), QString::fromUtf8("P/L ▲1"));
    EXPECT_EQ(cell(0, "profit").at(0), '-');
    click_header("symbol");
    EXPECT_EQ(view.table().horizontalHeaderItem(8)->text(), QString::fromUtf8("P/L ▲2"));
    EXPECT_TRUE(view.hint_text().contains("Sort Symbol ASC &gt; P/L ASC"));
}

TEST_F(TradeHistoryViewTest, ARedrawWritesOnlyTheRowsThatChangedAndShowsWhatAFullRebuildShows) {
    trade(1.2, {1.15, 1.18});
    trade(1.0);
    trade(1.3, {1.25});
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 3);
    const auto expect_as_rebuilt = [&](const char* step) {
        const QStringList shown = table_picture(view.table());
        // A change of theme writes every row anew.
        view.apply_theme(ThemeMode::Dark);
        view.refresh_window(false);
        view.apply_theme(ThemeMode::Light);
        view.refresh_window(false);
        EXPECT_EQ(shown, table_picture(view.table())) << step;
    };

    const QTableWidgetItem* oldest = view.table().item(2, 0);
    view.refresh_window(false);
    EXPECT_EQ(view.table().item(2, 0), oldest) << "an unchanged row keeps its items";

    const int partials = trade_history_column_index(trade_history_columns(false), "partial_count");
    Q_EMIT view.table().cellClicked(2, partials);
    ASSERT_EQ(view.table().rowCount(), 5);
    expect_as_rebuilt("the oldest trade expanded");

    oldest = view.table().item(2, 0);
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("UPDATE demo_positions SET comment = 'moved' WHERE close_price > 1.25");
    })));
    load();
    EXPECT_EQ(cell(0, "comment"), "moved");
    EXPECT_EQ(view.table().item(2, 0), oldest) << "only the changed trade is written again";
    expect_as_rebuilt("a comment changed");

    // A trade closed while the window was hidden is written alone when it shows again, on top;
    // the rows below keep theirs.
    std::vector<const QTableWidgetItem*> before;
    for (int row = 0; row < view.table().rowCount(); ++row)
        before.push_back(view.table().item(row, 0));
    view.hide();
    trade(1.05);
    load();
    view.show();
    ASSERT_EQ(view.table().rowCount(), 6);
    for (int row = 1; row < view.table().rowCount(); ++row)
        EXPECT_EQ(view.table().item(row, 0), before[std::size_t(row) - 1]) << "row " << row;
    expect_as_rebuilt("a new trade on top");

    click_header("profit");
    expect_as_rebuilt("sorted by profit");
    Q_EMIT view.table().cellClicked(view.table().rowCount() - 1, partials);
    expect_as_rebuilt("another trade expanded");
}

// A sort moves trades and partial closes onto one another's rows, a theme and a zone change
// every row, and a changed trade its own: each trade's and partial close's cells keep their items,
// and hold what a table that made its items anew holds.
TEST_F(TradeHistoryViewTest, CellsChangedInTheirItemsShowWhatANewTableShows) {
    trade(1.2, {1.15, 1.18});
    trade(1.1);
    trade(1.0, {1.05});
    trade(1.3);
    // The widest symbol, which narrows its column when it changes after the sort.
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("UPDATE demo_positions SET symbol = 'EURUSD.WIDE.WIDE.WIDE' "
                       "WHERE close_price > 1.25");
    })));
    show_loaded();
    const int partials = trade_history_column_index(trade_history_columns(false), "partial_count");
    const auto expand = [&](TradeHistoryView& shown, std::int64_t trade_id) {
        for (int row = 0; row < shown.table().rowCount(); ++row) {
            const QVariantMap tag = shown.table().item(row, 0)->data(Qt::UserRole).toMap();
            if (tag.value("row_kind") == "trade" &&
                tag.value("trade_id").toLongLong() == trade_id) {
                Q_EMIT shown.table().cellClicked(row, partials);
                return;
            }
        }
        ADD_FAILURE() << "no row of trade " << trade_id;
    };
    std::vector<std::int64_t> expanded;
    for (const HistoryRow& row : history.rows()) {
        if (!row.trade.partials.empty())
            expanded.push_back(row.trade.position);
    }
    ASSERT_EQ(expanded.size(), 2u);
    for (const std::int64_t id : expanded)
        expand(view, id);
    ASSERT_EQ(view.table().rowCount(), 7);
    // The items of each row, by the row's tag.
    const auto items_by_row = [&] {
        std::map<QString, std::vector<const QTableWidgetItem*>> items;
        for (int row = 0; row < view.table().rowCount(); ++row) {
            const QVariantMap tag = view.table().item(row, 0)->data(Qt::UserRole).toMap();
            auto& cells = items[tag.value("trade_id").toString() + '/' +
                                tag.value("partial_index").toString()];
            for (int column = 0; column < view.table().columnCount(); ++column)
                cells.push_back(view.table().item(row, column));
        }
        return items;
    };
    const auto items = items_by_row();
    ASSERT_EQ(items.size(), 7u);
    const QStringList unsorted = table_picture(view.table());

    click_header("profit");
    ASSERT_NE(table_picture(view.table()), unsorted);
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("UPDATE demo_positions SET comment = 'moved', symbol = 'EURUSD' "
                       "WHERE close_price > 1.25");
    })));
    load();
    view.set_time_zone([] { return QString("utc"); });
    view.apply_theme(ThemeMode::Dark);
    view.refresh_window(false);

    EXPECT_EQ(items_by_row(), items);
    TradeHistoryView fresh{history, selection, scheduler, ThemeMode::Dark};
    fresh.set_time_zone([] { return QString("utc"); });
    fresh.resize(view.size());
    fresh.show();
    Q_EMIT fresh.table().horizontalHeader()->sectionClicked(
        trade_history_column_index(trade_history_columns(false), "profit"));
    for (const std::int64_t id : expanded)
        expand(fresh, id);
    scheduler.advance(100ms);
    EXPECT_EQ(table_picture(view.table()), table_picture(fresh.table()));
}

// A new theme and a trade closed meanwhile reach the table in one redraw: the new trade gets a
// row of its own on top and the others keep theirs, each written in the new colours.
TEST_F(TradeHistoryViewTest, ANewTradeThatComesWithANewThemeMovesNoRowOntoAnother) {
    trade(1.2, {1.15});
    trade(1.0);
    trade(1.3);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 3);
    std::vector<const QTableWidgetItem*> before;
    for (int row = 0; row < view.table().rowCount(); ++row)
        before.push_back(view.table().item(row, 0));
    view.hide();
    trade(1.05);
    load();
    view.apply_theme(ThemeMode::Dark);
    view.show();
    ASSERT_EQ(view.table().rowCount(), 4);
    for (int row = 1; row < view.table().rowCount(); ++row)
        EXPECT_EQ(view.table().item(row, 0), before[std::size_t(row) - 1]) << "row " << row;

    TradeHistoryView fresh{history, selection, scheduler, ThemeMode::Dark};
    fresh.resize(view.size());
    fresh.show();
    scheduler.advance(100ms);
    EXPECT_EQ(table_picture(view.table()), table_picture(fresh.table()));
}

// A row keeps the texts that a change does not touch: after a new zone and a new theme, back and
// forth, the trades and their partial closes show what a new table in that zone and theme shows.
TEST_F(TradeHistoryViewTest, ANewZoneWritesTheTimesAgainAndANewThemeTheColours) {
    trade(1.2, {1.15});
    trade(1.0);
    show_loaded();
    const int partials = trade_history_column_index(trade_history_columns(false), "partial_count");
    Q_EMIT view.table().cellClicked(1, partials);
    ASSERT_EQ(view.table().rowCount(), 3);
    const QString utc_open = cell(2, "open_time");
    for (const auto& [zone, theme] :
         {std::pair{"Asia/Tokyo", ThemeMode::Light}, std::pair{"Asia/Tokyo", ThemeMode::Dark},
          std::pair{"America/New_York", ThemeMode::Dark},
          std::pair{"America/New_York", ThemeMode::Light}}) {
        const auto zone_id = [zone] { return QString(zone); };
        view.set_time_zone(zone_id);
        view.apply_theme(theme);
        view.refresh_window(false);
        TradeHistoryView fresh{history, selection, scheduler, theme};
        fresh.set_time_zone(zone_id);
        fresh.resize(view.size());
        fresh.show();
        Q_EMIT fresh.table().cellClicked(1, partials);
        EXPECT_NE(cell(2, "open_time"), utc_open) << zone;
        EXPECT_EQ(table_picture(view.table()), table_picture(fresh.table())) << zone;
    }
}

// Trades that go from the middle and the bottom while others arrive, and then all of them gone and
// back, as after a reconnect: the rows go and come in runs, those kept keep their items, and the
// table holds what a new one holds.
TEST_F(TradeHistoryViewTest, RowsGoAndComeInRunsAndShowWhatANewTableShows) {
    for (const double close_at : {1.2, 1.0, 1.3, 1.05, 1.15, 1.25})
        trade(close_at);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 6);
    const std::vector<const QTableWidgetItem*> kept{
        view.table().item(0, 0), view.table().item(3, 0), view.table().item(4, 0)};
    const auto fresh_picture = [&] {
        TradeHistoryView fresh{history, selection, scheduler, ThemeMode::Light};
        fresh.resize(view.size());
        fresh.show();
        return table_picture(fresh.table());
    };
    // The oldest, and the second and third newest, go.
    const QString gone = QString("DELETE FROM demo_positions WHERE ticket IN (%1, %2, %3)")
                             .arg(cell(1, "id"), cell(2, "id"), cell(5, "id"));
    ASSERT_TRUE(succeeded(
        store->database().write([&](Sql& sql) { sql.run_script(gone.toUtf8().constData()); })));
    trade(1.1);
    trade(1.12);
    load();
    ASSERT_EQ(view.table().rowCount(), 5);
    EXPECT_EQ((std::vector<const QTableWidgetItem*>{
                  view.table().item(2, 0), view.table().item(3, 0), view.table().item(4, 0)}),
              kept);
    EXPECT_EQ(table_picture(view.table()), fresh_picture());

    history.reset();
    scheduler.advance(100ms);
    EXPECT_EQ(view.table().rowCount(), 0);
    load();
    ASSERT_EQ(view.table().rowCount(), 5);
    EXPECT_EQ(table_picture(view.table()), fresh_picture());
}

// Trades that arrive, change and go while the window is hidden, the widest symbol among those
// gone, and a new theme: the turns that follow write the rows a few at a time, and the show then
// has none left to write, and fits the columns to what is in the table, as a new one would.
TEST_F(TradeHistoryViewTest, ChangesMadeWhileHiddenAreWrittenInTurnsBeforeTheShow) {
    trade(1.2, {1.15, 1.18});
    trade(1.0);
    trade(1.3);
    trade(1.05, {1.08});
    trade(1.25);
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("UPDATE demo_positions SET symbol = 'EURUSD.WIDE.WIDE.WIDE' "
                       "WHERE close_price > 1.28");
    })));
    show_loaded();
    const int partials = trade_history_column_index(trade_history_columns(false), "partial_count");
    const int symbol = trade_history_column_index(trade_history_columns(false), "symbol");
    const auto expand_oldest = [&](TradeHistoryView& shown) {
        Q_EMIT shown.table().cellClicked(shown.table().rowCount() - 1, partials);
    };
    expand_oldest(view);
    ASSERT_EQ(view.table().rowCount(), 7);
    const int wide = view.table().columnWidth(symbol);
    view.set_hidden_rows_a_turn(2);

    for (const bool turns_first : {true, false}) {
        SCOPED_TRACE(turns_first ? "the turns before the show" : "a show before the turns");
        view.hide();
        ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
            sql.run_script("DELETE FROM demo_positions WHERE close_price > 1.28 OR "
                           "close_price BETWEEN 1.115 AND 1.125;"
                           "UPDATE demo_positions SET comment = comment || ' moved' "
                           "WHERE close_price < 1.01;");
        })));
        trade(1.1);
        trade(1.12);
        load();
        const ThemeMode theme = turns_first ? ThemeMode::Dark : ThemeMode::Light;
        view.apply_theme(theme);
        scheduler.advance(100ms);
        int turns = 0;
        while (turns_first && view.writing_in_turns() && turns < 100) {
            QCoreApplication::processEvents();
            ++turns;
        }
        if (turns_first) {
            // Six trades in the other colours, two a turn.
            EXPECT_EQ(turns, 3);
            EXPECT_FALSE(view.writing_in_turns());
        }
        QSignalSpy inserted(view.table().model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(view.table().model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(view.table().model(), &QAbstractItemModel::dataChanged);
        view.show();
        if (turns_first)
            EXPECT_EQ(inserted.count() + removed.count() + changed.count(), 0);
        EXPECT_FALSE(view.writing_in_turns());
        EXPECT_LT(view.table().columnWidth(symbol), wide);

        TradeHistoryView fresh{history, selection, scheduler, theme};
        fresh.resize(view.size());
        fresh.show();
        expand_oldest(fresh);
        ASSERT_EQ(fresh.table().rowCount(), view.table().rowCount());
        EXPECT_EQ(table_picture(view.table()), table_picture(fresh.table()));
        EXPECT_EQ(view.status_text(), fresh.status_text());
        EXPECT_EQ(view.hint_text(), fresh.hint_text());
    }
}

// A reconnect's trades written while hidden, a few a turn, and a poll without an older trade that
// comes before the last of them is written: the rows not yet written are not known by their trades,
// so the table loses its last row, and the rows written keep their trades. What the turns measured
// is kept, the show measures nothing, and the table is fitted as a new one is.
TEST_F(TradeHistoryViewTest, ATradeGoneWhileHiddenRowsAreWrittenLeavesTheShowNothingToMeasure) {
    trade(1.2, {1.15});
    for (const double close_at : {1.0, 1.3, 1.05, 1.15, 1.25})
        trade(close_at);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 6);
    view.set_hidden_rows_a_turn(1);
    view.hide();
    history.reset();
    scheduler.advance(100ms);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.table().rowCount(), 0);
    // The answers are let in without turns of the event loop, which would write the rows.
    const auto load_without_turns = [&] {
        history.refresh();
        scheduler.advance(100ms);
        for (int wait = 0; history.in_flight() && wait < 20'000; ++wait) {
            QCoreApplication::sendPostedEvents();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(history.in_flight());
        scheduler.advance(100ms);
    };
    load_without_turns();
    for (int turn = 0; turn < 2; ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(view.writing_in_turns());
    ASSERT_TRUE(succeeded(store->database().write(
        [](Sql& sql) { sql.run_script("DELETE FROM demo_positions WHERE close_price > 1.28"); })));
    load_without_turns();
    for (int turns = 0; view.writing_in_turns() && turns < 100; ++turns)
        QCoreApplication::processEvents();
    ASSERT_EQ(view.table().rowCount(), 5);

    const std::uint64_t measured = measured_table_cells();
    view.show();
    EXPECT_EQ(measured_table_cells(), measured);
    TradeHistoryView fresh{history, selection, scheduler, ThemeMode::Light};
    fresh.resize(view.size());
    fresh.show();
    EXPECT_EQ(table_picture(view.table()), table_picture(fresh.table()));
}

// A window that has measured nothing yet, shown over more trades than a turn writes, and a new
// theme while shown: the table is held while the rows are written a few a turn, each turn
// measuring only its own, and then shows what a window that wrote them in one turn shows.
TEST_F(TradeHistoryViewTest, ARedrawOfMoreRowsThanATurnWritesHoldsTheTableTillTheyAreFitted) {
    trade(1.2, {1.15});
    for (const double close_at : {1.0, 1.3, 1.05, 1.15, 1.25, 1.12})
        trade(close_at);
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("UPDATE demo_positions SET symbol = 'EURUSD.WIDE.WIDE' "
                       "WHERE close_price < 1.01");
    })));
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 7);
    const int columns = view.table().columnCount();

    TradeHistoryView later{history, selection, scheduler, ThemeMode::Light};
    later.resize(view.size());
    later.set_shown_rows_a_turn(2);
    const auto write_in_turns = [&](const char* step, const auto& start) {
        SCOPED_TRACE(step);
        const std::uint64_t measured = measured_table_cells();
        const QString status = later.status_text();
        start();
        EXPECT_LE(measured_table_cells() - measured, std::uint64_t(2 * columns));
        EXPECT_TRUE(later.writing_in_turns());
        // Shown already, the table keeps what it showed; only now shown, it shows no rows.
        const bool held = !later.table().updatesEnabled() || later.table().viewport()->isHidden();
        EXPECT_TRUE(held);
        EXPECT_EQ(later.status_text(), status);
        int turns = 0;
        while (later.writing_in_turns() && turns < 100) {
            const std::uint64_t before = measured_table_cells();
            QCoreApplication::processEvents();
            EXPECT_LE(measured_table_cells() - before, std::uint64_t(2 * columns));
            ++turns;
        }
        // Seven trades, two a turn; the first two were written before the loop.
        EXPECT_EQ(turns, 3);
        EXPECT_TRUE(later.table().updatesEnabled());
        EXPECT_TRUE(later.table().viewport()->isVisible());
        EXPECT_EQ(table_picture(later.table()), table_picture(view.table()));
        EXPECT_EQ(later.status_text(), view.status_text());
        EXPECT_EQ(later.hint_text(), view.hint_text());
    };
    write_in_turns("the first show", [&] { later.show(); });
    write_in_turns("a new theme", [&] {
        for (TradeHistoryView* shown : {&view, &later})
            shown->apply_theme(ThemeMode::Dark);
        view.refresh_window(false);
        ASSERT_FALSE(view.writing_in_turns());
        later.refresh_window(false);
    });
}

// A window first shown over more trades than a turn writes, hidden before the last of them is
// written, and a refresh with one more trade while hidden: the turns go on hidden, and the show
// gives every row in its order, as a window that wrote them in one turn does.
TEST_F(TradeHistoryViewTest, AWindowHiddenWhileItsRowsAreWrittenShowsThemAllInOrderAgain) {
    trade(1.2, {1.15});
    for (const double close_at : {1.0, 1.3, 1.05, 1.15, 1.25, 1.12})
        trade(close_at);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 7);

    TradeHistoryView later{history, selection, scheduler, ThemeMode::Light};
    later.resize(view.size());
    later.set_shown_rows_a_turn(2);
    later.set_hidden_rows_a_turn(2);
    later.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(later.writing_in_turns());
    later.hide();
    trade(1.22);
    load();
    for (int turns = 0; later.writing_in_turns() && turns < 100; ++turns)
        QCoreApplication::processEvents();
    ASSERT_EQ(view.table().rowCount(), 8);

    later.show();
    EXPECT_FALSE(later.writing_in_turns());
    EXPECT_TRUE(later.table().updatesEnabled());
    EXPECT_TRUE(later.table().viewport()->isVisible());
    EXPECT_EQ(table_picture(later.table()), table_picture(view.table()));
    EXPECT_EQ(later.status_text(), view.status_text());
    EXPECT_EQ(later.hint_text(), view.hint_text());
}

// A window styled and filled while hidden, as one built ahead of its first showing is, shows the
// picture of one that was filled while shown, in either theme.
TEST_F(TradeHistoryViewTest, AWindowStyledAndFilledWhileHiddenShowsWhatOneFilledShownShows) {
    trade(1.2, {1.15});
    trade(1.0);
    trade(1.3);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 3);
    for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
        SCOPED_TRACE(theme == ThemeMode::Light ? "light" : "dark");
        view.apply_theme(theme);
        view.refresh_window(false);
        TradeHistoryView ahead{history, selection, scheduler, theme};
        ahead.resize(view.size());
        ahead.ensurePolished();
        ahead.refresh_window(false);
        for (int turns = 0; ahead.writing_in_turns() && turns < 100; ++turns)
            QCoreApplication::processEvents();
        ASSERT_EQ(ahead.table().rowCount(), 3);
        ahead.show();
        EXPECT_EQ(ahead.grab().toImage(), view.grab().toImage());
    }
}

// Over texts never measured, as after a start, a turn ends by the cells it measured as well as by
// its trades, a hidden one at fewer than a shown one, and the turn that fits the columns measures
// nothing new: the fit that ends a long write has a turn of its own. Shown while its rows are
// written hidden, or given one more trade then, the window goes on at the shown bound, or from
// what is there, and the table shows what one fit over every cell gives.
TEST_F(TradeHistoryViewTest, ATurnMeasuresNoMoreThanItsCellsAndTheFitMeasuresNothingNew) {
    trade(1.2, {1.15});
    for (const double close_at : {1.0, 1.3, 1.05, 1.15, 1.25, 1.12})
        trade(close_at);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 7);
    const auto columns = static_cast<std::uint64_t>(view.table().columnCount());

    enum class Step { Shown, Hidden, ShownMidWay, NewTradeMidWay };
    for (const Step step : {Step::Shown, Step::Hidden, Step::ShownMidWay, Step::NewTradeMidWay}) {
        SCOPED_TRACE(static_cast<int>(step));
        TradeHistoryView later{history, selection, scheduler, ThemeMode::Light};
        later.resize(view.size());
        // Shown, two trades' cells less one: a turn ends after two trades, and the last turn's one
        // trade is more than half of that. Hidden, one trade's: a turn ends after each.
        later.set_measured_cells_a_turn(2 * columns - 1);
        later.set_hidden_measured_cells_a_turn(columns);
        std::uint64_t measured = measured_table_cells();
        if (step == Step::Shown)
            later.show();
        else
            later.refresh_window(false);
        EXPECT_LE(measured_table_cells() - measured, 2 * columns);
        std::vector<std::uint64_t> turns;
        std::uint64_t most = step == Step::Shown ? 2 * columns : columns;
        std::uint64_t most_after_shown = 0;
        while (later.writing_in_turns() && turns.size() < 100) {
            if (turns.size() == 2 && step == Step::ShownMidWay) {
                measured = measured_table_cells();
                later.show();
                EXPECT_LE(measured_table_cells() - measured, 2 * columns);
                EXPECT_TRUE(later.table().viewport()->isHidden());
                most = 2 * columns;
            }
            if (turns.size() == 2 && step == Step::NewTradeMidWay) {
                trade(1.22);
                load();
                ASSERT_EQ(view.table().rowCount(), 8);
                // The rows move under the trades, and a trade may keep some of its measures.
                most = 2 * columns - 1;
            }
            measured = measured_table_cells();
            QCoreApplication::processEvents();
            turns.push_back(measured_table_cells() - measured);
            EXPECT_LE(turns.back(), most);
            if (later.isVisible())
                most_after_shown = std::max(most_after_shown, turns.back());
        }
        // Shown mid-way, the turns after measure more than the hidden bound lets one.
        if (step == Step::ShownMidWay)
            EXPECT_GT(most_after_shown, columns);
        if (step == Step::Shown) {
            // Two trades, then two, two, one, and the fit.
            ASSERT_EQ(turns.size(), 4u);
            EXPECT_EQ(turns.back(), 0u);
        } else if (step == Step::Hidden) {
            // One trade a turn, the first written by the first turn.
            EXPECT_EQ(turns.size(), 7u);
        }
        if (step == Step::Hidden || step == Step::NewTradeMidWay) {
            ASSERT_FALSE(later.isVisible());
            measured = measured_table_cells();
            later.show();
            EXPECT_EQ(measured_table_cells(), measured);
            EXPECT_FALSE(later.writing_in_turns());
        }
        EXPECT_TRUE(later.table().updatesEnabled());
        EXPECT_TRUE(later.table().viewport()->isVisible());
        EXPECT_EQ(table_picture(later.table()), table_picture(view.table()));
        EXPECT_EQ(later.status_text(), view.status_text());
        EXPECT_EQ(later.hint_text(), view.hint_text());
    }
}

TEST_F(TradeHistoryViewTest, ASortMarkWidensItsColumnThoughNoRowChanged) {
    trade(1.2);
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 1);
    const int column = trade_history_column_index(trade_history_columns(false), "status");
    const int before = view.table().columnWidth(column);
    click_header("status");
    const QString label = view.table().horizontalHeaderItem(column)->text();
    ASSERT_TRUE(label.contains(QString::fromUtf8("▲")) || label.contains(QString::fromUtf8("▼")));
    const int wanted =
        QFontMetrics(view.table().horizontalHeader()->font()).horizontalAdvance(label) + 26;
    EXPECT_GE(view.table().columnWidth(column), wanted) << before;
}

TEST_F(TradeHistoryViewTest, TheOverlayWidthIsTakenOnceABurstOfChangesEnds) {
    view.show();
    auto& box = *view.findChild<QSpinBox*>("tradeHistoryRrCandlesSpin");
    box.setValue(5);
    box.setValue(3);
    scheduler.advance(200ms);
    EXPECT_EQ(history.rr_candles(), 3);
    EXPECT_EQ(store->state().get_state("trade_history_pref:global:rr_candles").value(), "3");
    box.setValue(7);
    scheduler.advance(100ms);
    EXPECT_EQ(history.rr_candles(), 3);
    scheduler.advance(100ms);
    EXPECT_EQ(history.rr_candles(), 7);
    EXPECT_EQ(store->state().get_state("trade_history_pref:global:rr_candles").value(), "7");
}

TEST_F(TradeHistoryViewTest, ADateTypedButNotConfirmedCountsForRefresh) {
    show_loaded();
    auto* from = view.findChildren<QDateEdit*>().at(0);
    from->setFocus();
    from->selectAll();
    QTest::keyClicks(from, "2026-01-10");
    EXPECT_EQ(history.shown_from(), from->date()) << "nothing is taken before the refresh";
    auto* refresh = view.findChild<QPushButton*>();
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(history.shown_from(), QDate(2026, 1, 10));
    EXPECT_EQ(history.selected_preset(), "custom");
    EXPECT_EQ(store->state().get_state("trade_history_pref:morvane:demo:1001:from").value(),
              "2026-01-10");
}

TEST_F(TradeHistoryViewTest, TheDockOpensAtItsInitialHeightAndKeepsTheTableUsable) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1600, 900);
    auto* dock = new QDockWidget("Trade History", &window);
    dock->setWidget(new TradeHistoryView(history, selection, scheduler, ThemeMode::Light));
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    QApplication::processEvents();
    EXPECT_NEAR(dock->height(), 330, 2);
    // The table's layout asks for more room than the dock's own minimum.
    EXPECT_GE(dock->minimumWidth(), 980);
    EXPECT_EQ(dock->minimumHeight(), 260);

    auto* floating = new QDockWidget("Trade History");
    floating->setFloating(true);
    floating->setWidget(new TradeHistoryView(history, selection, scheduler, ThemeMode::Light));
    floating->show();
    QApplication::processEvents();
    EXPECT_EQ(floating->size(), QSize(1380, 330));
    delete floating;
}

TEST_F(TradeHistoryViewTest, MarkupInAStatusOrACommentIsShownAsTyped) {
    // A relay's error may hold markup, which is shown as it came.
    EXPECT_EQ(view.findChild<QLabel*>("tradeHistoryStatus")->textFormat(), Qt::PlainText);

    trade(1.2);
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("UPDATE demo_positions SET comment = '<b>hedge</b> & <i>run</i>'");
    })));
    show_loaded();
    ASSERT_EQ(view.table().rowCount(), 1);
    const int column = trade_history_column_index(trade_history_columns(false), "comment");
    const QString tip = view.table().item(0, column)->toolTip();
    EXPECT_TRUE(tip.contains("&lt;b&gt;hedge&lt;/b&gt; &amp; &lt;i&gt;run&lt;/i&gt;"))
        << tip.toStdString();
}

} // namespace
} // namespace morvane
