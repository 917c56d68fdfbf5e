/*
 * Takes a pending order's edit from the typed texts to the broker's answer, then checks the table
 * that lists such orders. An edit starts in the dialog, goes through `request_edit` and is in
 * flight until `settle()` lets the queued work finish; then the order, the local record and the
 * drawn line are compared. The record and the live order are joined by ticket and keep separate
 * volumes, so a test can tell which of the two a value came from. The table tests feed the view
 * through callbacks it calls on refresh, so changing a captured variable and refreshing again is
 * how they move the book.
 */
#include "base/theming/ui/apply_theme.h"
#include "order_fixture.h"
#include "trading/orders/pending/pending_order_edits.h"
#include "trading/orders/pending/pending_order_sync.h"
#include "trading/orders/ui/pending_edit_dialog.h"
#include "trading/orders/ui/pending_orders_view.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <set>

namespace morvane {
namespace {

// The entry is required, while a stop or target may be left blank. One bad field is enough to lose
// the whole result, so a half-read edit cannot come out of the parser.
TEST(PendingEditFields, TakeFiniteNumbersAboveZeroAndEmptyLevels) {
    // 1e400 is too large for a double, and "nan" and "inf" are words a number parser may accept,
    // so a plain "did it parse" test would not be enough here.
    for (const char* bad : {"", "-", "0", "-1", "1e400", "nan", "inf", "1,2", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_pending_edit(bad, "", ""));
        // An empty text is a valid level, meaning none, so for the first entry of the list "x"
        // stands in; otherwise this check would expect a legal edit to be refused.
        EXPECT_FALSE(parse_pending_edit("1.1", bad[0] ? bad : "x", ""));
        EXPECT_FALSE(parse_pending_edit("1.1", "", bad[0] ? bad : "x"));
    }
    // Blanks around a number are dropped, and a level made of blanks alone counts as empty: " "
    // gives no stop, where "0" above was refused.
    const auto values = parse_pending_edit(" 1.1 ", " ", "1.3");
    ASSERT_TRUE(values);
    EXPECT_DOUBLE_EQ(values->entry, 1.1);
    EXPECT_FALSE(values->sl);
    EXPECT_EQ(values->tp, 1.3);
}

// Stands in for the chart side of an edit. It shows no charts and ignores removals, so a redraw is
// the one effect it makes visible.
class RedrawnLines final : public PendingOrderLineSync {
public:
    std::vector<ChartShowing> charts() const override { return {}; }
    void draw_line(const PendingOrderState& state, const QString&, std::optional<Millis>) override {
        drawn.push_back(state);
    }
    void remove_line(const QString&, Ticket, const QString&) override {}
    void prune(const QString&) override {}
    // No order is ever reported as held for cancelling, so a hold cannot be the reason an edit in
    // these tests has no effect.
    bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) override {
        return false;
    }
    // Copies of the states, taken at the moment of drawing; a later change to the record does not
    // alter what was seen here.
    std::vector<PendingOrderState> drawn;
};

// Starts each test with one live buy limit in the engine and one local record of it, tied by the
// ticket the engine gave out.
class Edits : public OrderFixture {
protected:
    static inline const QString TAG = "magic_0123456789";

    // The entry of 1.09 lies under the quote of 1.1, with the stop below it at 1.085, as a buy
    // limit needs. The order must be created before the record is put, because the record stores
    // its ticket.
    Edits() {
        edits.set_account_source(&account);
        edits.set_lines(&lines);
        edits.set_follow_up(&follow_up);
        quote("EURUSD", 1.1);
        ticket =
            engine->order_create(SESSION, {"EURUSD", OrderKind::BuyLimit, 0.2, 1.09, 1.085, 1.1})
                .value()
                .order;
        pending.put({.client_tag = TAG,
                     .chart_id = 1,
                     .symbol = "EURUSD",
                     .volume = 0.25, // Sized here; the broker keeps 0.2.
                     .broker_volume = 0.2,
                     .price = 1.09,
                     .sl = 1.085,
                     .tp = 1.1,
                     .account_key = key,
                     .order_ticket = ticket});
    }

