/*
 * Each test works a simulated desk: it opens panels, draws, moves or erases on a slot, and
 * compares the chart lists with the rows and key-value entries of the store. Reports change the
 * lists in memory first and reach the database later through a writer, so a test calls save(),
 * waits, or advances the scheduler by SAVE_DELAY before it looks at rows. Since restart() opens
 * the panels anew over the same store, what a chart shows after it has come from storage. Slots
 * count from 0, whereas chart ids in rows and signals count from 1.
 */
#include "app/workspace/drawings/local_drawings.h"
#include "chart/drawings/sample_shapes.h"
#include "desk.h"

namespace morvane::drawings {
namespace {

// The timeframe and sync_tools_enabled are left at their defaults, under which panels of one
// symbol share their drawings.
const PanelState EURO{"EURUSD"};
const PanelState GOLD{"XAUUSD"};

// Aborts each insert into drawings but leaves other tables and all reads working, so only the
// saving of drawings fails.
constexpr char REFUSE_WRITES[] =
    "CREATE TRIGGER refuse BEFORE INSERT ON drawings BEGIN SELECT RAISE(ABORT, 'full'); END";
// Must name the same trigger as REFUSE_WRITES.
constexpr char ALLOW_WRITES[] = "DROP TRIGGER refuse";

using SavingDrawings = Desk;

TEST_F(SavingDrawings, DrawingsComeBackAsTheyWereAndInTheirOrder) {
    // The ids run z, a, m, so a list sorted by id would not compare equal. Markup, quotes, an
    // emoji and unusual keys and types must also come back unchanged.
    const ShapeList drawn{shape_of(R"({"id": "z", "type": "text", "t": 60, "p": 1.5, "locked": true,
                     "text": "<b>\"it's\"</b> 📈", "style": {"later": [1]}, "extra": 1})"),
                          shape_of(R"({"id": "a", "type": "pen", "points": [[1.5, 2], [3, 4]]})"),
                          shape_of(R"({"id": "m", "type": "spiral", "l": 7})")};
    open({{"EURUSD", "H1", false}});
    for (const DrawingShape& shape : drawn)
        draw(0, shape);
    // Sharing was off before and is on by default now, which must make no difference to a panel's
    // own drawings.
    restart({EURO});

