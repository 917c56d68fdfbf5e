/*
 * Drives the symbol dock, the symbol list dialog and the catalog dialog inside a launched
 * workstation and checks that the charts, the stored state and the broker mappings agree with
 * them. The fixture launches the program, waits for the catalog sync to go idle and shows the
 * dock, so a test starts from a settled list. Its helpers look widgets up by object name, type or
 * button text and act on them much as a user would. Where a test must choose what a mapping or a
 * symbol fetch answers, it hands the program a fake account that is a member of the fixture.
 */
#include "app/panel/ui/pair_selectors.h"
#include "app/panel/ui/status_toast.h"
#include "app/shell/symbols/symbol_account.h"
#include "app/shell/ui/symbols/symbol_catalog_dialog.h"
#include "app/shell/ui/symbols/symbol_list_dialog.h"
#include "standin/market_paths.h"
#include "support/held_database.h"
#include "support/workstation_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

namespace morvane {
namespace {

// An account whose answers the test sets through its fields. The selection is parsed from the key
// on each call, so assigning another key turns it into a different account from then on.
class FakeAccount final : public SymbolAccount {
public:
    SelectedTradeAccount selection() const override {
        return parse_selected_trade_account_state(key);
    }
    QString broker_symbol(const QString& symbol) const override { return mappings.value(symbol); }
    Result<QString> set_broker_symbol(const QString& symbol, const QString& mapped) override {
        // The one mapped text that fails. It returns before the assignment, so an earlier mapping
        // stays. An empty text is stored like another one and then reads the same as no mapping,
        // since QMap::value gives an empty string for a missing symbol too.
        if (mapped == "REFUSED")
            return fail("The disk is full.");
        return mappings[symbol] = mapped;
    }
    SymbolsFetch tradable_symbols_fetch() const override {
        // The answer is copied when the fetch is made. A fetch already handed out keeps it when
        // the test changes the fields, and it refers to no member of the account wherever it runs.
        return [answer = tradable](std::stop_token) { return answer; };
    }

    TradeAccountKey key = make_morvane_remote_key(7);
    QMap<QString, QString> mappings;
    Result<QStringList> tradable;
};

QPushButton& button(const QWidget& parent, const QString& text) {
    const auto buttons = parent.findChildren<QPushButton*>();
    // Needs a button with exactly this text beneath the parent, since the end iterator must not be
    // dereferenced. The second star follows the widget pointer, so the reference outlives the
    // local list.
    return **std::ranges::find(buttons, text, &QPushButton::text);
}

// Gives the symbols in row order without the rows that the search has hidden. The symbol comes
// from the item's user data and not from the text of the row.
QStringList visible_symbols(const QListWidget& list) {
    QStringList symbols;
    for (int row = 0; row < list.count(); ++row) {
        if (!list.item(row)->isHidden())
            symbols << list.item(row)->data(Qt::UserRole).toString();
    }
    return symbols;
}

class SymbolsTest : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        launch();
        // Waits out the catalog sync, so that no test starts while the catalog may still be
        // changing.
        ASSERT_TRUE(eventually([&] { return !app().catalog_sync.is_busy(); }));
        window().docks().show_dock(EdgeDock::Symbols);
    }
    // The account below is a member of this class and is destroyed before the members of the base.
    // A test may have given its address to the program, so the program has to end first.
    void TearDown() override { workstation.reset(); }

    // Looked up afresh on each call, so it also finds the list of the new window after a test has
    // launched a second time.
    QListWidget& list(const char* name = "symbolDockFavWidget") {
        return *window().findChild<QListWidget*>(name);
    }
    QString hint(const char* name) { return window().findChild<QLabel*>(name)->text(); }
    // Row 0 has such a widget only while the account in use can map symbols; with a demo account
    // there is none to search.
    QPushButton& first_mapping_button() {
        return *list().itemWidget(list().item(0))->findChild<QPushButton*>();
    }

    // Relies on the action creating the dialog before trigger returns, because the lookup does not
    // wait for it.
    SymbolListDialog& open_dialog() {
        window().commands().action(Command::SymbolList)->trigger();
        return *window().findChild<SymbolListDialog*>();
    }

    QStringList panel_choices() {
        const auto* combo = panel(0).findChild<PairSelectors*>()->findChild<QComboBox*>();
        QStringList symbols;
        for (int index = 0; index < combo->count(); ++index)
            symbols << combo->itemText(index);
        return symbols;
    }

