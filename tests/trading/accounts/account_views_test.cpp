// The Accounts dock, the Live Trades view and the manager, as the trader sees and uses them.
#include "accounts_fixture.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/ui/apply_theme.h"
#include "support/child_widget.h"
#include "trading/accounts/ui/account_message_box.h"
#include "trading/accounts/ui/accounts_dock_view.h"
#include "trading/accounts/ui/live_trades_cell_stock.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/accounts/ui/trade_accounts_dialog.h"
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace morvane {
namespace {

QStringList texts(const std::vector<QTreeWidgetItem*>& items) {
    QStringList list;
    for (const QTreeWidgetItem* item : items)
        list << item->text(0);
    return list;
}

// The colour that a widget paints most: the ink of a text on a clear background.
QString ink(QWidget& widget) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) == 255)
                ++counts[pixel];
    if (counts.empty())
        return {};
    const auto most = std::ranges::max_element(
        counts, [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor(most->first).name(QColor::HexRgb).toUpper();
}

// Each row of Live Trades as the trader sees it, the profit's painted colour included, after the
// status and summary lines.
std::vector<QStringList> live_cells(const LiveTradesView& shown) {
    std::vector<QStringList> all{{shown.status_text(), shown.summary_text()}};
    const QTableWidget& table = shown.table();
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < LiveTradesView::ACTION_COLUMN; ++column)
            cells << table.item(row, column)->text();
        auto& label = child<QLabel>(*table.cellWidget(row, LiveTradesView::PL_COLUMN));
        const QWidget& close = *table.cellWidget(row, LiveTradesView::ACTION_COLUMN);
        cells << label.text() << label.property("plTone").toString() << ink(label)
              << close.property("ticket").toString()
              << QString::number(child<QPushButton>(close, "liveTradesCloseBtn").isEnabled());
        all.push_back(cells);
    }
    return all;
}

// Counts the events of some kinds that reach a widget or any inside it.
class EventCounter : public QObject {
public:
    EventCounter(QWidget& inside, std::set<QEvent::Type> types)
        : _inside(inside), _types(std::move(types)) {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (_types.contains(event->type()) && watched->isWidgetType() &&
            (watched == &_inside || _inside.isAncestorOf(static_cast<QWidget*>(watched))))
            ++count;
        return false;
    }

private:
    QWidget& _inside;
    std::set<QEvent::Type> _types;
};

// What restyling a widget sends it.
const std::set<QEvent::Type> RESTYLED{QEvent::Polish, QEvent::StyleChange, QEvent::PaletteChange,
                                      QEvent::FontChange};

QStringList groups(const QTreeWidget& tree) {
    QStringList list;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        list << tree.topLevelItem(i)->text(0);
    return list;
}

class ViewsTest : public AccountsTest {
protected:
    AccountsDockView dock{selection, store->demo_accounts(), store->linked_accounts(),
                          ThemeMode::Light};
};

TEST_F(ViewsTest, WithNothingCachedTheDockShowsFourGroupsAndTheSwitchGreysTwo) {
    EXPECT_EQ(groups(dock.tree()), (QStringList{"Morvane Data", "Demo Accounts (0)",
                                                "Remote Accounts (0) - Temporarily Disabled",
                                                "Broker Accounts (0) - Temporarily Disabled"}));
    EXPECT_EQ(texts(dock.leaf_items()),
              (QStringList{"Only data from morVane servers", "Manage demo accounts...",
                           "Manage remote accounts...", "Manage broker accounts..."}));
    EXPECT_FALSE(dock.leaf_items()[2]->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(dock.hint_text(), "0 demo account(s) cached | 0 remote account(s) synced | 0 broker "
                                "account(s) saved.");
    EXPECT_EQ(dock.tree().currentItem(), dock.leaf_items()[0]);
}

TEST_F(ViewsTest, GroupRowsShowTheirBand) {
    dock.resize(320, 480);
    dock.show();
    QTreeWidget& tree = dock.tree();
    QTreeWidgetItem* group = tree.topLevelItem(1);
    const QRect row = tree.visualItemRect(group);
    ASSERT_TRUE(row.isValid());
    const QImage image = tree.viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(row.center().x(), row.center().y() - 4)).name(), "#e5e7eb");
    EXPECT_EQ(QColor(image.pixel(row.right() - 12, row.center().y())).name(), "#e5e7eb");

    // A new theme gives the rows its own colours.
    dock.apply_theme(ThemeMode::Dark);
    const QImage dark = tree.viewport()->grab().toImage();
    const QRect dark_row = tree.visualItemRect(tree.topLevelItem(1));
    EXPECT_EQ(QColor(dark.pixel(dark_row.center().x(), dark_row.center().y() - 4)).name(),
              "#3f3320");
}

// The menu reads the caches and hands them to the dock; a new theme draws the rows kept.
TEST_F(ViewsTest, TheDockShowsTheAccountsItIsGivenAndANewThemeDrawsThemWithoutARead) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    dock.show_trade_accounts(
        read_cached_accounts(store->demo_accounts(), store->linked_accounts()));
    EXPECT_EQ(texts(dock.leaf_items()).mid(2, 1), QStringList{"mVn-Demo-1001"});

    cache_demo_accounts({Json{{"account_no", "1001"}}, Json{{"account_no", "1002"}}});
    dock.apply_theme(ThemeMode::Dark);
    EXPECT_EQ(groups(dock.tree())[1], "Demo Accounts (1)");
    EXPECT_EQ(dock.tree().topLevelItem(1)->background(0).color().name(), "#3f3320");

    dock.refresh_trade_accounts_dock();
    EXPECT_EQ(groups(dock.tree())[1], "Demo Accounts (2)");
}

TEST_F(ViewsTest, APickSelectsTheAccountAndTheTreeFollowsTheSelection) {
    cache_demo_accounts({Json{{"account_no", "1001"}},
                         Json{{"account_no", "1002"}, {"display_name", "<b>Two</b>"}}});
    dock.refresh_trade_accounts_dock();
    const auto leaves = dock.leaf_items();
    ASSERT_EQ(texts(leaves).mid(2, 2), (QStringList{"mVn-Demo-1001", "<b>Two</b>"}));
    dock.tree().setCurrentItem(leaves[3]);
    EXPECT_EQ(selection.selection().key, "morvane:demo:1002");

    selection.select_morvane();
    EXPECT_EQ(dock.tree().currentItem(), dock.leaf_items()[0]);

    // A manage row opens the manager and never stays selected.
    QSignalSpy managers(&selection, &AccountSelection::manager_requested);
    dock.tree().setCurrentItem(dock.leaf_items()[1]);
    EXPECT_EQ(managers.count(), 1);
    EXPECT_EQ(dock.tree().currentItem(), dock.leaf_items()[0]);
}

TEST_F(ViewsTest, TheLiveTradesViewShowsTheBookNewestFirst) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.show();
    EXPECT_EQ(view.status_text(), "Not connected to a Trade Account.");
    EXPECT_EQ(view.summary_text(),
              "Select a Trade Account from the Accounts tab and wait for -> Connected.");

    selection.select_demo("1001");
    PositionRow older;
    older.ticket = 7;
    older.symbol = "EURUSD";
    older.price_open = 1.10000;
    older.profit = 12.5;
    older.time_msc = 1000'000;
    PositionRow newer = older;
    newer.ticket = 8;
    newer.symbol = "USDJPY";
    newer.side = Side::Sell;
    newer.price_open = 150.1234;
    newer.profit = 0;
    newer.time_msc = 2000'000;
    monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(),
         .ok = true,
         .positions = {older, newer},
         .account_info = TradeAccountInfo{.balance = 1000, .equity = 1000},
         .account_ok = true});
    view.refresh_live_trades_window();

    const QTableWidget& table = view.table();
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(0, 0)->text(), "8");
    EXPECT_EQ(table.item(0, 2)->text(), "SELL");
    EXPECT_EQ(table.item(0, 4)->text(), "150.123");
    EXPECT_EQ(table.item(1, 4)->text(), "1.1");
    EXPECT_EQ(table.item(0, 8)->text(), "0.00");
    EXPECT_EQ(table.item(1, 8)->text(), "+12.50");
    EXPECT_EQ(table.item(1, 9)->text(), "-");
    EXPECT_EQ(view.status_text(), "Monitoring 2 open position(s).");
    EXPECT_TRUE(view.summary_text().startsWith("Balance 1000.00   |   Equity 1000.00"));
    EXPECT_TRUE(view.summary_text().contains("Margin Level ∞"));
    // Order entry binds the close buttons.
    EXPECT_FALSE(child<QPushButton>(*table.cellWidget(0, 14), "liveTradesCloseBtn").isEnabled());
    std::set<Ticket> closing;
    std::vector<std::pair<Ticket, QString>> requests;
    view.set_close_in_flight([&](Ticket ticket) { return closing.contains(ticket); });
    view.set_close_request([&](Ticket ticket, const QString& symbol) {
        requests.emplace_back(ticket, symbol);
        closing.insert(ticket);
    });
    QPushButton* button = &child<QPushButton>(*table.cellWidget(0, 14), "liveTradesCloseBtn");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(requests, (std::vector<std::pair<Ticket, QString>>{{8, "USDJPY"}}));
    button = &child<QPushButton>(*table.cellWidget(0, 14), "liveTradesCloseBtn");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "…");
    EXPECT_TRUE(child<QPushButton>(*table.cellWidget(1, 14), "liveTradesCloseBtn").isEnabled());
    // The close failed: the next redraw offers it again.
    closing.clear();
    view.refresh_live_trades_window();
    EXPECT_TRUE(child<QPushButton>(*table.cellWidget(0, 14), "liveTradesCloseBtn").isEnabled());
}