    EXPECT_TRUE(charts[0].shapes == drawn);
    const DrawingRow row = *store->drawings().get_drawing_row("z").value();
    // Slot 0 is stored as owner 1.
    EXPECT_EQ(row.owner_chart_id, 1);
    // Only the coordinates are kept here, so the text, style, lock and extra key compared above
    // must come back from other columns.
    EXPECT_EQ(row.points_json, R"({"t":60,"p":1.5})");
    // The symbol is marked as migrated even though it never had a legacy list.
    EXPECT_EQ(kv("drawings_migrated:EURUSD"), "1");
}

TEST_F(SavingDrawings, ABurstIsWrittenOnceAfterItsFirstChangeAndADeletionAtOnce) {
    open({EURO});
    save();
    // A second write of the row's points aborts, so the burst passes only if it is written in one
    // go.
    run_sql("CREATE TRIGGER once BEFORE UPDATE OF points_json ON drawings"
            " BEGIN SELECT RAISE(ABORT, 'written twice'); END");
    draw(0, line("a", 0));
    for (int step = 1; step < 10; ++step) {
        scheduler.advance(10ms);
        move(0, "a", step);
    }
    // Nine steps of 10ms have passed since the drawing, so this ends exactly SAVE_DELAY after the
    // first change. Were the delay restarted by each move, 90ms would still be left and nothing
    // would be stored.
    scheduler.advance(OwnedDrawings::SAVE_DELAY - 90ms);
    ASSERT_TRUE(wait_until([&] { return stored("EURUSD") == "a"; }));
    // The price is that of the last move: the save takes the list as it is when the delay ends.
    EXPECT_EQ(store->drawings().get_drawing_row("a").value()->points_json, R"({"p":9.0})");

    erase(0, "a");
    // The scheduler isn't advanced here, so a deletion that waited for the delay would never
    // arrive.
    EXPECT_TRUE(wait_until([&] { return stored("EURUSD").isEmpty(); }));
}

TEST_F(SavingDrawings, TradeLinesAndShapesOfClosedSlotsAreReportedButNotStored) {
    open({GOLD, EURO});
    QStringList heard;
    QObject::connect(
        &*persistence, &DrawingsPersistence::drawings_reported,
        [&](int chart_id, const QString& symbol, const QString&, const auto& payload) {
            heard << QString("%1 %2 %3").arg(chart_id).arg(symbol).arg(payload.shapes.size());
        });
    // Slot 7 isn't open, so its line is left out of the store, whereas -3 is no slot and its line
    // is kept. The order is left out for its tag.
    charts[1].shapes = {line("closed", 7), line("negative", -3), shape_of(R"({"id": "order",
        "type": "hline", "p": 1, "src": 1, "style": {"tag": "trade_pending_order"}})")};
    draw(1, line("a", 1));
    save();

    // The signal counts all four shapes; the filter applies to storage only.
    EXPECT_EQ(heard, QStringList{"2 EURUSD 4"});
    EXPECT_EQ(stored("EURUSD"), "negative a");
}

TEST_F(SavingDrawings, AnotherAccountsBoxIsHiddenAndSurvivesReports) {
    open({EURO});
    persistence->set_active_account_key("one");
    draw(0, shape_of(R"({"id": "box", "type": "rr", "t1": 0, "p1": 2, "t2": 60, "p2": 1,
                         "style": {"tag": "auto_rr_snapshot", "account_key": "one"}})"));
    EXPECT_TRUE(wait_until([&] { return stored("EURUSD") == "box"; })) << "without the delay";

    persistence->set_active_account_key("two");
    // This report lacks the box because account two can't see it. Its absence must not be taken
    // for a deletion.
    draw(0, line("a", 0));
    EXPECT_EQ(shown(0), "a");
    restart({EURO});
    persistence->set_active_account_key("one");
    EXPECT_EQ(shown(0), "box a");
}

TEST_F(SavingDrawings, AChartBetweenTwoSymbolsNeitherDeletesNorMovesDrawings) {
    open({GOLD});
    draw(0, line("gold", 0));
    change_symbol(0, "EURUSD");
    draw(0, line("euro", 0));

    // The panel changes without being given its drawings, so the chart still holds euro when it
    // reports under XAUUSD. The gold line it lacks must not be deleted, nor euro moved.
    panels[0] = GOLD;
    draw(0, line("early", 0));
    EXPECT_EQ(shown(0), "gold early");

    charts[0].shapes << line("late", 0);
    // Now the report comes under the symbol the panel has left: late belongs to EURUSD, while gold
    // and early in the same list stay with XAUUSD.
    persistence->on_panel_drawings(0, "EURUSD", "M1", charts[0]);
    report(0);
    save();
    EXPECT_EQ(stored("XAUUSD"), "gold early");
    EXPECT_EQ(stored("EURUSD"), "euro late");
}

TEST_F(SavingDrawings, APanelThatReportsOnItsNewSymbolFirstLeavesItsOldOneBehind) {
    const PanelState yen{"USDJPY"};
    open({yen, yen});
    draw(1, line("yen", 1));
    EXPECT_EQ(shown(0), "yen");

    panels[1] = EURO;
    draw(1, line("euro", 1));
    persistence->apply_drawings_to_panel(1);
    // The line belongs to slot 1 and was only shared with panel 0, so it goes from there when slot
    // 1 leaves the symbol. Its row stays under USDJPY.
    EXPECT_EQ(shown(0), "");
    EXPECT_EQ(shown(1), "euro");
    save();
    EXPECT_EQ(stored("USDJPY"), "yen");
    EXPECT_EQ(stored("EURUSD"), "euro");
}

TEST_F(SavingDrawings, AReportThatCannotBeWrittenIsDroppedAndSpoilsNoOther) {
    open({EURO});
    draw(0, line("a", 0));
    // JSON has no infinity, so this list can't be written. It also lacks a, which would be deleted
    // if the report were taken in part.
    charts[0].shapes = {line("bad", 0, qInf())};
    report(0);
    draw(0, line("b", 0));
    save();
    EXPECT_EQ(stored("EURUSD"), "a b");
}

TEST_F(SavingDrawings, AnUnreadableRowIsSkippedAndLeftAsItIs) {
    open({EURO});
    draw(0, line("broken", 0));
    draw(0, line("a", 0));
    save();
    // The row stays in the table but its properties no longer parse.
    run_sql("UPDATE drawings SET props_json = '[oops' WHERE drawing_id = 'broken'");
    const auto before = store->drawings().get_drawing_row("broken").value();

    restart({EURO});
    EXPECT_EQ(shown(0), "a");
    // The reported list lacks both drawings, yet only a was deleted by the user; the broken row
    // must stay equal to the copy taken before.
    erase(0, "a");
    restart({EURO});
    EXPECT_EQ(shown(0), "");
    EXPECT_TRUE(store->drawings().get_drawing_row("broken").value() == before);
}

TEST_F(SavingDrawings, AFailedReadIsNotTakenForNoDrawings) {
    open({GOLD, EURO});
    draw(1, line("adopted", 1));
    // Slot 0 is now the only panel with the symbol and takes over what slot 1 made.
    restart({EURO});
    save();

    // This fails the read, which needs the adoptions, and lets drawings be written.
    run_sql("ALTER TABLE kv_store RENAME TO away");
    restart({EURO});
    EXPECT_EQ(shown(0), "");
    // The list in memory lacks the adopted drawing because it was never read. Saving must add new
    // without deleting the other.
    draw(0, line("new", 0));
    save();
    EXPECT_EQ(stored("EURUSD"), "adopted new");

    run_sql("ALTER TABLE away RENAME TO kv_store");
    // With the table back, the next report makes up for the failed read and the chart gets both
    // drawings.
    move(0, "new", 2);
    EXPECT_EQ(shown(0), "adopted new");
    restart({EURO});
    EXPECT_EQ(shown(0), "adopted new");
}

TEST_F(SavingDrawings, AFailedWriteIsMadeUpForByTheNextSave) {
    open({EURO, GOLD});
    draw(0, line("gone", 0));
    save();

    run_sql(REFUSE_WRITES);
    draw(0, line("a", 0));
    erase(0, "gone");
    EXPECT_FALSE(persistence->owned().flush_and_wait());
    // The deletion is held back along with the refused insert, so the row is still there.
    EXPECT_EQ(stored("EURUSD"), "gone");

    run_sql(ALLOW_WRITES);
    // The change is to another symbol, yet the save it starts also writes what EURUSD still owes.
    draw(1, line("other", 1));
    scheduler.advance(OwnedDrawings::SAVE_DELAY);
    EXPECT_TRUE(wait_until([&] { return stored("EURUSD") == "a"; }));
}

TEST_F(SavingDrawings, ClosingGivesUpOnADatabaseThatBlocks) {
    open({EURO});
    with_writer_held([&] {
        draw(0, line("a", 0));
        EXPECT_FALSE(persistence->owned().flush_and_wait(20ms));
    });
}

TEST_F(SavingDrawings, NothingIsWrittenAfterTheWriterIsClosed) {
    open({EURO});
    draw(0, line("a", 0));
    // No delay has passed, so close() itself writes what is pending.
    EXPECT_TRUE(persistence->owned().close());

    draw(0, line("late", 0));
    scheduler.advance(OwnedDrawings::SAVE_DELAY);
    EXPECT_FALSE(persistence->owned().flush_and_wait(20ms));
    EXPECT_EQ(stored("EURUSD"), "a");
}

TEST_F(SavingDrawings, AWriteThatOutlastsTheCloseIsTheLastOne) {
    open({EURO, GOLD});
    with_writer_held([&] {
        draw(0, line("a", 0));
        draw(1, line("b", 1));
        // Two symbols are waiting and close() gives up after 20ms, when at most one write can have
        // begun.
        EXPECT_FALSE(persistence->owned().close(20ms));
    });
    EXPECT_FALSE(persistence->owned().flush_and_wait(200ms));
    // Whichever write was running may finish after the release, but the other must not follow, so
    // at least one symbol stays empty.
    EXPECT_TRUE(stored("XAUUSD").isEmpty() || stored("EURUSD").isEmpty());
}

TEST_F(SavingDrawings, RowsWinOverAnEmptyListUnlessTheyAreBehindIt) {
    open({EURO});
    draw(0, line("a", 0));
    save();
    // While the writer is held the row of a still exists. The empty list in memory is newer and
    // must win, or the deleted line would reappear.
    with_writer_held([&] {
        erase(0, "a");
        persistence->apply_drawings_to_panel(0);
        EXPECT_EQ(shown(0), "");
    });
    save();

    // Written past the persistence, with nothing pending any more: now the rows are the newer side
    // and the empty list gives way.
    ASSERT_TRUE(succeeded(store->drawings().upsert_drawings_batch(
        {{"outside", "EURUSD", "hline", 1, R"({"p":1})", "{}"}})));
    persistence->apply_drawings_to_panel(0);
    EXPECT_EQ(shown(0), "outside");
}

TEST_F(SavingDrawings, AnAdoptedDrawingStaysUntilItsFirstOwnerShowsTheSymbol) {
    open({GOLD, EURO});
    draw(1, line("a", 1));
    draw(1, line("b", 1));
    restart({EURO});
    draw(0, line("own", 0));
    move(0, "a", 5);
    erase(0, "b");
    // Sharing is off on slot 0, so once slot 1 has the symbol, a drawing seen on slot 0 can only
    // be its own.
    restart({{"EURUSD", "M1", false}, GOLD});
    EXPECT_EQ(shown(0), "a own");
    // The erased b has left the list of adoptions too.
    EXPECT_EQ(kv("drawings_adopted:0:EURUSD"), R"(["a"])");

    change_symbol(1, "EURUSD");
    EXPECT_EQ(shown(0), "own");
    // The drawing returns to slot 1 with the price 5 it was given while adopted.
    EXPECT_TRUE(charts[1].shapes == ShapeList{line("a", 1, 5)});
    save();
    EXPECT_EQ(kv("drawings_adopted:0:EURUSD"), "");
    // Adoption is recorded apart from the row, whose owner is still slot 1.
    EXPECT_EQ(store->drawings().get_drawing_row("a").value()->owner_chart_id, 2);
}

TEST_F(SavingDrawings, LegacyDrawingsAreGivenUpOnlyOnceTheirRowsAreCommitted) {
    const QString legacy = R"({"shapes": [{"id": "a", "type": "hline", "p": 1, "src": 1},
        {"id": "b", "type": "hline", "p": 1}, {"id": "c", "type": "hline", "p": 1, "src": 5}]})";
    std::ignore = store->state().set_kv("drawings:EURUSD", legacy);
    std::ignore = store->state().set_kv("drawings:XAUUSD", "{broken");

    run_sql(REFUSE_WRITES);
    open({EURO, EURO, GOLD});
    // The legacy list is shown though none of it is committed. The line without a slot comes
    // before that of slot 1; c belongs to slot 5, which no panel has.
    EXPECT_EQ(shown(0), "b a");
    EXPECT_FALSE(persistence->owned().flush_and_wait());
    // With the text kept and the mark unset, the migration can be tried again after a failure.
    EXPECT_EQ(kv("drawings:EURUSD"), legacy);
    EXPECT_EQ(kv("drawings_migrated:EURUSD"), "");

    run_sql(ALLOW_WRITES);
    save();
    // Drawings of slots without a panel are migrated as well.
    EXPECT_EQ(stored("EURUSD"), "b a c");
    EXPECT_EQ(kv("drawings:EURUSD"), "");
    EXPECT_EQ(kv("drawings_migrated:EURUSD"), "1");
    // A text that can't be read is not given up.
    EXPECT_EQ(kv("drawings:XAUUSD"), "{broken");
}

