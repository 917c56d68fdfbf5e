/*
 * Checks that the management records of open positions survive restarts and failures of the
 * database. PositionManagementStore keeps all records as one JSON text under a single state key,
 * reads it on first use and then answers from memory, while its writes run later on their own. The
 * tests therefore call wait_for_writes() or destroy the store before they look at the stored text,
 * and build a second store to see what a restart would load.
 */
#include "support/held_database.h"

#include "data/storage/database.h"
#include "data/storage/state_repository.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/orders/money/position_management_store.h"

namespace morvane {
namespace {

// Mixes lasting keys with volatile ones: last_seen_ms, current_volume, auto_rr_pending and
// trail_last_attempt_ms must not reach the database.
Json record(Ticket ticket) {
    return Json{{"uid", position_uid("trade-account:demo:7", ticket).toStdString()},
                {"ticket", ticket},
                {"initial_sl", 1.09},
                {"auto_rr_created", true},
                {"last_seen_ms", 5},
                {"current_volume", 0.1},
                {"auto_rr_pending", true},
                {"trail_last_attempt_ms", 9}};
}

TEST(PositionUid, NamesTheAccountAndTheTicket) {
    EXPECT_EQ(position_uid(" trade-account:demo:7 ", 123), "trade-account:demo:7:123");
    EXPECT_EQ(position_uid("", 123), "ticket:123");
    // The kind must stand as a whole word after the prefix, in either case. A full stop ends the
    // word, so "MORVANE-classic." counts, while "morvane-classical" does not.
    for (const auto& [comment, kind] :
         std::vector<std::pair<const char*, const char*>>{{"Morvane-Magic", "magic"},
                                                          {" x morvane-parallel y ", "parallel"},
                                                          {"MORVANE-classic.", "classic"},
                                                          {"morvane-classical", ""},
                                                          {"magic", ""},
                                                          {"", ""}})
        EXPECT_EQ(open_trade_kind_from_comment(comment), kind) << comment;
}

class PositionStore : public testing::Test {
protected:
    QString stored() { return store->state().get_state(POSITION_MANAGEMENT_STATE_KEY).value(); }

    // Declared before the store that is built with it, so it is also destroyed after it.
    FakeClock clock;
    TemporaryStore store{clock};
};

TEST_F(PositionStore, KeepsEachRecordWithoutItsVolatileKeysAcrossARestart) {
    {
        // The inner scope ends this store before the next one reads, and its destruction finishes
        // the writes still waiting.
        PositionManagementStore first(store->state());
        for (Ticket ticket = 1; ticket <= 3; ++ticket)
            ASSERT_TRUE(succeeded(
                first.save(position_uid("trade-account:demo:7", ticket), record(ticket))));
        ASSERT_TRUE(succeeded(first.remove(position_uid("trade-account:demo:7", 2))));
        EXPECT_TRUE(succeeded(first.save("x", Json{{"last_seen_ms", 1}})))
            << "only volatile keys: nothing to store";
    }
    PositionManagementStore second(store->state());
    const Json kept = second.get(position_uid("trade-account:demo:7", 3));
    EXPECT_EQ(kept, Json::parse(R"({"uid": "trade-account:demo:7:3", "ticket": 3,
                                    "initial_sl": 1.09, "auto_rr_created": true})"));
    EXPECT_TRUE(second.get(position_uid("trade-account:demo:7", 2)).empty());
    EXPECT_TRUE(second.get("x").empty());
    EXPECT_EQ(Json::parse(stored().toStdString()).at("v"), 1);
}

TEST_F(PositionStore, AStoreThatCannotBeReadIsNeverWrittenOver) {
    const QString text = R"({"v": 1, "positions": {"ticket:1": {"ticket": 1}, "ticket:2": 7}})";
    ASSERT_TRUE(succeeded(store->state().set_state(POSITION_MANAGEMENT_STATE_KEY, text)));
    store->close();
    PositionManagementStore unread(store->state());
    // The save has to fail. Going on from an empty set would replace the two entries already
    // stored with ticket:3 alone.
    EXPECT_FALSE(unread.save("ticket:3", record(3)));
    EXPECT_TRUE(unread.get("ticket:1").empty());
}

TEST_F(PositionStore, AReadThatFailsOnceLoadsNothingThatALaterSaveWritesOver) {
    const QString text = R"({"v": 1, "positions": {"ticket:1": {"ticket": 1}}})";
    ASSERT_TRUE(succeeded(store->state().set_state(POSITION_MANAGEMENT_STATE_KEY, text)));
    // An ASSERT returns from the function it stands in, here the lambda, so a failed script does
    // not end the test itself.
    const auto run = [&](const char* script) {
        ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) { sql.run_script(script); })));
    };
    PositionManagementStore records(store->state());
    // Hides the table so that the next read fails while the database stays open.
    run("ALTER TABLE app_state RENAME TO app_state_aside");
    EXPECT_TRUE(records.get("ticket:1").empty()) << "the read failed";
    run("ALTER TABLE app_state_aside RENAME TO app_state");
    // The failed read must not count as loaded. This save reads again, finds ticket:1 and writes
    // both; otherwise it would write ticket:3 alone.
    ASSERT_TRUE(succeeded(records.save("ticket:3", Json{{"ticket", 3}})));
    records.wait_for_writes();
    const Json positions = Json::parse(stored().toStdString()).at("positions");
    EXPECT_TRUE(positions.contains("ticket:1")) << positions.dump();
    EXPECT_TRUE(positions.contains("ticket:3"));
}