    // Answers with the toast that follows.
    QString map_first_symbol_to(const QString& text) {
        // The name has to be entered from a timer, because the click may not return until the
        // modal dialog is closed. A tick that finds no modal widget, or one of another kind, does
        // nothing, and the next tick looks again.
        bool answered = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                dialog->setTextValue(text);
                dialog->accept();
                answered = true;
            }
        });
        // Started before the click, so that it is already running if the dialog turns an event
        // loop of its own.
        user.start(1ms);
        first_mapping_button().click();
        EXPECT_TRUE(wait_until([&] { return answered; }));
        return panel(0).toast().message();
    }

    FakeAccount account;
};

TEST_F(SymbolsTest, TheDockAndTheFirstChartFollowEachOther) {
    EXPECT_EQ(list().currentRow(), 0);
    // The first rows are XAUUSD, EURUSD, GBPUSD and USDJPY. Choosing row 1 therefore moves the
    // chart to EURUSD, and picking USDJPY on the chart moves the list to row 3.
    list().setCurrentRow(1);
    EXPECT_EQ(panel(0).symbol(), "EURUSD");
    EXPECT_EQ(store->state().get_state("single_symbol"), "EURUSD");

    panel(0).pick("USDJPY");
    EXPECT_EQ(list().currentRow(), 3);

    // The search ignores case and only hides rows. The row of USDJPY disappears from sight, yet
    // the chart stays on it.
    window().findChild<QLineEdit*>("symbolDockSearch")->setText("btc");
    EXPECT_EQ(visible_symbols(list()), QStringList{"BTCUSD"});
    EXPECT_EQ(panel(0).symbol(), "USDJPY");
}

TEST_F(SymbolsTest, ARefusedPickChangesNothing) {
    ASSERT_TRUE(charts_go_live());
    // This guard refuses whatever symbol change it is asked about.
    app().panels.set_context_guard([](const QString&) { return false; });
    // A real click, because the list view itself selects the pressed row. The refusal then has to
    // bring the selection back to row 0.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                      list().visualItemRect(list().item(2)).center());

    EXPECT_EQ(panel(0).symbol(), "XAUUSD");
    EXPECT_TRUE(is_live(&panel(0)));
    EXPECT_EQ(store->state().get_state("single_symbol"), "XAUUSD");
    EXPECT_THAT(list().selectedItems(), testing::ElementsAre(list().item(0)));
}

TEST_F(SymbolsTest, FavouritesReplaceTheCatalogEverywhereButAPanelKeepsItsChart) {
    const SymbolListDialog& dialog = open_dialog();
    EXPECT_FALSE(button(dialog, "Add →").isEnabled());
    // GBPUSD, EURUSD and GBPUSD again: the favourites keep the order of adding, and the third
    // click adds no duplicate.
    for (const int row : {2, 1, 2}) {
        list("symbolListWidget").setCurrentRow(row);
        button(dialog, "Add →").click();
    }
    EXPECT_EQ(visible_symbols(list()), (QStringList{"GBPUSD", "EURUSD"}));
    EXPECT_EQ(hint("symbolDockHint"), "2 favorite Morvane symbols.");
    // XAUUSD is no favourite but is still on the chart, so the panel offers it after the
    // favourites.
    EXPECT_EQ(panel_choices(), (QStringList{"GBPUSD", "EURUSD", "XAUUSD"}));
    EXPECT_EQ(panel(0).symbol(), "XAUUSD");
    // Built anew from the store, which shows that the favourites have been written and are not
    // just held by the widgets.
    EXPECT_EQ(ActiveSymbols(store->symbols(), store->state()).symbols(), visible_symbols(list()));

    // With the last favourite gone the offer falls back to the default symbols, and nothing is
    // left to remove.
    list("symbolFavWidget").selectAll();
    button(dialog, "← Remove").click();
    EXPECT_EQ(panel_choices(), DEFAULT_SYMBOLS);
    EXPECT_FALSE(button(dialog, "← Remove").isEnabled());
}

TEST_F(SymbolsTest, StoredFavouritesAreReadLeniently) {
    // In the first case " eurusd" is trimmed and put in capitals, the empty text and the null are
    // dropped, the second EURUSD is a duplicate, and btcusd becomes BTCUSD. JSON that is no array,
    // or that does not parse, counts as no favourites and gives the defaults.
    const std::pair<const char*, QStringList> cases[] = {
        {R"([" eurusd", "", "EURUSD", null, "btcusd"])", {"EURUSD", "BTCUSD"}},
        {R"({"a": "EURUSD"})", DEFAULT_SYMBOLS},
        {"[broken", DEFAULT_SYMBOLS}};
    for (const auto& [stored, offered] : cases) {
        ASSERT_TRUE(succeeded(store->state().set_state("morvane.symbol_favorites.v1", stored)));
        EXPECT_EQ(ActiveSymbols(store->symbols(), store->state()).symbols(), offered);
    }
}