// A position opened or closed moves the rows of the others, which keep their cells: remaking
// them all, close buttons and column fit included, stopped the window for over 100 ms.
TEST_F(ViewsTest, OtherLiveTradesKeepTheirRowsWhenAPositionComesOrGoes) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.set_close_request([](Ticket, const QString&) {});
    view.show();
    const QTableWidget& table = view.table();
    const int close = LiveTradesView::ACTION_COLUMN;
    const auto show = [&](std::initializer_list<Ticket> tickets) {
        std::vector<PositionRow> rows;
        for (const Ticket ticket : tickets)
            rows.push_back({.ticket = ticket, .symbol = "EURUSD", .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
        view.refresh_live_trades_window();
    };
    const auto tickets = [&] {
        QStringList shown;
        for (int row = 0; row < table.rowCount(); ++row)
            shown << table.item(row, 0)->text();
        return shown.join(' ');
    };
    show({1, 2});
    const QWidget* first = table.cellWidget(1, close);
    const QWidget* second = table.cellWidget(0, close);

    show({1, 2, 3});
    EXPECT_EQ(tickets(), "3 2 1");
    EXPECT_EQ(table.cellWidget(1, close), second);
    EXPECT_EQ(table.cellWidget(2, close), first);

    show({1, 3});
    EXPECT_EQ(tickets(), "3 1");
    EXPECT_EQ(table.cellWidget(1, close), first);
    EXPECT_EQ(table.cellWidget(1, close)->property("ticket").toLongLong(), 1);

    // One new above the others, then all but one gone.
    show({4, 1, 3});
    EXPECT_EQ(tickets(), "4 3 1");
    show({3});
    EXPECT_EQ(tickets(), "3");
    EXPECT_EQ(table.cellWidget(0, close)->property("ticket").toLongLong(), 3);
}

// A layout places every cell widget of the table, in sight or not, and the style laid out each
// cell's text to find where: a few thousand positions stopped the window for that alone. The
// places found once for a look of the cells stand for every cell of that look, and stand where
// the style itself puts them after rows come above, in the other theme and in taller rows, for
// the cells kept hidden far from sight as well.
TEST_F(ViewsTest, LiveTradesCellsStandWhereTheStylePlacesThemAsRowsThemesAndSizesChange) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.set_close_request([](Ticket, const QString&) {});
    view.resize(1200, 500);
    view.show();
    QTableWidget& table = view.table();
    const auto show = [&](int first, int count) {
        std::vector<PositionRow> rows;
        for (int ticket = first; ticket < first + count; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                            .profit = ticket % 3 ? -1.5 * ticket : 1e4 * ticket,
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
        view.refresh_live_trades_window();
        // The cells owed come in posted turns, the table's layout at its timer.
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    const auto places = [&] {
        QStringList all;
        for (int row = 0; row < table.rowCount(); ++row)
            for (const int column : {LiveTradesView::PL_COLUMN, LiveTradesView::ACTION_COLUMN}) {
                const QRect place = table.cellWidget(row, column)->geometry();
                all << QString("%1,%2: %3,%4 %5x%6")
                           .arg(row)
                           .arg(column)
                           .arg(place.x())
                           .arg(place.y())
                           .arg(place.width())
                           .arg(place.height());
            }
        return all.join('\n');
    };
    // The places the style gives, each cell's own text laid out.
    QStyledItemDelegate plain;
    const auto style_places = [&] {
        QAbstractItemDelegate* kept = table.itemDelegate();
        table.setItemDelegate(&plain);
        QMetaObject::invokeMethod(&table, "updateEditorGeometries");
        const QString all = places();
        table.setItemDelegate(kept);
        QMetaObject::invokeMethod(&table, "updateEditorGeometries");
        return all;
    };
    show(10, 30);
    EXPECT_EQ(places(), style_places());
    show(10, 40); // Ten more above the others.
    EXPECT_EQ(places(), style_places());
    view.apply_theme(ThemeMode::Light);
    show(5, 40);
    EXPECT_EQ(places(), style_places());
    table.verticalHeader()->setDefaultSectionSize(44);
    QCoreApplication::processEvents();
    EXPECT_EQ(places(), style_places());
    EXPECT_EQ(table.cellWidget(3, LiveTradesView::ACTION_COLUMN)->height(),
              table.cellWidget(30, LiveTradesView::ACTION_COLUMN)->height());

    // Far from sight the cells are hidden; scrolled into sight they show where they belong.
    const int last = table.rowCount() - 1;
    EXPECT_TRUE(table.cellWidget(0, LiveTradesView::ACTION_COLUMN)->isVisible());
    EXPECT_FALSE(table.cellWidget(last, LiveTradesView::ACTION_COLUMN)->isVisible());
    table.scrollToBottom();
    QCoreApplication::processEvents();
    for (const int column : {LiveTradesView::PL_COLUMN, LiveTradesView::ACTION_COLUMN}) {
        EXPECT_TRUE(table.cellWidget(last, column)->isVisible()) << column;
        EXPECT_FALSE(table.cellWidget(0, column)->isVisible()) << column;
    }
    EXPECT_EQ(places(), style_places());
}

// A dropped stream empties the book until the session is back; the positions then return in the
// cells they had. Made anew, the cells of a few hundred rows took well over 100 ms to style.
TEST_F(ViewsTest, PositionsBackAfterTheBookWasEmptiedReturnInTheCellsTheyHad) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    // The cells a redraw makes are bounded here by their count alone, however slow the build.
    view.set_turn_clock(clock);
    std::vector<Ticket> requests;
    view.set_close_request([&](Ticket ticket, const QString&) { requests.push_back(ticket); });
    view.show();
    const QTableWidget& table = view.table();
    const auto show = [&](int count) {
        std::vector<PositionRow> rows;
        for (Ticket ticket = 1; ticket <= count; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = "EURUSD",
                            .profit = 1.5 - ticket,
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
        view.refresh_live_trades_window();
    };
    show(20);
    std::set<const QWidget*> made;
    for (int row = 0; row < table.rowCount(); ++row)
        for (const int column : {LiveTradesView::PL_COLUMN, LiveTradesView::ACTION_COLUMN})
            made.insert(table.cellWidget(row, column));
    ASSERT_EQ(made.size(), 40u);
    std::vector<QPointer<const QWidget>> alive(made.begin(), made.end());

    monitor.stop_live_trades_monitor();
    view.refresh_live_trades_window();
    ASSERT_EQ(table.rowCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Set aside, none of them closes a position.
    for (QPushButton* button : view.findChildren<QPushButton*>("liveTradesCloseBtn"))
        EXPECT_FALSE(button->isVisible() && button->isEnabled());

    show(12);
    ASSERT_EQ(table.rowCount(), 12);
    for (int row = 0; row < table.rowCount(); ++row) {
        for (const int column : {LiveTradesView::PL_COLUMN, LiveTradesView::ACTION_COLUMN})
            EXPECT_TRUE(made.contains(table.cellWidget(row, column))) << "row " << row;
        const Ticket ticket = table.item(row, 0)->text().toLongLong();
        EXPECT_EQ(child<QLabel>(*table.cellWidget(row, LiveTradesView::PL_COLUMN)).text(),
                  table.item(row, LiveTradesView::PL_COLUMN)->text());
        EXPECT_EQ(child<QLabel>(*table.cellWidget(row, LiveTradesView::PL_COLUMN))
                      .property("plTone")
                      .toString(),
                  ticket == 1 ? "gain" : "loss");
    }
    EXPECT_EQ(std::ranges::count_if(alive, [](const auto& cell) { return !cell; }), 0);
    auto& third = child<QPushButton>(*table.cellWidget(2, LiveTradesView::ACTION_COLUMN),
                                     "liveTradesCloseBtn");
    ASSERT_TRUE(third.isEnabled());
    third.click();
    EXPECT_EQ(requests, std::vector<Ticket>{table.item(2, 0)->text().toLongLong()});
}

// More rows than the view keeps spares for all go in one poll: none of their cells is destroyed in
// that turn, the spares past the number kept go over the turns after, and the positions that come
// next show their own texts and close their own tickets.
TEST_F(ViewsTest, ABookEmptiedOfMoreRowsThanSparesKeepsItsCellsInTheTurnAndTrimsThemAfter) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    std::vector<Ticket> requests;
    view.set_close_request([&](Ticket ticket, const QString&) { requests.push_back(ticket); });
    view.show();
    const QTableWidget& table = view.table();
    const auto show = [&](Ticket first, int count) {
        std::vector<PositionRow> rows;
        for (Ticket ticket = first; ticket < first + count; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = "EURUSD",
                            .profit = 1.5 - static_cast<double>(ticket % 3),
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
        view.refresh_live_trades_window();
        for (int turn = 0; turn < 40; ++turn)
            QCoreApplication::sendPostedEvents();
    };
    show(1, 520);
    std::vector<QPointer<const QWidget>> made;
    for (int row = 0; row < table.rowCount(); ++row)
        for (const int column : {LiveTradesView::PL_COLUMN, LiveTradesView::ACTION_COLUMN})
            made.emplace_back(table.cellWidget(row, column));
    ASSERT_EQ(std::ranges::count_if(made, [](const auto& cell) { return !cell; }), 0);
    const auto alive = [&] {
        return std::ranges::count_if(made, [](const auto& cell) { return !cell.isNull(); });
    };

    monitor.stop_live_trades_monitor();
    view.refresh_live_trades_window();
    ASSERT_EQ(table.rowCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(alive(), 1040);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(alive(), 1000);
    for (QPushButton* button : view.findChildren<QPushButton*>("liveTradesCloseBtn"))
        EXPECT_FALSE(button->isVisible() && button->isEnabled());

    show(2000, 30);
    ASSERT_EQ(table.rowCount(), 30);
    for (int row = 0; row < table.rowCount(); ++row) {
        const Ticket ticket = table.item(row, 0)->text().toLongLong();
        const QWidget& close = *table.cellWidget(row, LiveTradesView::ACTION_COLUMN);
        EXPECT_EQ(close.property("ticket").toLongLong(), ticket) << "row " << row;
        EXPECT_EQ(child<QLabel>(*table.cellWidget(row, LiveTradesView::PL_COLUMN)).text(),
                  table.item(row, LiveTradesView::PL_COLUMN)->text());
    }
    child<QPushButton>(*table.cellWidget(7, LiveTradesView::ACTION_COLUMN), "liveTradesCloseBtn")
        .click();
    EXPECT_EQ(requests, std::vector<Ticket>{table.item(7, 0)->text().toLongLong()});
}

// After a reconnect the same positions come back, in another order and some closed meanwhile. Each
// takes back the cells that showed it, which show its texts already, so that they are not laid
// out and shaped again, and the table is that of a view drawn afresh, in both themes.
TEST_F(ViewsTest, PositionsThatComeBackTakeTheirOwnCellsAndShowWhatAFreshViewShows) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    const auto apply = [&](const std::vector<Ticket>& tickets) {
        std::vector<PositionRow> rows;
        for (const Ticket ticket : tickets)
            rows.push_back({.ticket = ticket,
                            .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                            .volume = 0.01 * static_cast<double>(ticket),
                            .price_open = ticket % 2 ? 1.1 : 2640.5,
                            .profit = ticket % 3 ? 4.25 * static_cast<double>(ticket) : -1.5,
                            .time_msc = (ticket % 5) * 1000 + ticket});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    std::vector<Ticket> requests;
    const auto show = [&](LiveTradesView& shown) {
        shown.set_close_request([&](Ticket ticket, const QString&) { requests.push_back(ticket); });
        shown.resize(1400, 1400);
        shown.show();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    const auto cells = live_cells;
    std::vector<Ticket> tickets;
    for (Ticket ticket = 1; ticket <= 40; ++ticket)
        tickets.push_back(ticket);
    apply(tickets);
    LiveTradesView view(book, selection, ThemeMode::Dark);
    show(view);
    const QTableWidget& table = view.table();
    // The cells that showed each position.
    std::map<Ticket, std::pair<const QWidget*, const QWidget*>> cells_of;
    for (int row = 0; row < table.rowCount(); ++row)
        cells_of[table.item(row, 0)->text().toLongLong()] = {
            table.cellWidget(row, LiveTradesView::PL_COLUMN),
            table.cellWidget(row, LiveTradesView::ACTION_COLUMN)};
    ASSERT_EQ(cells_of.size(), 40u);

    monitor.stop_live_trades_monitor();
    view.refresh_live_trades_window();
    ASSERT_EQ(table.rowCount(), 0);
    QCoreApplication::processEvents();
    // Back without the positions closed meanwhile.
    std::erase_if(tickets, [](Ticket ticket) { return ticket % 7 == 0; });
    monitor.start_live_trades_monitor();
    apply(tickets);
    // A cell given another position's texts lays out its label again, its text shaped anew.
    struct Relaid : QObject {
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest &&
                watched->objectName().startsWith("liveTradesPlWrap"))
                ++count;
            return false;
        }
    } relaid;
    qApp->installEventFilter(&relaid);
    view.refresh_live_trades_window();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&relaid);
    EXPECT_EQ(relaid.count, 0) << "a returning position's cell was laid out again";
    ASSERT_EQ(table.rowCount(), static_cast<int>(tickets.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const Ticket ticket = table.item(row, 0)->text().toLongLong();
        EXPECT_EQ(table.cellWidget(row, LiveTradesView::PL_COLUMN), cells_of[ticket].first)
            << "ticket " << ticket;
        EXPECT_EQ(table.cellWidget(row, LiveTradesView::ACTION_COLUMN), cells_of[ticket].second)
            << "ticket " << ticket;
    }
    {
        LiveTradesView fresh(book, selection, ThemeMode::Dark);
        show(fresh);
        EXPECT_EQ(cells(view), cells(fresh));
    }
    view.apply_theme(ThemeMode::Light);
    QCoreApplication::processEvents();
    {
        LiveTradesView fresh(book, selection, ThemeMode::Light);
        show(fresh);
        EXPECT_EQ(cells(view), cells(fresh));
    }
    requests.clear();
    child<QPushButton>(*table.cellWidget(5, LiveTradesView::ACTION_COLUMN), "liveTradesCloseBtn")
        .click();
    EXPECT_EQ(requests, std::vector<Ticket>{table.item(5, 0)->text().toLongLong()});
}

// A theme switched while the gateway was away leaves the kept cells of the rows taken out hidden,
// and each is restyled against the application's sheet as the table shows it again: a few hundred
// positions back at once held the window for over 100 ms. The redraw restyles no more of them than
// it would make new cells, those in sight first, and the rest follow in the turns after; the
// table ends as a fresh view draws it, each position in its own cells.
TEST_F(ViewsTest, PositionsBackAfterAThemeSwitchTakeTheirRestyledCellsOverTurns) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    const auto apply = [&] {
        std::vector<PositionRow> rows;
        for (Ticket ticket = 1; ticket <= 200; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                            .volume = 0.1,
                            .price_open = 1.1,
                            .profit = ticket % 3 ? 2.5 * static_cast<double>(ticket) : -1.5,
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    const auto show = [](LiveTradesView& shown) {
        shown.set_close_request([](Ticket, const QString&) {});
        shown.resize(1400, 600);
        shown.show();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    // The other tests measure texts in the application's own font.
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    apply_theme(*qApp, ThemeMode::Dark);
    apply();
    LiveTradesView view(book, selection, ThemeMode::Dark);
    show(view);
    const QTableWidget& table = view.table();
    std::map<Ticket, std::pair<const QWidget*, const QWidget*>> cells_of;
    for (int row = 0; row < table.rowCount(); ++row)
        cells_of[table.item(row, 0)->text().toLongLong()] = {
            table.cellWidget(row, LiveTradesView::PL_COLUMN),
            table.cellWidget(row, LiveTradesView::ACTION_COLUMN)};
    ASSERT_EQ(cells_of.size(), 200u);

    monitor.stop_live_trades_monitor();
    view.refresh_live_trades_window();
    ASSERT_EQ(table.rowCount(), 0);
    QCoreApplication::processEvents();
    apply_theme(*qApp, ThemeMode::Light, [&] { view.apply_theme(ThemeMode::Light); });
    monitor.start_live_trades_monitor();
    apply();
    {
        const EventCounter restyled(view, {QEvent::StyleChange});
        view.refresh_live_trades_window();
        // Each cell is two widgets: its frame and its label or button.
        EXPECT_LE(restyled.count, 2 * 64) << "the cells of every row were restyled at once";
    }
    ASSERT_EQ(table.rowCount(), 200);
    const int in_sight = table.rowAt(table.viewport()->height() - 1);
    ASSERT_GT(in_sight, 8);
    for (int row = 0; row <= in_sight; ++row) {
        EXPECT_TRUE(table.cellWidget(row, LiveTradesView::PL_COLUMN)) << "row " << row;
        EXPECT_TRUE(table.cellWidget(row, LiveTradesView::ACTION_COLUMN)) << "row " << row;
    }
    for (int turn = 0; turn < 40; ++turn)
        QCoreApplication::processEvents();
    for (int row = 0; row < table.rowCount(); ++row) {
        const Ticket ticket = table.item(row, 0)->text().toLongLong();
        EXPECT_EQ(table.cellWidget(row, LiveTradesView::PL_COLUMN), cells_of[ticket].first)
            << "ticket " << ticket;
        EXPECT_EQ(table.cellWidget(row, LiveTradesView::ACTION_COLUMN), cells_of[ticket].second)
            << "ticket " << ticket;
    }
    {
        LiveTradesView fresh(book, selection, ThemeMode::Light);
        show(fresh);
        EXPECT_EQ(live_cells(view), live_cells(fresh));
        EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());
    }
    qApp->setStyleSheet({});
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}

// A theme switched while Live Trades was hidden left every cell widget of its rows as it was, and
// showing the view restyled them all against the application's sheet in the turn of the show: 56
// to 77 ms with 300 positions. The rows in sight are restyled as the view appears, the others over
// the turns that follow and a row scrolled into sight before its turn as it comes; every row ends
// as a view built in the new theme draws it, and each close button closes its position throughout.
TEST_F(ViewsTest, AViewShownAfterAHiddenThemeSwitchRestylesTheRowsInSightFirstAndTheRestOverTurns) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    std::map<Ticket, PositionRow> positions;
    const auto open = [&](Ticket ticket) {
        // Without a sign the profit takes the colour of the sheet's labels.
        positions[ticket] = {.ticket = ticket,
                             .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                             .volume = 0.1,
                             .price_open = 1.1,
                             .profit = ticket % 4 ? 2.5 * static_cast<double>(ticket) : 0,
                             .time_msc = ticket * 1000};
    };
    const auto apply = [&] {
        std::vector<PositionRow> rows;
        for (const auto& [ticket, position] : positions)
            rows.push_back(position);
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    std::vector<Ticket> requests;
    const auto turns = [](int count) {
        for (int turn = 0; turn < count; ++turn)
            QCoreApplication::processEvents();
    };
    const auto show = [&](LiveTradesView& shown) {
        // The redraws are bounded by their counts alone, however slow the build: a redraw out of
        // time would leave the fit of the rows in sight to a turn of its own.
        shown.set_turn_clock(clock);
        shown.set_close_request([&](Ticket ticket, const QString&) { requests.push_back(ticket); });
        shown.resize(1400, 600);
        shown.show();
    };
    // What the cells of a row look like.
    const auto look = [](const QTableWidget& table, int row) {
        return std::pair{table.cellWidget(row, LiveTradesView::PL_COLUMN)->grab().toImage(),
                         table.cellWidget(row, LiveTradesView::ACTION_COLUMN)->grab().toImage()};
    };
    const auto waits = [](const QTableWidget& table, int row) {
        return restyle_waits_for_show(*table.cellWidget(row, LiveTradesView::PL_COLUMN)) ||
               restyle_waits_for_show(*table.cellWidget(row, LiveTradesView::ACTION_COLUMN));
    };
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    apply_theme(*qApp, ThemeMode::Dark);
    for (Ticket ticket = 1; ticket <= 200; ++ticket)
        open(ticket);
    apply();
    LiveTradesView view(book, selection, ThemeMode::Dark);
    show(view);
    turns(40);
    QTableWidget& table = view.table();
    ASSERT_EQ(table.rowCount(), 200);

    enum class Then { Wait, ScrollToTheEnd, OpenAndClose };
    ThemeMode theme = ThemeMode::Dark;
    for (const Then then : {Then::Wait, Then::ScrollToTheEnd, Then::OpenAndClose}) {
        SCOPED_TRACE(static_cast<int>(then));
        view.hide();
        theme = theme == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark;
        apply_theme(*qApp, theme, [&] { view.apply_theme(theme); });
        view.show();
        ASSERT_EQ(table.rowCount(), 200);
        int waiting = 0;
        for (int row = 0; row < table.rowCount(); ++row)
            waiting += waits(table, row);
        EXPECT_GT(waiting, 100) << "the show restyled the cells of every row";
        // The rows in sight now, and how they look once laid out, as they are before a paint.
        std::map<Ticket, std::pair<QImage, QImage>> seen;
        const auto note_in_sight = [&] {
            table.doItemsLayout();
            const int below = table.rowAt(table.viewport()->height() - 1);
            const int last = below < 0 ? table.rowCount() - 1 : below;
            ASSERT_GT(last, table.rowAt(0) + 8);
            for (int row = table.rowAt(0); row <= last; ++row) {
                EXPECT_FALSE(waits(table, row)) << "row " << row << " in sight";
                seen[table.item(row, 0)->text().toLongLong()] = look(table, row);
            }
        };
        note_in_sight();
        // The last row, out of sight and waiting, and the first, in sight.
        requests.clear();
        child<QPushButton>(*table.cellWidget(199, LiveTradesView::ACTION_COLUMN),
                           "liveTradesCloseBtn")
            .click();
        child<QPushButton>(*table.cellWidget(0, LiveTradesView::ACTION_COLUMN),
                           "liveTradesCloseBtn")
            .click();
        EXPECT_EQ(requests, (std::vector<Ticket>{table.item(199, 0)->text().toLongLong(),
                                                 table.item(0, 0)->text().toLongLong()}));
        if (then == Then::ScrollToTheEnd) {
            table.scrollToBottom();
            ASSERT_GT(table.rowAt(0), 150);
            note_in_sight();
            table.scrollToTop();
        } else if (then == Then::OpenAndClose) {
            turns(1);
            // Rows in sight and out of it end, and new ones push the rest down.
            for (const Ticket ticket : {Ticket(195), Ticket(120), Ticket(40), Ticket(2)})
                positions.erase(ticket);
            for (Ticket ticket = 1000; ticket < 1006; ++ticket)
                open(ticket);
            apply();
            view.refresh_live_trades_window();
            seen.clear();
            note_in_sight();
        }
        turns(40);
        LiveTradesView fresh(book, selection, theme);
        show(fresh);
        turns(40);
        ASSERT_EQ(fresh.table().rowCount(), table.rowCount());
        for (int row = 0; row < table.rowCount(); ++row) {
            const Ticket ticket = table.item(row, 0)->text().toLongLong();
            ASSERT_EQ(fresh.table().item(row, 0)->text().toLongLong(), ticket);
            EXPECT_FALSE(waits(table, row)) << "ticket " << ticket;
            const auto drawn = look(fresh.table(), row);
            EXPECT_TRUE(look(table, row) == drawn) << "ticket " << ticket;
            if (const auto at_once = seen.find(ticket); at_once != seen.end())
                EXPECT_TRUE(at_once->second == drawn) << "ticket " << ticket << " in sight";
        }
    }
    qApp->setStyleSheet({});
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}

// Polls come in bursts (a stream back after a drop, the follow-ups of an order). Each change of the
// book redrew and refitted the table at once, 100 ms and more with a few dozen positions; a
// burst is now drawn once, after its last change, and looks as a redraw of that book would.
TEST_F(ViewsTest, ABurstOfChangesToTheBookIsDrawnOnceAsItStandsAfterTheLast) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.set_close_request([](Ticket, const QString&) {});
    view.show();
    QObject::connect(&book, &LiveBook::changed, &view,
                     &LiveTradesView::refresh_live_trades_window_soon);
    QSignalSpy fits(&view, &LiveTradesView::layout_refreshed);
    const auto apply = [&](int count, double profit) {
        std::vector<PositionRow> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({.ticket = i,
                            .symbol = i % 2 ? "EURUSD" : "XAUUSD",
                            .volume = 0.01 * i,
                            .price_open = 1.1,
                            .profit = profit * i,
                            .time_msc = i * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    for (int count = 1; count <= 6; ++count)
        apply(count, count % 2 ? 1.5 : -2.25);
    EXPECT_EQ(view.table().rowCount(), 0) << "drawn before the burst was over";
    QCoreApplication::processEvents();
    EXPECT_EQ(fits.count(), 1);

    LiveTradesView direct(book, selection, ThemeMode::Dark);
    direct.set_close_request([](Ticket, const QString&) {});
    direct.show();
    const auto cells = [](const LiveTradesView& shown) {
        QStringList all{shown.status_text(), shown.summary_text()};
        const QTableWidget& table = shown.table();
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < LiveTradesView::ACTION_COLUMN; ++column)
                all << table.item(row, column)->text();
            all << child<QLabel>(*table.cellWidget(row, LiveTradesView::PL_COLUMN)).text()
                << table.cellWidget(row, LiveTradesView::ACTION_COLUMN)
                       ->property("ticket")
                       .toString();
        }
        return all;
    };
    EXPECT_EQ(view.table().rowCount(), 6);
    EXPECT_EQ(view.table().item(0, 0)->text(), "6");
    EXPECT_EQ(view.table().item(0, LiveTradesView::PL_COLUMN)->text(), "-13.50");
    EXPECT_EQ(cells(view), cells(direct));

    // A redraw asked for at once, as after a close request, takes the place of the one due.
    apply(2, 1);
    view.refresh_live_trades_window();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.table().rowCount(), 2);
    EXPECT_EQ(fits.count(), 2);
}

// A book of a few hundred positions shown for the first time made every row's profit label and
// close button in the turn of the show, each styled against the application's sheet: with the
// window busy, the dock took 125 ms to open. The rows in sight get their cells at once and the
// others in the turns that follow; changed meanwhile, the table ends as a redraw of the book draws
// it.
TEST_F(ViewsTest, ABookShownForTheFirstTimeGetsItsCellsOverTurnsAndEndsAsARedrawDrawsIt) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    const auto apply = [&](Ticket from, Ticket to, double profit) {
        std::vector<PositionRow> rows;
        for (Ticket ticket = from; ticket <= to; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                            .volume = 0.01 * static_cast<double>(ticket % 7 + 1),
                            .price_open = 1.1,
                            .profit = profit * static_cast<double>(ticket % 3) - profit,
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    const auto filled_rows = [](const LiveTradesView& shown) {
        int filled = 0;
        for (int row = 0; row < shown.table().rowCount(); ++row)
            filled += shown.table().cellWidget(row, LiveTradesView::PL_COLUMN) &&
                      shown.table().cellWidget(row, LiveTradesView::ACTION_COLUMN);
        return filled;
    };
    // The turns that follow the show, with whatever redraw is due.
    const auto fill = [&](const LiveTradesView& shown) {
        QCoreApplication::processEvents();
        for (int turn = 0; turn < 100 && filled_rows(shown) < shown.table().rowCount(); ++turn)
            QCoreApplication::processEvents();
        return filled_rows(shown) == shown.table().rowCount();
    };
    const auto cells = [](const LiveTradesView& shown) {
        QStringList all{shown.status_text(), shown.summary_text()};
        const QTableWidget& table = shown.table();
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < LiveTradesView::ACTION_COLUMN; ++column)
                all << table.item(row, column)->text();
            const auto& label = child<QLabel>(*table.cellWidget(row, LiveTradesView::PL_COLUMN));
            const QWidget& close = *table.cellWidget(row, LiveTradesView::ACTION_COLUMN);
            all << label.text() << label.property("plTone").toString()
                << close.property("ticket").toString()
                << QString::number(child<QPushButton>(close, "liveTradesCloseBtn").isEnabled());
        }
        return all;
    };
    apply(1, 240, 1.5);
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.set_close_request([](Ticket, const QString&) {});
    QObject::connect(&book, &LiveBook::changed, &view,
                     &LiveTradesView::refresh_live_trades_window_soon);
    view.resize(980, 260);
    view.show();
    ASSERT_EQ(view.table().rowCount(), 240);
    EXPECT_EQ(view.table().item(0, 0)->text(), "240") << "every row's texts come with the show";
    EXPECT_EQ(view.table().item(239, 0)->text(), "1");
    const int shown_at_once = filled_rows(view);
    EXPECT_GE(shown_at_once, 8) << "the rows in sight";
    EXPECT_LE(shown_at_once, 32) << "the turn of the show made the cells of every row";
    for (int row = 0; row < shown_at_once; ++row)
        EXPECT_TRUE(view.table().cellWidget(row, LiveTradesView::ACTION_COLUMN)) << "row " << row;

    // One turn on, positions closed and opened and every profit moved.
    QCoreApplication::processEvents();
    apply(11, 250, -2.25);
    ASSERT_TRUE(fill(view));

    LiveTradesView direct(book, selection, ThemeMode::Dark);
    direct.set_close_request([](Ticket, const QString&) {});
    direct.resize(980, 260);
    direct.show();
    ASSERT_TRUE(fill(direct));
    EXPECT_EQ(view.table().rowCount(), 240);
    EXPECT_EQ(view.table().item(0, 0)->text(), "250");
    EXPECT_EQ(cells(view), cells(direct));
    for (int row = 0; row < view.table().rowCount(); ++row)
        EXPECT_EQ(view.table().rowHeight(row), direct.table().rowHeight(row)) << "row " << row;
    for (int column = 0; column < LiveTradesView::COLUMN_COUNT; ++column)
        EXPECT_EQ(view.table().columnWidth(column), direct.table().columnWidth(column))
            << "column " << column;
}

// The close buttons' look is a rule of the view's style sheet and the profit is painted in its
// sign's colour: a label takes it as it is made and when the sign turns, and both follow the theme.
TEST_F(ViewsTest, ProfitsTakeTheColourOfTheirSignAndCloseButtonsTheirThemesLook) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.set_close_request([](Ticket, const QString&) {});
    view.show();
    const auto show_profit = [&](double profit) {
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(),
             .ok = true,
             .positions = {{.ticket = 7, .symbol = "EURUSD", .profit = profit}}});
        view.refresh_live_trades_window();
    };
    const auto pl_colour = [&] {
        return ink(child<QLabel>(*view.table().cellWidget(0, LiveTradesView::PL_COLUMN)));
    };
    const auto close_colour = [&] {
        auto& button =
            child<QPushButton>(*view.table().cellWidget(0, LiveTradesView::ACTION_COLUMN));
        button.ensurePolished();
        return button.palette().color(button.foregroundRole()).name(QColor::HexRgb).toUpper();
    };
    struct Case {
        ThemeMode theme;
        double profit;
        QString pl;
        QString close;
    };
    // Without a sign the profit is drawn in the colour that the sheet gives a label.
    const Case cases[] = {
        {ThemeMode::Dark, 12.5, "#4ADE80", "#FFFFFF"}, {ThemeMode::Dark, -3, "#FB7185", "#FFFFFF"},
        {ThemeMode::Dark, 0, "", "#FFFFFF"},           {ThemeMode::Light, -3, "#B91C1C", "#B91C1C"},
        {ThemeMode::Light, 4, "#15803D", "#B91C1C"},   {ThemeMode::Light, 0, "", "#B91C1C"}};
    show_profit(1); // Made in the dark theme's gain colour, before any case turns it.
    for (const Case& c : cases) {
        view.apply_theme(c.theme);
        show_profit(c.profit);
        auto& label = child<QLabel>(*view.table().cellWidget(0, LiveTradesView::PL_COLUMN));
        const QString plain = label.palette().color(label.foregroundRole()).name().toUpper();
        EXPECT_EQ(pl_colour(), c.pl.isEmpty() ? plain : c.pl) << c.profit;
        // Drawn as a label of the sheet in that colour draws.
        QLabel drawn(label.text(), label.parentWidget());
        drawn.setObjectName(label.objectName());
        drawn.setAlignment(label.alignment());
        if (!c.pl.isEmpty())
            drawn.setStyleSheet("color: " + c.pl + ";");
        drawn.setGeometry(label.geometry());
        EXPECT_EQ(drawn.grab().toImage(), label.grab().toImage()) << c.profit;
        EXPECT_EQ(close_colour(), c.close) << c.profit;
        const QFont font =
            child<QLabel>(*view.table().cellWidget(0, LiveTradesView::PL_COLUMN)).font();
        EXPECT_EQ(font.weight(), QFont::Bold);
    }
}