    // Builds the row afresh from the engine's orders and the current records, so two calls around
    // an edit can differ. It needs a live order: `at(0)` throws on an empty book.
    PendingOrderBookRow row() const {
        return pending_order_book_rows({.live_orders = engine->pending_orders(SESSION).value(),
                                        .records = pending,
                                        .account_key = key})
            .at(0);
    }
    // The order as the engine has it, without the record: its volume is 0.2 where `row()` shows
    // the 0.25 of the record.
    PendingOrderRow order() { return orders().at(0); }

    const QString key = MORVANE_DEMO_PREFIX + "1001";
    Ticket ticket = 0;
    RedrawnLines lines;
    // Declared last, so it is destroyed first, while the lines it was given a pointer to and the
    // key its callback reads still exist.
    PendingOrderEdits edits{{clock, workers, status, pending, [this] { return key; }}};
};

// Follows a good edit the whole way: the dialog's save, the request, the engine's answer, then the
// record, the line, the follow-up and the message.
TEST_F(Edits, SavedValuesGoOutAtOnceAndTheRecordAndLineFollowTheAnswer) {
    PendingEditDialog dialog(
        row(), [this](const PendingEditValues& values) { edits.request_edit(row(), values); });
    EXPECT_EQ(dialog.windowTitle(), QString("Edit Pending #%1").arg(ticket));
    EXPECT_EQ(dialog.entry_field().text(), "1.09");
    dialog.entry_field().setText("1.088");
    // An emptied field removes the stop; it does not mean "leave the stop as it was".
    dialog.sl_field().clear();
    dialog.save();
    // This has to be asked before `settle()`: the tag is marked as soon as the request is made,
    // while the answer is still to come.
    EXPECT_TRUE(edits.in_flight(TAG));
    settle();

    EXPECT_DOUBLE_EQ(order().price, 1.088);
    // The same missing stop has two forms: 0.0 on the broker's order and an empty optional in the
    // record.
    EXPECT_EQ(order().sl, 0.0);
    EXPECT_DOUBLE_EQ(order().tp, 1.1);
    EXPECT_DOUBLE_EQ(order().volume, 0.2);
    const PendingOrderState& state = *pending.find(TAG);
    EXPECT_DOUBLE_EQ(state.price, 1.088);
    EXPECT_FALSE(state.sl);
    // The edit carries no volume, so both sides keep their own: 0.2 on the order, 0.25 in the
    // record.
    EXPECT_DOUBLE_EQ(state.volume, 0.25);
    // The time is on the monotonic clock, so it has to be compared with `monotonic()` and not with
    // the time of day.
    EXPECT_EQ(state.ignore_until, clock.monotonic() + PendingOrderEdits::IGNORE_AFTER_EDIT);
    // One answer gives one redraw, and that redraw already carries the new price, so the record is
    // updated before the line is drawn.
    ASSERT_EQ(lines.drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(lines.drawn[0].price, 1.088);
    EXPECT_EQ(follow_up.bursts, 1);
    EXPECT_EQ(last_message(), QString("Pending order updated (ticket=%1).").arg(ticket));
}

// Covers two separate gates: the dialog holds back fields it cannot read, and `request_edit`
// itself refuses when no account is connected.
TEST_F(Edits, NothingIsSentWhenTheFieldsAreWrongOrNoAccountIsConnected) {
    PendingEditDialog dialog(
        row(), [this](const PendingEditValues& values) { edits.request_edit(row(), values); });
    dialog.entry_field().setText("-");
    dialog.save();
    // Without this wait the price check would pass even if an edit had been sent, as its work
    // would not have run yet.
    settle();
    EXPECT_DOUBLE_EQ(order().price, 1.09);

    account.connected = {};
    // Skips the dialog and sends a readable entry, so the missing account is the one thing left
    // that can stop it.
    edits.request_edit(row(), {.entry = 1.08});
    settle();
    EXPECT_DOUBLE_EQ(order().price, 1.09);
    EXPECT_EQ(last_message(), "Cannot modify pending order: not connected to a Trade Account.");
}

// The engine refuses the edit here, not the dialog: both numbers are finite and above zero, but a
// stop of 1.095 lies above the entry of 1.09.
TEST_F(Edits, ARefusedEditKeepsTheRecordAndSaysWhy) {
    // A copy, because `find` gives a pointer to the record itself, and comparing that with itself
    // after the edit would prove nothing.
    const PendingOrderState before = *pending.find(TAG);
    edits.request_edit(row(), {.entry = 1.09, .sl = 1.095}); // A stop above a buy's entry.
    settle();
    // `value_or(0)` turns a lost stop into a failed comparison with 1.085 instead of a read of an
    // empty optional.
    EXPECT_DOUBLE_EQ(pending.find(TAG)->sl.value_or(0), *before.sl);
    EXPECT_TRUE(lines.drawn.empty());
    // Only the start of the message is fixed; what follows the colon is the reason, which is
    // printed if the check fails.
    EXPECT_TRUE(
        last_message().startsWith(QString("Pending order modify failed (ticket=%1): ").arg(ticket)))
        << last_message().toStdString();
    // A refusal must end the flight too, or the tag would still count as having an edit under way.
    EXPECT_FALSE(edits.in_flight(TAG));
}

// Goes from disconnected to connected, refreshes an unchanged book, then clicks a button after the
// record behind the row has gone.
TEST_F(Edits, TheWindowListsTheBookOnlyWhileConnectedAndActsOnTheRowsItShowed) {
    bool connected = false;
    std::vector<PendingOrderBookRow> edited;
    // This callback returns a row even while disconnected, so the empty table below comes from the
    // connection check and not from an empty book.
    PendingOrdersView view({.rows = [this] { return std::vector{row()}; },
                            .connected = [&] { return connected; },
                            .last_error = [] { return QString(); },
                            .last_update_ms = [this] { return clock.now_ms(); },
                            .zone_id = [] { return QString("utc"); }},
                           ThemeMode::Dark);
    view.set_edit_request([&](const PendingOrderBookRow& shown) { edited.push_back(shown); });
    view.refresh_pending_orders_window();
    EXPECT_EQ(view.status_text(), "Not connected to a Trade Account.");
    EXPECT_EQ(view.table().rowCount(), 0);
    EXPECT_EQ(view.hint_text(),
              "Select a Trade Account from the Accounts tab and wait for -> Connected.");

    connected = true;
    view.refresh_pending_orders_window();
    EXPECT_EQ(view.status_text(), "Monitoring 1 pending order(s).");
    ASSERT_EQ(view.table().rowCount(), 1);
    EXPECT_EQ(view.table().item(0, 0)->text(), QString::number(ticket));
    EXPECT_EQ(view.table().item(0, 2)->text(), "BUY LIMIT");
    EXPECT_EQ(view.table().item(0, 3)->text(), "0.25");
    EXPECT_TRUE(view.hint_text().startsWith("Last update: "));
    // The widget's address is kept to show that a second refresh of the same book does not replace
    // it; a button made anew could vanish under the user's pointer.
    QWidget* cell = view.table().cellWidget(0, PendingOrdersView::ACTION_COLUMN);
    view.refresh_pending_orders_window();
    EXPECT_EQ(view.table().cellWidget(0, PendingOrdersView::ACTION_COLUMN), cell)
        << "an unchanged book leaves the table as it is";

    // With the record gone, the live order has just 0.2 to offer. The 0.25 expected below can
    // therefore only come from the row kept at the last refresh.
    pending.remove(TAG);
    cell->findChild<QPushButton*>("pendingEditBtn")->click();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_DOUBLE_EQ(edited[0].volume, 0.25) << "the row as it was shown";
}

// Each refresh that changed anything made the table again: every row's items and two buttons,
// each button with a style sheet of its own, 129 ms for a hundred orders when one had moved. Rows
// are now written where they stand, and the action cells of a book shown for the first time come
// a few dozen a turn. Either way, each row shows its order and its buttons act on it.
TEST(PendingOrdersWindow, RowsAreWrittenWhereTheyStandAndActOnTheOrderTheyShow) {
    // Derives the fields from the ticket so that neighbouring rows differ. Ticket 80 is even and
    // not divisible by 3, which gives an XAUUSD buy limit at 1.05 + 0.08 = 1.13; ticket 81 gives a
    // EURUSD sell stop at 1.131.
    const auto order = [](Ticket ticket) {
        return PendingOrderBookRow{.client_tag = QString("mt5-order-%1").arg(ticket),
                                   .ticket = ticket,
                                   .symbol = ticket % 2 ? "EURUSD" : "XAUUSD",
                                   .kind = ticket % 3 ? OrderKind::BuyLimit : OrderKind::SellStop,
                                   .volume = 0.1,
                                   .price = 1.05 + static_cast<double>(ticket) / 1000,
                                   .sl = 1.04,
                                   .time_ms = 1'768'392'000'000 + ticket * 1000};
    };
    std::vector<PendingOrderBookRow> book;
    // Highest ticket first, so row 0 shows 80 and row 79 shows 1.
    for (Ticket ticket = 80; ticket >= 1; --ticket)
        book.push_back(order(ticket));
    std::vector<Ticket> edited;
    std::vector<Ticket> deleted;
    PendingOrdersView view({.rows = [&] { return book; },
                            .connected = [] { return true; },
                            .last_error = [] { return QString(); },
                            .last_update_ms = [] { return EpochMillis(1); },
                            .zone_id = [] { return QString("utc"); }},
                           ThemeMode::Dark);
    view.set_edit_request([&](const PendingOrderBookRow& row) { edited.push_back(row.ticket); });
    view.set_delete_request([&](const PendingOrderBookRow& row) { deleted.push_back(row.ticket); });
    // The small height leaves most of the 80 rows out of sight, which the bounds on the first
    // batch of cells rely on.
    view.resize(940, 250);
    view.show();
    const QTableWidget& table = view.table();
    // Null as long as the row's action cell has not been made; `with_cells` counts the rows where
    // it has.
    const auto cell = [&](int row) {
        return table.cellWidget(row, PendingOrdersView::ACTION_COLUMN);
    };
    const auto with_cells = [&] {
        int made = 0;
        for (int row = 0; row < table.rowCount(); ++row)
            made += cell(row) != nullptr;
        return made;
    };
    // Compares each row with the book entry at the same index, then clicks both buttons. An ASSERT
    // in here leaves this lambda only, so the test goes on after it.
    const auto check_rows = [&] {
        ASSERT_EQ(table.rowCount(), static_cast<int>(book.size()));
        for (int row = 0; row < table.rowCount(); ++row) {
            // The expected texts come from the program's own formatting, so this finds texts that
            // are stale or in the wrong row, not a wrong format.
            const QStringList texts =
                pending_order_cells(book[static_cast<std::size_t>(row)], "utc");
            for (int column = 0; column < PendingOrdersView::ACTION_COLUMN; ++column)
                EXPECT_EQ(table.item(row, column)->text(), texts[column])
                    << "row " << row << ", column " << column;
            ASSERT_TRUE(cell(row)) << "row " << row;
            // Emptied for each row, so equality with a one-element vector proves that a click
            // reports once and names this row's ticket.
            edited.clear();
            deleted.clear();
            cell(row)->findChild<QPushButton*>("pendingEditBtn")->click();
            cell(row)->findChild<QPushButton*>("pendingDeleteBtn")->click();
            EXPECT_EQ(edited, std::vector{book[static_cast<std::size_t>(row)].ticket});
            EXPECT_EQ(deleted, std::vector{book[static_cast<std::size_t>(row)].ticket});
        }
    };

    view.refresh_pending_orders_window();
    EXPECT_EQ(table.item(0, 0)->text(), "80") << "every row's texts come at once";
    EXPECT_GE(with_cells(), 8) << "the rows in sight";
    EXPECT_LE(with_cells(), 32) << "the refresh made the action cells of every row";
    // Each turn of the event loop may add more cells. The limit of ten keeps the test from hanging
    // if they stop coming; `check_rows` then fails on the first missing cell.
    for (int turn = 0; turn < 10 && with_cells() < table.rowCount(); ++turn)
        QCoreApplication::processEvents();
    check_rows();

    std::set<const QWidget*> made;
    for (int row = 0; row < table.rowCount(); ++row)
        made.insert(cell(row));
    // One new on top, one moved, the oldest gone.
    book.insert(book.begin(), order(81));
    // After the insert, index 10 holds ticket 71, whose price goes from 1.121 to 1.5. One order in
    // and one out keeps the count at 80, so the existing cells suffice.
    book[10].price = 1.5;
    book.pop_back();
    view.refresh_pending_orders_window();
    // No turn of the event loop comes before this, so the reused cells must act on their new
    // orders straight after the refresh.
    check_rows();
    for (int row = 0; row < table.rowCount(); ++row)
        EXPECT_TRUE(made.contains(cell(row))) << "row " << row << " made again";
    for (const QPushButton* button : table.findChildren<QPushButton*>())
        EXPECT_TRUE(button->styleSheet().isEmpty()) << "a sheet of the button's own";
}

// The buttons' looks, now rules of the view's sheet, as each had them from a sheet of its own,
// under the application's sheet of the theme.
TEST(PendingOrdersWindow, TheButtonsLookAsTheirThemeSays) {
    PendingOrdersView view(
        {.rows = [] { return std::vector{PendingOrderBookRow{.ticket = 7, .symbol = "EURUSD"}}; },
         .connected = [] { return true; },
         .last_error = [] { return QString(); },
         .last_update_ms = [] { return EpochMillis(0); },
         .zone_id = [] { return QString("utc"); }},
        ThemeMode::Dark);
    view.show();
    view.refresh_pending_orders_window();
    // Reads the text colour, the button colour, the pixel size and the weight as strings, which
    // makes a mismatch readable in the output.
    const auto look = [&](const char* name) {
        auto& button = *view.table().findChild<QPushButton*>(name);
        // Applies the style sheet's rules now; otherwise the palette and font could still be those
        // from before the theme change.
        button.ensurePolished();
        return QStringList{button.palette().color(button.foregroundRole()).name(QColor::HexArgb),
                           button.palette().color(QPalette::Button).name(QColor::HexArgb),
                           QString::number(button.font().pixelSize()),
                           QString::number(button.font().weight())};
    };
    struct Case {
        ThemeMode theme;
        QStringList edit;
        QStringList remove;
    };
    // Colours are written alpha first: "#123b82f6" has an alpha of 0x12, 18 of 255, so it is a
    // faint tint. A pixel size of -1 is Qt's answer for a font whose size was not set in pixels.
    const Case cases[] = {
        {ThemeMode::Dark,
         {"#ffe5e7eb", "#123b82f6", "-1", "700"},
         {"#ffffffff", "#14ef4444", "10", "700"}},
        {ThemeMode::Light,
         {"#ff1d4ed8", "#0e3b82f6", "-1", "700"},
         {"#ffb91c1c", "#12ef4444", "10", "700"}},
    };
    // The application's sheet and the view's own are both switched. The view began as dark, so the
    // second case is the one that shows a real change of theme.
    for (const Case& c : cases) {
        apply_theme(*qApp, c.theme);
        view.apply_pending_orders_theme(c.theme);
        EXPECT_EQ(look("pendingEditBtn"), c.edit);
        EXPECT_EQ(look("pendingDeleteBtn"), c.remove);
    }
    // The application object outlives this test, and a sheet left on it would restyle the widgets
    // of later ones.
    qApp->setStyleSheet({});
}

// Docked at the bottom, the window opens at its own height, not at what its texts ask for.
TEST_F(Edits, ThePendingsDockOpensAtItsOwnHeight) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(1366, 700);
    auto* dock = new QDockWidget("Pendings", &window);
    // The dock takes ownership of the view and the window that of the dock, so everything goes
    // with the local `window`, before the fixture that the row callback reads.
    dock->setWidget(new PendingOrdersView({.rows = [this] { return std::vector{row()}; },
                                           .connected = [] { return true; },
                                           .last_error = [] { return QString(); },
                                           .last_update_ms = [] { return EpochMillis(0); },
                                           .zone_id = [] { return QString("utc"); }},
                                          ThemeMode::Light));
    window.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window.show();
    // The dock gets its final height once the window's layout events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->height(), 250);
}

// An empty book on a connected account is a normal state with its own hint, different from the one
// that asks the user to select an account.
TEST_F(Edits, AConnectedAccountWithoutOrdersSaysSo) {
    PendingOrdersView view({.rows = [] { return std::vector<PendingOrderBookRow>{}; },
                            .connected = [] { return true; },
                            .last_error = [] { return QString(); },
                            .last_update_ms = [] { return EpochMillis(0); },
                            .zone_id = [] { return QString("utc"); }},
                           ThemeMode::Light);
    view.refresh_pending_orders_window();
    EXPECT_EQ(view.status_text(), "Monitoring 0 pending order(s).");
    EXPECT_EQ(view.hint_text(), "No pending orders found in MetaTrader for the selected account.");
}

} // namespace
} // namespace morvane