TEST_F(SymbolsTest, AFailedRefreshSaysSoAndKeepsTheCatalog) {
    const SymbolListDialog& dialog = open_dialog();
    EXPECT_TRUE(hint("symbolListHint").startsWith("10 Morvane symbols loaded. Source: http"));

    server.faults().add(standin::CATALOG_PATH, standin::fault::status(500));
    QPushButton& refresh = button(dialog, "Refresh from server");
    refresh.click();
    // The button is off from the click until the sync has ended, so its return is what the test
    // can wait for.
    EXPECT_FALSE(refresh.isEnabled());
    ASSERT_TRUE(eventually([&] { return refresh.isEnabled(); }));
    EXPECT_EQ(hint("symbolListHint"), "10 Morvane symbols loaded. Sync status: fallback:error.");

    button(dialog, "Symbol Catalog").click();
    const auto* table = dialog.findChild<SymbolCatalogDialog*>()->findChild<QTableWidget*>();
    ASSERT_EQ(table->rowCount(), 10);
    EXPECT_EQ(table->item(1, 0)->text(), "EURUSD");
}

// Another thread's write on the store's connection, which may last long on a busy disk.
TEST_F(SymbolsTest, TheListAndTheCatalogOpenWithoutWaitingForAnotherThreadsWrite) {
    // Held until release is called below. The time has to be taken before that, or an opening that
    // waited for the write could pass unnoticed.
    HeldDatabase held(store->database());
    const auto started = std::chrono::steady_clock::now();
    const SymbolListDialog& dialog = open_dialog();
    button(dialog, "Symbol Catalog").click();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_TRUE(held.release()) << "the opening waited for the write";

    const auto* catalog = dialog.findChild<SymbolCatalogDialog*>();
    ASSERT_TRUE(catalog && catalog->isVisible());
    EXPECT_EQ(catalog->findChild<QTableWidget*>()->rowCount(), 10);
    for (const char* name : {"symbolListHint", "symbolCatalogInfo"})
        EXPECT_TRUE(hint(name).startsWith("10 Morvane symbols loaded. Source: http")) << name;
}

// Collects the texts only, so two tables compare equal whatever their selection. Each cell must
// have an item.
QList<QStringList> table_rows(const QTableWidget& table) {
    QList<QStringList> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        rows.append(QStringList());
        for (int column = 0; column < table.columnCount(); ++column)
            rows.back() << table.item(row, column)->text();
    }
    return rows;
}

// A failed sync keeps the stored rows, so the test decides what the catalog holds after it.
TEST_F(SymbolsTest, TheCatalogTableFollowsEachSyncKeepingTheSelectionAndCatchesUpWhenShown) {
    SymbolListDialog& list_dialog = open_dialog();
    button(list_dialog, "Symbol Catalog").click();
    auto& dialog = *list_dialog.findChild<SymbolCatalogDialog*>();
    auto& table = *dialog.findChild<QTableWidget*>();
    // An ASSERT inside a lambda leaves only the lambda, so after a failure here the test itself
    // goes on to the checks that follow.
    const auto sync_keeping = [&](std::vector<SymbolCatalogEntry> entries) {
        ASSERT_TRUE(succeeded(store->symbols().replace_symbol_catalog(entries)));
        server.faults().add(standin::CATALOG_PATH, standin::fault::status(500));
        app().catalog_sync.sync_symbols_from_server(true);
        ASSERT_TRUE(eventually([&] { return !app().catalog_sync.is_busy(); }));
    };
    std::vector<SymbolCatalogEntry> entries = store->symbols().get_symbol_catalog().value();
    ASSERT_EQ(entries.size(), 10);
    table.selectRow(2);
    const int name_width = table.columnWidth(1);

    // Ten entries become nine, which leaves the selected row 2 in place, and the longer name in
    // row 5 has to widen column 1.
    entries.pop_back();
    entries[5].display_name = "AUSTRALIAN DOLLAR AGAINST THE US DOLLAR, SPOT";
    sync_keeping(entries);
    EXPECT_EQ(table.rowCount(), 9);
    EXPECT_EQ(table.item(5, 1)->text(), entries[5].display_name);
    EXPECT_GT(table.columnWidth(1), name_width);
    ASSERT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows()[0].row(), 2);
    EXPECT_EQ(dialog.findChild<QLabel*>("symbolCatalogInfo")->text(),
              "9 Morvane symbols loaded. Sync status: fallback:error.");

    // Hidden during the next sync, so the table has to catch up when it is shown. One row is put
    // in front and one at the end, each with some fields left at their defaults: 9 + 2 = 11 rows.
    dialog.hide();
    entries.insert(entries.begin(), {.name = "XPTUSD", .display_name = "Platinum", .priority = 0});
    entries.push_back({.name = "ZARJPY", .account_type = "Demo", .priority = 99});
    sync_keeping(entries);
    dialog.show();
    // A second click makes a second dialog. It is filled from the current catalog and so serves as
    // the measure for the older one.
    button(list_dialog, "Symbol Catalog").click();
    const auto dialogs = list_dialog.findChildren<SymbolCatalogDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    // Takes whichever of the two is not the old dialog, without relying on the order of the
    // search.
    const auto& fresh = *dialogs[dialogs[0] == &dialog ? 1 : 0]->findChild<QTableWidget*>();
    QApplication::processEvents(); // lays out both
    EXPECT_EQ(table_rows(table), table_rows(fresh));
    EXPECT_EQ(table.rowCount(), 11);
    EXPECT_EQ(table.item(0, 0)->text(), "XPTUSD");
    for (int column = 0; column + 1 < table.columnCount(); ++column) // the last takes what is left
        EXPECT_EQ(table.columnWidth(column), fresh.columnWidth(column)) << column;
}