// Quotes move twice a second. A redraw went over every cell of every row, repainted the whole
// table and restyled each profit label whose sign turned against the application's sheet: with a
// few hundred positions near break-even the window stopped for about 100 ms. A redraw now writes
// only the cells whose text or colour changed, restyles nothing, and leaves the table as a view
// drawn afresh shows it, in both themes.
TEST_F(ViewsTest, ARedrawChangesOnlyTheCellsWhosePositionsMovedAndShowsWhatAFreshViewShows) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    constexpr int COUNT = 30;
    std::vector<PositionRow> rows;
    for (Ticket ticket = 1; ticket <= COUNT; ++ticket)
        rows.push_back({.ticket = ticket,
                        .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                        .volume = 0.01 * static_cast<double>(ticket),
                        .price_open = ticket % 2 ? 1.1 : 2640.5,
                        .sl = ticket % 3 ? 0.0 : 1.05,
                        .profit = ticket % 2 ? 5.0 + static_cast<double>(ticket) : -2.5,
                        .time_msc = ticket * 1000});
    const auto apply = [&] {
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    const auto show = [&](LiveTradesView& shown) {
        shown.set_close_request([](Ticket, const QString&) {});
        shown.resize(1400, 1400);
        shown.show();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    const auto cells = live_cells;
    const auto row_of = [](Ticket ticket) { return static_cast<std::size_t>(COUNT - ticket + 1); };
    apply();
    LiveTradesView view(book, selection, ThemeMode::Dark);
    show(view);
    const auto before = cells(view);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(COUNT + 1));

    EventCounter restyles(view, RESTYLED);
    EventCounter paints(*view.table().viewport(), {QEvent::Paint});
    QSignalSpy writes(view.table().model(), &QAbstractItemModel::dataChanged);
    // A poll that brings nothing new.
    apply();
    view.refresh_live_trades_window();
    QCoreApplication::processEvents();
    EXPECT_EQ(restyles.count, 0);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(paints.count, 0) << "the table was repainted";
    EXPECT_EQ(cells(view), before);

    // One profit moves and keeps its sign, another's sign turns.
    rows[3].profit += 0.5;
    rows[8].profit = -rows[8].profit;
    apply();
    view.refresh_live_trades_window();
    QCoreApplication::processEvents();
    EXPECT_EQ(restyles.count, 0);
    EXPECT_EQ(writes.count(), 0) << "only the profits changed, and their items are never painted";
    const auto after = cells(view);
    const int pl = LiveTradesView::PL_COLUMN;
    for (std::size_t row = 0; row < after.size(); ++row) {
        if (row != row_of(4) && row != row_of(9)) {
            EXPECT_EQ(after[row], before[row]) << "row " << row;
            continue;
        }
        // The item's text and the label's, and for the sign that turned its tone and colour.
        const int label = LiveTradesView::ACTION_COLUMN;
        std::set<int> changed{pl, label};
        if (row == row_of(9))
            changed.insert({label + 1, label + 2});
        for (int cell = 0; cell < after[row].size(); ++cell)
            EXPECT_EQ(after[row][cell] != before[row][cell], changed.contains(cell))
                << "row " << row << " cell " << cell;
    }
    EXPECT_EQ(after[row_of(9)][LiveTradesView::ACTION_COLUMN + 1], "loss");
    EXPECT_EQ(after[row_of(9)][LiveTradesView::ACTION_COLUMN + 2], "#FB7185");
    {
        LiveTradesView fresh(book, selection, ThemeMode::Dark);
        show(fresh);
        EXPECT_EQ(cells(view), cells(fresh));
    }

    // In the other theme, and a sign turned back there.
    view.apply_theme(ThemeMode::Light);
    rows[8].profit = -rows[8].profit;
    rows[20].profit = 0;
    apply();
    view.refresh_live_trades_window();
    QCoreApplication::processEvents();
    LiveTradesView fresh(book, selection, ThemeMode::Light);
    show(fresh);
    const auto light = cells(view);
    EXPECT_EQ(light, cells(fresh));
    EXPECT_EQ(light[row_of(9)][LiveTradesView::ACTION_COLUMN + 2], "#15803D");
    EXPECT_EQ(light[row_of(2)][LiveTradesView::ACTION_COLUMN + 2], "#B91C1C");
}