TEST_F(SavingDrawings, AnOwnerBeyondEveryChartIdSpoilsNoSave) {
    std::ignore = store->state().set_kv(
        "drawings:EURUSD", R"({"shapes": [{"id": "far", "type": "hline", "p": 1, "src": 2147483647},
            {"id": "near", "type": "hline", "p": 1, "src": 99999999999}]})");
    open({EURO});
    draw(0, line("a", 0));
    save();
    EXPECT_EQ(stored("EURUSD"), "a far near");
}

TEST_F(SavingDrawings, DeletionsAreUndoneNewestFirstAndAlsoAfterARestart) {
    open({EURO, EURO});
    draw(0, line("a", 0));
    draw(1, line("b", 1));
    save();
    // With the writer held no deletion is committed, so undo and redo must work from memory.
    with_writer_held([&] {
        erase(0, "a");
        erase(0, "b");
        persistence->undo_last_deletion("EURUSD");
        // The line returns to slot 1, which made it, though it was erased on slot 0.
        EXPECT_TRUE(charts[0].shapes == ShapeList{line("b", 1)});
        persistence->redo_last_deletion("EURUSD");
        EXPECT_EQ(shown(1), "");

        persistence->undo_last_deletion("EURUSD");
        persistence->undo_last_deletion("EURUSD");
        // Both lines are back and the deletion of a could still be redone; this new deletion must
        // drop that redo, or a would vanish below.
        erase(1, "b");
        persistence->redo_last_deletion("EURUSD");
        EXPECT_EQ(shown(1), "a") << "a new deletion ends the redos";
    });

    restart({EURO, EURO});
    // The undo list of the last run is gone, so b is brought back from the stored deletions.
    persistence->undo_last_deletion("EURUSD");
    save();
    EXPECT_EQ(shown(0), "a b");
    EXPECT_EQ(stored("EURUSD"), "a b");
}