TEST_F(SymbolsTest, OnlyARemoteOrBrokerAccountMapsSymbols) {
    app().symbol_mapping.set_account(&account);
    EXPECT_EQ(first_mapping_button().text(), "XAUUSD");

    EXPECT_EQ(map_first_symbol_to("GOLD"), "Mapped XAUUSD to broker symbol GOLD.");
    EXPECT_EQ(first_mapping_button().text(), "GOLD");
    EXPECT_THAT(map_first_symbol_to("REFUSED").toStdString(), testing::HasSubstr("disk is full"));
    EXPECT_EQ(panel(0).toast().kind(), ToastKind::Error);
    // An empty name removes the mapping and has a message of its own.
    EXPECT_EQ(map_first_symbol_to(""), "Cleared broker symbol mapping for XAUUSD.");

    // Assigning the key tells nobody, so the account is set again to make the dock look at it. A
    // demo account gets no mapping buttons.
    account.key = make_morvane_demo_key("1001");
    app().symbol_mapping.set_account(&account);
    EXPECT_EQ(list().itemWidget(list().item(0)), nullptr);
}

// With remote accounts admitted: a relay account on the stand-in, whose trades now belong to
// other charts, is redrawn and asked for its trades again at once.
TEST_F(SymbolsTest, AnEditedMappingRedrawsTheAccountsTradesAndFetchesThemAtOnce) {
    remember_relay_account();
    // Replaces the program that SetUp launched. The account is remembered beforehand, so that this
    // start finds it.
    launch(ReleaseGates{});
    window().docks().show_dock(EdgeDock::Symbols);
    app().trade_account.select_remote(4);
    ASSERT_TRUE(
        eventually([&] { return app().trade_account.window_title().endsWith("Connected"); }));
    // Only the poll timer, which the clock drives, would ask again.
    ASSERT_TRUE(wait_until([&] { return app().workers.is_idle(); }));
    const std::size_t asked = server.relay().requests().size();
    // Attached once the workers are idle, so that the redraws of the connection itself are not
    // counted.
    QSignalSpy redrawn(&app().live_book, &LiveBook::changed);

    EXPECT_EQ(map_first_symbol_to("GOLD"), "Mapped XAUUSD to broker symbol GOLD.");
    EXPECT_GE(redrawn.count(), 1);
    EXPECT_TRUE(wait_until([&] { return server.relay().requests().size() > asked; }));
}

TEST_F(SymbolsTest, TradableSymbolsBelongToTheAccountThatWasAskedAndOutlastAFailedFetch) {
    // The cache is keyed by the number of the account, here 7 as in the fake's remote key. The two
    // spellings read back as the single symbol OLD.
    ASSERT_TRUE(succeeded(
        store->state().set_state("trade_accounts.symbols_cache", R"({"7": ["old", "OLD"]})")));
    TradableSymbols& tradable = app().tradable_symbols;
    const SelectedTradeAccount asked = account.selection();

    account.tradable = fail("not connected");
    tradable.refresh_remote_symbols_cache_async(account);
    ASSERT_TRUE(wait_until([&] { return app().workers.is_idle(); }));
    EXPECT_EQ(tradable.cached_symbols_for_account(asked), QStringList{"OLD"});

    account.tradable = QStringList{"gold", "EURUSD"};
    tradable.refresh_remote_symbols_cache_async(account);
    // The account changes after the fetch was asked for. The answer must be filed under the
    // account that asked, and the broker account must get nothing although its number is 7 too.
    account.key = make_broker_account_key(7);
    ASSERT_TRUE(wait_until([&] { return app().workers.is_idle(); }));
    EXPECT_EQ(tradable.cached_symbols_for_account(asked), (QStringList{"GOLD", "EURUSD"}));
    EXPECT_EQ(tradable.cached_symbols_for_account(account.selection()), QStringList{});
}

} // namespace
} // namespace morvane