// The column widths and row heights of a table.
std::vector<int> fitted_sizes(const QTableWidget& table) {
    std::vector<int> sizes;
    for (int column = 0; column < table.columnCount(); ++column)
        sizes.push_back(table.columnWidth(column));
    for (int row = 0; row < table.rowCount(); ++row)
        sizes.push_back(table.rowHeight(row));
    return sizes;
}

// Hidden while positions open and close, a wide symbol among them, one moves its stop and the
// theme switches: the show puts the new rows and their items in at once, measures only the cells
// that are new or changed, and fits the table as a fresh view fits it.
TEST_F(ViewsTest, ALiveTradesShowMeasuresOnlyWhatChangedWhileHiddenAndFitsAsAFreshView) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    std::map<Ticket, PositionRow> positions;
    const auto open = [&](Ticket ticket, const QString& symbol) {
        positions[ticket] = {.ticket = ticket,
                             .symbol = symbol,
                             .volume = 0.01 * static_cast<double>(ticket),
                             .price_open = ticket % 2 ? 1.1 : 2640.5,
                             .profit = ticket % 3 ? 4.25 * static_cast<double>(ticket) : -1.5,
                             .time_msc = ticket * 1000};
    };
    const auto apply = [&] {
        std::vector<PositionRow> rows;
        for (const auto& [ticket, position] : positions)
            rows.push_back(position);
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    const auto show = [&](LiveTradesView& shown) {
        shown.set_close_request([](Ticket, const QString&) {});
        shown.resize(1400, 1400);
        shown.show();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    for (Ticket ticket = 1; ticket <= 40; ++ticket)
        open(ticket, ticket == 12 ? "EURUSD.WIDE.PRO" : ticket % 2 ? "EURUSD" : "XAUUSD");
    apply();
    LiveTradesView view(book, selection, ThemeMode::Dark);
    show(view);
    const QTableWidget& table = view.table();
    const int symbol_width = table.columnWidth(1);

    Ticket next = 41;
    for (const ThemeMode theme : {ThemeMode::Dark, ThemeMode::Light}) {
        const bool switched = theme == ThemeMode::Light;
        SCOPED_TRACE(switched ? "with a theme switch" : "in the same theme");
        view.hide();
        // The widest symbol goes first, then comes back on a new position.
        positions.erase(switched ? 3 : 12);
        positions.erase(switched ? 17 : 30);
        for (int added = 0; added < 5; ++added, ++next)
            open(next, switched && added == 2 ? "EURUSD.WIDE.PRO" : "GBPUSD");
        positions[20].sl = switched ? 1.25 : 1.0512;
        apply();
        if (switched)
            view.apply_theme(theme);
        QSignalSpy inserted(table.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(table.model(), &QAbstractItemModel::dataChanged);
        const std::uint64_t measured_before = measured_table_cells();
        show(view);
        const std::uint64_t measured = measured_table_cells() - measured_before;
        EXPECT_EQ(inserted.count(), 1) << "the new positions on top came row by row";
        // The new rows' items at once, and the stop.
        EXPECT_EQ(changed.count(), 2);
        // The new rows' cells and the stop's; after a switch, the restyled cell widgets too.
        const auto rows = static_cast<std::uint64_t>(table.rowCount());
        EXPECT_LE(measured, 5 * LiveTradesView::COLUMN_COUNT + 1 + (switched ? 2 * rows : 0));
        EXPECT_LT(measured, rows * LiveTradesView::COLUMN_COUNT);
        if (switched)
            EXPECT_EQ(table.columnWidth(1), symbol_width);
        else
            EXPECT_LT(table.columnWidth(1), symbol_width);

        LiveTradesView fresh(book, selection, theme);
        show(fresh);
        EXPECT_EQ(fitted_sizes(table), fitted_sizes(fresh.table()));
        EXPECT_EQ(live_cells(view), live_cells(fresh));
    }
}

// A book of many hundred positions is written over turns, the rows in sight first: a table shown
// by it shows no rows till the last turn, one shown already keeps its picture, and takes no
// clicks meanwhile. Whatever comes between the turns, the table ends cell for cell, widths and
// heights as a view that wrote it in one turn, and the profits of rows already written change in
// the cells they have.
TEST_F(ViewsTest, ABigBookWrittenOverTurnsEndsAsOneWrittenAtOnceWhateverComesBetween) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    std::map<Ticket, PositionRow> positions;
    const auto open = [&](Ticket ticket, double profit) {
        positions[ticket] = {.ticket = ticket,
                             .symbol = ticket == 300 ? "EURUSD.WIDE.PRO"
                                       : ticket % 2  ? "EURUSD"
                                                     : "XAUUSD",
                             .volume = 0.01 * static_cast<double>(ticket % 9 + 1),
                             .price_open = ticket % 2 ? 1.1 : 2640.5,
                             .sl = ticket % 5 ? 0.0 : 1.05,
                             .profit = profit,
                             .time_msc = ticket * 1000};
    };
    const auto apply = [&] {
        std::vector<PositionRow> rows;
        for (const auto& [ticket, position] : positions)
            rows.push_back(position);
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    const auto open_book = [&](Ticket count) {
        positions.clear();
        for (Ticket ticket = 1; ticket <= count; ++ticket)
            open(ticket, static_cast<double>(ticket % 7) - 3.25);
        apply();
    };
    const auto fill = [](const LiveTradesView& shown) {
        for (int turn = 0; turn < 500 && shown.writing_in_turns(); ++turn)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return !shown.writing_in_turns();
    };
    const auto profit_cells = [](const LiveTradesView& shown) {
        std::map<Ticket, const QWidget*> cells;
        const QTableWidget& table = shown.table();
        for (int row = 0; row < table.rowCount(); ++row) {
            const QTableWidgetItem* id = table.item(row, 0);
            if (const QWidget* cell = table.cellWidget(row, LiveTradesView::PL_COLUMN); id && cell)
                cells[id->text().toLongLong()] = cell;
        }
        return cells;
    };
    // The pointer's press and release on the close button of a row, given to the window, which
    // finds what is under them; nothing else runs in between.
    const auto close_button_at = [](const QTableWidget& table, int row) {
        const auto& button = child<QPushButton>(
            *table.cellWidget(row, LiveTradesView::ACTION_COLUMN), "liveTradesCloseBtn");
        return button.mapTo(button.window(), button.rect().center());
    };
    const auto pointer = [](QWidget& shown, QEvent::Type type, QPoint at) {
        QWindow& window = *shown.windowHandle();
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QCoreApplication::sendEvent(&window, &event);
    };
    const auto click = [&](QWidget& shown, QPoint at) {
        pointer(shown, QEvent::MouseButtonPress, at);
        pointer(shown, QEvent::MouseButtonRelease, at);
    };
    enum class Between {
        Nothing,
        Refresh,
        RowsGone,
        ThemeSwitch,
        AlreadyShown,
        Clicks,
        HiddenAndShown,
        PricesMoveAtEveryPoll
    };
    for (const Between between : {Between::Nothing, Between::Refresh, Between::RowsGone,
                                  Between::ThemeSwitch, Between::AlreadyShown, Between::Clicks,
                                  Between::HiddenAndShown, Between::PricesMoveAtEveryPoll}) {
        SCOPED_TRACE(static_cast<int>(between));
        const bool shown_before = between == Between::AlreadyShown ||
                                  between == Between::HiddenAndShown ||
                                  between == Between::PricesMoveAtEveryPoll;
        open_book(shown_before ? 3 : 700);
        LiveTradesView view(book, selection, ThemeMode::Dark);
        std::vector<Ticket> closed;
        view.set_close_request([&](Ticket ticket, const QString&) { closed.push_back(ticket); });
        // So few rows a turn that the book is not written through between two polls, and that
        // the picture is still kept through the turns that a click lets run.
        if (between == Between::PricesMoveAtEveryPoll || between == Between::Clicks)
            view.set_rows_a_turn(20);
        QObject::connect(&book, &LiveBook::changed, &view,
                         &LiveTradesView::refresh_live_trades_window_soon);
        view.resize(980, 260);
        view.show();
        const QTableWidget& table = view.table();
        if (shown_before) {
            ASSERT_TRUE(fill(view));
            open_book(700);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(table.rowCount(), 700);
        ASSERT_TRUE(view.writing_in_turns());
        EXPECT_FALSE(table.item(400, 0)) << "the whole book was written in one turn";
        // The rows in sight are written first, with their cells.
        ASSERT_TRUE(table.item(0, 0));
        EXPECT_EQ(table.item(0, 0)->text(), "700");
        EXPECT_TRUE(table.cellWidget(0, LiveTradesView::PL_COLUMN));
        if (shown_before) {
            EXPECT_FALSE(table.updatesEnabled()) << "the half-written table was painted";
            EXPECT_FALSE(table.viewport()->isHidden());
        } else {
            EXPECT_TRUE(table.viewport()->isHidden()) << "the half-written table was shown";
        }
        const auto written_first = profit_cells(view);

        ThemeMode theme = ThemeMode::Dark;
        switch (between) {
        case Between::Refresh:
            // Every profit moves, some change their sign, and a position opens on top.
            for (auto& [ticket, position] : positions)
                position.profit = -position.profit * 1.5 + 0.75;
            open(701, 12.5);
            apply();
            break;
        case Between::RowsGone:
            // Some among the rows written, a run among those not written yet, and the newest.
            for (const Ticket ticket : {700, 698, 650, 400, 399, 398, 397, 396, 5, 1})
                positions.erase(ticket);
            apply();
            break;
        case Between::ThemeSwitch:
            theme = ThemeMode::Light;
            view.apply_theme(theme);
            break;
        case Between::Clicks: {
            ASSERT_TRUE(fill(view));
            QScrollBar& across = *view.table().horizontalScrollBar();
            across.setValue(across.maximum());
            const QPoint top = close_button_at(table, 0);
            click(view, top);
            ASSERT_EQ(closed, std::vector<Ticket>{700});
            // The oldest position comes on top while the button of the row below the pointer is
            // down: every row is for another position, and the picture is kept.
            pointer(view, QEvent::MouseButtonPress, top);
            positions[1].time_msc = 10'000'000;
            apply();
            QCoreApplication::processEvents();
            ASSERT_FALSE(table.updatesEnabled());
            ASSERT_EQ(table.item(0, 0)->text(), "1");
            pointer(view, QEvent::MouseButtonRelease, top);
            EXPECT_EQ(closed, std::vector<Ticket>{700}) << "a close pressed on one went to another";
            click(view, top);
            EXPECT_EQ(closed, std::vector<Ticket>{700}) << "the row under the picture took a click";
            break;
        }
        case Between::HiddenAndShown:
            // Shown again, the table has no picture to keep: it shows its rows once they are in.
            view.hide();
            QCoreApplication::processEvents();
            view.show();
            EXPECT_TRUE(table.updatesEnabled());
            EXPECT_TRUE(table.viewport()->isHidden()) << "the half-written table was shown";
            break;
        case Between::PricesMoveAtEveryPoll: {
            // Every row written goes out of date at the next poll; the picture is let go of once
            // each row shows its own position, and not kept again for their figures.
            const auto poll = [&](int at) {
                for (auto& [ticket, position] : positions) {
                    position.price_current = position.price_open + 0.0001 * at;
                    position.fields = Json{{"price_current", position.price_current}};
                    position.swap = -0.01 * at;
                }
                apply();
                QCoreApplication::processEvents();
            };
            int at = 1;
            for (; at <= 300 && !table.updatesEnabled(); ++at)
                poll(at);
            ASSERT_TRUE(table.updatesEnabled()) << "the picture was kept while prices moved";
            EXPECT_TRUE(view.writing_in_turns());
            for (const int stop = at + 20; at < stop; ++at) {
                poll(at);
                EXPECT_TRUE(table.updatesEnabled()) << "poll " << at;
            }
            break;
        }
        case Between::Nothing:
        case Between::AlreadyShown:
            break;
        }
        QCoreApplication::processEvents();
        if (between == Between::Refresh) {
            // And again a turn later, while rows are still to be written.
            positions[2].profit = 99.5;
            apply();
        }
        ASSERT_TRUE(fill(view));
        EXPECT_TRUE(table.updatesEnabled());
        EXPECT_FALSE(table.viewport()->isHidden());
        // Rows put in another order are written where they fall, cells and all.
        for (const auto& [ticket, cell] : written_first)
            if (positions.contains(ticket) && between != Between::Clicks)
                EXPECT_EQ(profit_cells(view)[ticket], cell) << "ticket " << ticket;
        if (between == Between::Clicks) {
            click(view, close_button_at(table, 0));
            EXPECT_EQ(closed, (std::vector<Ticket>{700, 1}));
        }

        LiveTradesView at_once(book, selection, theme);
        at_once.set_rows_a_turn(1'000'000);
        at_once.set_close_request([](Ticket, const QString&) {});
        at_once.resize(980, 260);
        at_once.show();
        ASSERT_TRUE(at_once.table().item(static_cast<int>(positions.size()) - 1, 0));
        ASSERT_TRUE(fill(at_once));
        EXPECT_EQ(live_cells(view), live_cells(at_once));
        EXPECT_EQ(fitted_sizes(table), fitted_sizes(at_once.table()));
    }
}

// A redraw gives the rows below sight so much time and no more: a clock that runs out a few dozen
// reads into each turn leaves their texts and cells to the turns that follow, well within the
// turn's count. Whatever comes between, the table shows no row for another position than the one
// its texts, profit and close button are for, a close goes only to the position it was pressed on,
// and the book ends as one written at once.
TEST_F(ViewsTest, ARedrawOutOfTimeLeavesTheRowsBelowSightToTheNextAndEndsAsOneWrittenAtOnce) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    const auto open_book = [&](Ticket count, double shift) {
        std::vector<PositionRow> rows;
        for (Ticket ticket = 1; ticket <= count; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = ticket == 150 ? "EURUSD.WIDE.PRO"
                                      : ticket % 2  ? "EURUSD"
                                                    : "XAUUSD",
                            .volume = 0.01 * static_cast<double>(ticket % 9 + 1),
                            .price_open = ticket % 2 ? 1.1 : 2640.5,
                            .profit = static_cast<double>(ticket % 7) - 3.25 + shift,
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    };
    // Each row as the trader sees it: its ticket, its profit and the ticket its button closes.
    const auto wrong_rows = [](const QTableWidget& table) {
        int wrong = 0;
        const int count = table.rowCount();
        for (int row = 0; row < count; ++row) {
            const QString ticket = QString::number(count - row);
            const QTableWidgetItem* id = table.item(row, 0);
            const QTableWidgetItem* pl = table.item(row, LiveTradesView::PL_COLUMN);
            const QWidget* pl_cell = table.cellWidget(row, LiveTradesView::PL_COLUMN);
            const QWidget* close = table.cellWidget(row, LiveTradesView::ACTION_COLUMN);
            wrong += !id || id->text() != ticket ||
                     (pl_cell && (!pl || child<QLabel>(*pl_cell).text() != pl->text())) ||
                     (close && close->property("ticket").toString() != ticket);
        }
        return wrong;
    };
    const auto shown = [](const QTableWidget& table) {
        return table.updatesEnabled() && !table.viewport()->isHidden() && table.isVisible();
    };
    const auto click = [](const QTableWidget& table, int row) {
        QScrollBar& across = *table.horizontalScrollBar();
        across.setValue(across.maximum());
        auto& button = child<QPushButton>(*table.cellWidget(row, LiveTradesView::ACTION_COLUMN),
                                          "liveTradesCloseBtn");
        QWindow& window = *button.window()->windowHandle();
        const QPoint at = button.mapTo(button.window(), button.rect().center());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            QCoreApplication::sendEvent(&window, &event);
        }
    };
    enum class Between { Nothing, Clicks, HiddenAndShown, ThemeSwitch, PricesMove };
    for (const Between between : {Between::Nothing, Between::Clicks, Between::HiddenAndShown,
                                  Between::ThemeSwitch, Between::PricesMove}) {
        SCOPED_TRACE(static_cast<int>(between));
        open_book(3, 0);
        // A millisecond passes at each read.
        struct Hurried final : Clock {
            EpochMillis now_ms() const override { return monotonic().count(); }
            Millis monotonic() const override { return read += Millis(1); }
            mutable Millis read{0};
        } clock;
        LiveTradesView view(book, selection, ThemeMode::Dark);
        view.set_turn_clock(clock);
        std::vector<Ticket> closed;
        view.set_close_request([&](Ticket ticket, const QString&) { closed.push_back(ticket); });
        QObject::connect(&book, &LiveBook::changed, &view,
                         &LiveTradesView::refresh_live_trades_window_soon);
        view.resize(980, 260);
        view.show();
        for (int turn = 0; turn < 50 && view.writing_in_turns(); ++turn)
            QCoreApplication::processEvents();
        const QTableWidget& table = view.table();
        open_book(400, 0);
        QCoreApplication::processEvents();
        ASSERT_EQ(table.rowCount(), 400);
        ASSERT_TRUE(view.writing_in_turns());
        int with_cells = 0;
        for (int row = 0; row < table.rowCount(); ++row)
            with_cells += table.cellWidget(row, LiveTradesView::ACTION_COLUMN) != nullptr;
        EXPECT_LT(with_cells, live_trades::CellStock::CELLS_MADE_PER_TURN / 2)
            << "the turn made cells past its time";
        EXPECT_GT(with_cells, 3) << "the rows in sight were left without their cells";

        ThemeMode theme = ThemeMode::Dark;
        int turns = 0;
        for (; turns < 500 && view.writing_in_turns(); ++turns) {
            if (shown(table))
                ASSERT_EQ(wrong_rows(table), 0) << "turn " << turns;
            else if (between == Between::Clicks &&
                     table.cellWidget(0, LiveTradesView::ACTION_COLUMN))
                click(table, 0);
            if (turns == 3 && between == Between::HiddenAndShown) {
                view.hide();
                QCoreApplication::processEvents();
                view.show();
            }
            if (turns == 3 && between == Between::ThemeSwitch) {
                theme = ThemeMode::Light;
                view.apply_theme(theme);
            }
            if (turns % 2 == 1 && between == Between::PricesMove)
                open_book(400, 0.5 * turns);
            QCoreApplication::processEvents();
        }
        EXPECT_GT(turns, 4);
        QCoreApplication::processEvents();
        ASSERT_FALSE(view.writing_in_turns());
        ASSERT_TRUE(shown(table));
        EXPECT_EQ(wrong_rows(table), 0);
        EXPECT_TRUE(closed.empty()) << "a click under the kept picture closed a position";
        if (between == Between::Clicks) {
            click(table, 0);
            EXPECT_EQ(closed, std::vector<Ticket>{400});
        }

        LiveTradesView at_once(book, selection, theme);
        at_once.set_rows_a_turn(1'000'000);
        at_once.set_close_request([](Ticket, const QString&) {});
        at_once.resize(980, 260);
        at_once.show();
        for (int turn = 0; turn < 500 && at_once.writing_in_turns(); ++turn)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(live_cells(view), live_cells(at_once));
        EXPECT_EQ(fitted_sizes(table), fitted_sizes(at_once.table()));
    }
}

// Profits far below sight move at every poll: their cells hear of it without asking the window for
// layouts, take the same room a laid out label took, and show the current figures as soon as they
// are scrolled into sight.
TEST_F(ViewsTest, FarProfitsMoveWithoutLayoutRequestsAndShowTheirCurrentFiguresInSight) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.set_close_request([](Ticket, const QString&) {});
    view.resize(1200, 500);
    view.show();
    QTableWidget& table = view.table();
    const auto show = [&](double shift) {
        std::vector<PositionRow> rows;
        for (int ticket = 1; ticket <= 300; ++ticket)
            rows.push_back({.ticket = ticket,
                            .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                            .profit = ticket == 1 ? 1e6 * shift : (ticket % 5) - 2.0 + shift,
                            .time_msc = ticket * 1000});
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
        view.refresh_live_trades_window();
        for (int turn = 0; turn < 100 && view.writing_in_turns(); ++turn)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    show(0);
    const int last = table.rowCount() - 1;
    ASSERT_EQ(last, 299);
    ASSERT_FALSE(table.cellWidget(last, LiveTradesView::PL_COLUMN)->isVisible());
    {
        EventCounter layouts(table, {QEvent::LayoutRequest});
        show(1.25); // Every sign and text changes, the oldest row's text widens its column.
        EXPECT_LT(layouts.count, 60) << "the cells far from sight asked for layouts";
    }

    table.scrollToBottom();
    QCoreApplication::processEvents();
    QWidget& cell = *table.cellWidget(last, LiveTradesView::PL_COLUMN);
    auto& label = child<QLabel>(cell);
    ASSERT_TRUE(label.isVisible());
    EXPECT_EQ(label.text(), "+1250000.00");
    EXPECT_EQ(label.geometry(), cell.rect().marginsRemoved({6, 0, 6, 0}));
    // As wide and tall as a box layout of the label between the same margins.
    QWidget boxed(table.viewport());
    auto* box = new QHBoxLayout(&boxed);
    box->setContentsMargins(6, 0, 6, 0);
    box->setSpacing(0);
    auto* like = new QLabel(label.text(), &boxed);
    like->setObjectName(label.objectName());
    like->setAlignment(Qt::AlignCenter);
    box->addWidget(like);
    EXPECT_EQ(cell.sizeHint(), boxed.sizeHint());
    EXPECT_EQ(cell.minimumSizeHint(), boxed.minimumSizeHint());

    LiveTradesView fresh(book, selection, ThemeMode::Dark);
    fresh.set_rows_a_turn(1'000'000);
    fresh.set_close_request([](Ticket, const QString&) {});
    fresh.resize(1200, 500);
    fresh.show();
    for (int turn = 0; turn < 500 && fresh.writing_in_turns(); ++turn)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(live_cells(view), live_cells(fresh));
    EXPECT_EQ(fitted_sizes(table), fitted_sizes(fresh.table()));
}

// Docked at the bottom, the window opens at its own height and keeps it while the texts above and
// below the table change, so that nothing moves under the pointer.
TEST_F(ViewsTest, TheLiveTradesDockKeepsItsHeightWhileItsTextsChange) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1366, 700);
    auto* dock = new QDockWidget("Live Trades", &window);
    auto* view = new LiveTradesView(book, selection, ThemeMode::Dark);
    dock->setWidget(view);
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->height(), 260);

    PositionRow row;
    row.ticket = 7;
    row.symbol = "EURUSD";
    row.price_open = 1.1;
    std::set<int> heights;
    for (const double balance : {1.0, 10'000.62, 123'456'789.5, 10.0, 98'765'432'101.25}) {
        row.profit = balance / 3;
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(),
             .ok = true,
             .positions = {row},
             .account_info = TradeAccountInfo{.balance = balance, .equity = balance * 1.01},
             .account_ok = true});
        view->refresh_live_trades_window();
        QCoreApplication::processEvents();
        heights.insert(dock->height());
    }
    EXPECT_EQ(heights, std::set<int>{260});
}