TEST_F(PositionStore, UnreadableShapesLoadEmptyAndAreMendedByTheNextSave) {
    // Unlike a failed read, these texts did arrive and hold no usable records, so starting empty
    // and replacing them is allowed.
    for (const char* text : {"not json", R"({"positions": [1, 2]})", "[]"}) {
        ASSERT_TRUE(succeeded(store->state().set_state(POSITION_MANAGEMENT_STATE_KEY, text)));
        PositionManagementStore fresh(store->state());
        EXPECT_TRUE(fresh.get("ticket:1").empty());
        ASSERT_TRUE(succeeded(fresh.save("ticket:1", Json{{"ticket", 1}})));
        fresh.wait_for_writes();
        EXPECT_EQ(Json::parse(stored().toStdString()),
                  Json::parse(R"({"v": 1, "positions": {"ticket:1": {"ticket": 1}}})"));
    }
    // Entries are judged one by one: ticket:2 is a number, not a record, and is dropped, while
    // ticket:1 stays. The missing "v" does not spoil the rest.
    ASSERT_TRUE(succeeded(
        store->state().set_state(POSITION_MANAGEMENT_STATE_KEY,
                                 R"({"positions": {"ticket:1": {"ticket": 1}, "ticket:2": 7}})")));
    PositionManagementStore fresh(store->state());
    ASSERT_TRUE(succeeded(fresh.save("ticket:3", Json{{"ticket", 3}})));
    fresh.wait_for_writes();
    EXPECT_FALSE(Json::parse(stored().toStdString()).at("positions").contains("ticket:2"));
    EXPECT_TRUE(Json::parse(stored().toStdString()).at("positions").contains("ticket:1"));
}

TEST_F(PositionStore, IsReadOnceAndARemovalOfWhatItLacksWritesNothing) {
    const QString text = R"({"v": 1, "positions": {"ticket:1": {"ticket": 1}}})";
    ASSERT_TRUE(succeeded(store->state().set_state(POSITION_MANAGEMENT_STATE_KEY, text)));
    const Json one{{"ticket", 1}};
    PositionManagementStore records(store->state());
    EXPECT_EQ(records.get(" ticket:1 "), one);
    // Changed behind the store's back, to tell an answer from memory from a second read. It also
    // serves as a marker: any write by the store would replace it.
    ASSERT_TRUE(succeeded(store->state().set_state(POSITION_MANAGEMENT_STATE_KEY, "{}")));
    EXPECT_EQ(records.get("ticket:1"), one) << "not read again";
    ASSERT_TRUE(succeeded(records.remove("ticket:9")));
    records.wait_for_writes();
    EXPECT_EQ(stored(), "{}") << "nothing written";
    // A real removal writes the whole set from memory, so the "{}" gives way to an empty list of
    // positions.
    ASSERT_TRUE(succeeded(records.remove("ticket:1")));
    records.wait_for_writes();
    EXPECT_EQ(Json::parse(stored().toStdString()), Json::parse(R"({"v": 1, "positions": {}})"));
}

TEST_F(PositionStore, ChangesMadeWhileTheDatabaseIsHeldAreWrittenInTheirOrderAfterwards) {
    const auto step = [](int n) { return Json{{"ticket", 1}, {"step", n}}; };
    PositionManagementStore records(store->state());
    // Loads and writes once before the database is held, so the saves that follow need no read and
    // the revision gives a settled starting count.
    ASSERT_TRUE(succeeded(records.save("ticket:1", step(0))));
    records.wait_for_writes();
    const std::uint64_t before = store->state().revision(POSITION_MANAGEMENT_STATE_KEY);

    HeldDatabase held(store->database());
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(succeeded(records.save("ticket:1", step(n))));
    // True means the database was still held at this point, so all three saves returned without
    // waiting for it.
    EXPECT_TRUE(held.release()) << "a save waited for the database";
    records.wait_for_writes();
    EXPECT_EQ(PositionManagementStore(store->state()).get("ticket:1"), step(3));
    // Each write raises the revision. The write of step 1 may already be under way when 2 and 3
    // arrive; 3 then replaces the waiting 2, which makes two writes at most, and the last one
    // stored is 3.
    const std::uint64_t writes = store->state().revision(POSITION_MANAGEMENT_STATE_KEY) - before;
    EXPECT_GE(writes, 1u);
    EXPECT_LE(writes, 2u) << "a change that waited for its turn gave way to the next";
}

TEST_F(PositionStore, AChangeMadeJustBeforeTheCloseIsThereAtTheNextStart) {
    // An optional lets the test destroy the store at a chosen moment and on another thread.
    std::optional<PositionManagementStore> records(std::in_place, store->state());
    ASSERT_TRUE(records->get("ticket:1").empty());
    {
        HeldDatabase held(store->database());
        ASSERT_TRUE(succeeded(records->save("ticket:1", Json{{"ticket", 1}, {"step", 1}})));
        ASSERT_TRUE(succeeded(records->save("ticket:1", Json{{"ticket", 1}, {"step", 2}})));
        // The destructor must wait for the last change to be written, which needs the database. It
        // runs on its own thread so that this one can release the database; joining before the
        // release would never return.
        std::thread closing([&] { records.reset(); });
        held.release();
        closing.join();
    }
    EXPECT_EQ(PositionManagementStore(store->state()).get("ticket:1"),
              (Json{{"ticket", 1}, {"step", 2}}));
}

} // namespace
} // namespace morvane