TEST_F(SavingDrawings, TheTrashIsBounded) {
    open({EURO});
    for (int i = 0; i < DRAWINGS_TRASH_LIMIT + 5; ++i)
        draw(0, line(QString::number(i), 0));
    save();
    // All lines go in a single report, so the bound must hold within one batch too.
    charts[0].shapes.clear();
    report(0);
    save();
    EXPECT_EQ(store->drawings().get_recent_deleted_drawing_ids("EURUSD", 999)->size(),
              DRAWINGS_TRASH_LIMIT);
}

TEST_F(SavingDrawings, ALocalListIsReadFromTheStoreAndChangedInMemoryOnly) {
    const QString text = R"({"shapes": [{"id": "a", "type": "hline", "p": 1}]})";
    std::ignore = store->state().set_kv("drawings_local:2:EURUSD", text);
    LocalDrawings local(store->state());
    // The stored shape names no slot; it gets that of the key it was read under.
    EXPECT_TRUE(local.load_local_drawings(2, "EURUSD") == ShapeList{line("a", 2)});

    local.persist_local_drawings(2, "EURUSD", {});
    EXPECT_TRUE(local.load_local_drawings(2, "EURUSD") == ShapeList());
    // The emptied list is what a later load returns, but the stored text is unchanged.
    EXPECT_EQ(kv("drawings_local:2:EURUSD"), text);
}

} // namespace
} // namespace morvane::drawings