TEST_F(ViewsTest, ASymbolsStoredDigitsShapeThePricesOfRowsThatCarryNone) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    selection.select_demo("1001");
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.show();
    std::vector<PositionRow> rows;
    for (const Ticket ticket : {1, 2, 3}) {
        rows.push_back({.ticket = ticket,
                        .symbol = ticket == 3 ? "EURUSD" : "US30",
                        .price_open = 44123.4567,
                        .time_msc = ticket * 1000});
    }
    monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(), .ok = true, .positions = rows});
    view.refresh_live_trades_window();
    EXPECT_EQ(view.table().item(0, 4)->text(), "44123.4567") << "five digits by the name";
    EXPECT_EQ(view.table().item(1, 4)->text(), "44123.46");

    QStringList asked;
    view.set_trade_math([&](const QString& symbol) {
        asked << symbol;
        return symbol == "US30" ? Json{{"point", 0.1}} : Json::object();
    });
    asked.clear();
    view.refresh_live_trades_window();
    EXPECT_EQ(view.table().item(1, 4)->text(), "44123.5");
    EXPECT_EQ(view.table().item(2, 4)->text(), "44123.5");
    EXPECT_EQ(view.table().item(0, 4)->text(), "44123.4567");
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"EURUSD", "US30"})) << "once a symbol";
}

TEST_F(ViewsTest, TheLiveTradesColumnsAreRefittedOnlyWhenAWidthMayHaveMoved) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    LiveTradesView view(book, selection, ThemeMode::Light);
    view.show();
    selection.select_demo("1001");
    QSignalSpy fits(&view, &LiveTradesView::layout_refreshed);
    const auto show_profit = [&](double profit) {
        PositionRow row;
        row.ticket = 7;
        row.symbol = "EURUSD";
        row.price_open = 1.1;
        row.profit = profit;
        row.time_msc = 1000'000;
        monitor.apply_live_trades_snapshot(
            {.account_key = selection.monitor_account_key(), .ok = true, .positions = {row}});
        view.refresh_live_trades_window();
    };
    const QTableWidget& table = view.table();
    const int pl = LiveTradesView::PL_COLUMN;

    show_profit(12.5);
    EXPECT_EQ(fits.count(), 1);
    const int narrow = table.columnWidth(pl);
    show_profit(13.75); // As wide as before.
    EXPECT_EQ(fits.count(), 1);
    EXPECT_EQ(table.item(0, pl)->text(), "+13.75");
    EXPECT_EQ(table.item(0, pl)->toolTip(), plain_tooltip("+13.75"));

    show_profit(-123456789.25);
    EXPECT_EQ(fits.count(), 2);
    EXPECT_GT(table.columnWidth(pl), narrow);
    show_profit(12.5); // The widest text went: the column narrows again.
    EXPECT_EQ(fits.count(), 3);
    EXPECT_EQ(table.columnWidth(pl), narrow);
}

TEST_F(ViewsTest, ARowWithoutTicketOrNumbersShowsDashes) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.show();
    selection.select_demo("1001");
    const double nan = std::nan("");
    PositionRow row;
    row.volume = nan;
    row.price_open = nan;
    row.swap = nan;
    row.profit = nan;
    monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(),
         .ok = true,
         .positions = {row},
         .account_info = TradeAccountInfo{.fields = Json{{"balance", "n/a"}, {"equity", 1000}}},
         .account_ok = true});
    view.refresh_live_trades_window();
    const QTableWidget& table = view.table();
    ASSERT_EQ(table.rowCount(), 1);
    for (const int column : {0, 1, 3, 4, 7, 8})
        EXPECT_EQ(table.item(0, column)->text(), "-") << column;
    // What the server's record lacks is left out, and profits that are no numbers sum to nothing.
    EXPECT_TRUE(view.summary_text().startsWith("Equity 1000.00   |   Open 1   |   Pending 0"))
        << view.summary_text().toStdString();
}

TEST_F(ViewsTest, MarkupFromAServerIsShownAsTyped) {
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    LiveTradesView view(book, selection, ThemeMode::Dark);
    view.show();
    selection.select_demo("1001");
    PositionRow row;
    row.ticket = 7;
    row.symbol = "<i>EURUSD</i>";
    monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(), .ok = true, .positions = {row}});
    monitor.apply_live_trades_snapshot(
        {.account_key = selection.monitor_account_key(), .error = "<b>relay</b> down"});
    view.refresh_live_trades_window();
    const auto& status = child<QLabel>(view, "liveTradesStatus");
    EXPECT_EQ(status.text(), "Refresh failed: <b>relay</b> down");
    EXPECT_EQ(status.textFormat(), Qt::PlainText);
    EXPECT_EQ(view.table().item(0, 1)->toolTip(), plain_tooltip("<I>EURUSD</I>"));
    EXPECT_TRUE(plain_tooltip("<I>EURUSD</I>").contains("&lt;I&gt;"));

    QWidget parent;
    show_account_message(&parent, true, "Demo Accounts", "<b>Failed</b>", "Error: <i>x</i>");
    auto* box = parent.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QLabel>(*box, "qt_msgbox_informativelabel").textFormat(), Qt::PlainText);
}

TEST_F(ViewsTest, AFetchThatCannotBeStoredIsNotReportedAsSuccess) {
    standin::StandIn server{{}, &clock};
    ASSERT_TRUE(succeeded(server.start()));
    cache_demo_accounts({Json{{"account_no", "1001"}}});
    TradeAccountsDialog dialog({.demo_accounts = store->demo_accounts(),
                                .workers = workers,
                                .clock = clock,
                                .site_base = server.base_url(),
                                .desktop_token = [&] { return server.token(); }},
                               nullptr, "demo", true);
    QSignalSpy changed(&dialog, &TradeAccountsDialog::accounts_changed);
    ASSERT_TRUE(succeeded(store->database().write(
        [](Sql& sql) { sql.run_script("ALTER TABLE demo_accounts_cache RENAME TO away"); })));
    dialog.fetch_demo_accounts();
    dialog.fetch_demo_accounts(); // A second press while the first runs starts nothing.
    ASSERT_TRUE(wait_until([&] { return dialog.fetch_button().isEnabled(); }));
    EXPECT_TRUE(dialog.demo_status().startsWith("Could not save the fetched accounts: "));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dialog.demo_list().count(), 1); // The list still shows what is stored.

    ASSERT_TRUE(succeeded(store->database().write(
        [](Sql& sql) { sql.run_script("ALTER TABLE away RENAME TO demo_accounts_cache"); })));
    dialog.fetch_demo_accounts();
    ASSERT_TRUE(wait_until([&] { return changed.count() == 1; }));
    EXPECT_EQ(dialog.demo_list().count(), 2);
    EXPECT_TRUE(dialog.demo_status().startsWith("Fetched 2 demo account(s) from the website."));

    QSignalSpy picked(&dialog, &TradeAccountsDialog::selection_requested);
    dialog.select_current_demo_account();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "morvane:demo:100001");
}

} // namespace
} // namespace morvane
