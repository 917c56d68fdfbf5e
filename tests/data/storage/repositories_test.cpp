/*
 * Exercises the repositories of a store against a real SQLite file in a temporary folder, with a
 * fresh store and a fake clock for each test. The tests of queued writes hold the database
 * elsewhere, queue, read back through the repository, let go, and wait for the queue before they
 * look into the tables with plain SQL. Some then close the store and open the file anew, to see
 * what the close wrote. The other tests call the repositories directly; many pass names in lower
 * case or with stray spaces and expect the normalized form back.
 */
#include "data/market/symbol.h"
#include "storage_fixture.h"
#include "support/held_database.h"

#include <chrono>
#include <latch>
#include <mutex>
#include <semaphore>
#include <thread>
#include <tuple>
#include <vector>

namespace morvane {
namespace {

using testing::ElementsAre;
using testing::Field;
using RepositoriesTest = StorageTest;

// Copies one member out of the rows, in their order, so that a test can compare a single column.
// The result holds copies, so a temporary `rows` may end with the statement.
template <class Row, class Value>
std::vector<Value> column(const Result<std::vector<Row>>& rows, Value Row::* member) {
    std::vector<Value> values;
    for (const Row& row : rows.value())
        values.push_back(row.*member);
    return values;
}

// The symbol is in lower case on purpose: the tests look the drawings up as EURUSD. The owner must
// be a stored chart, or the whole batch is refused.
DrawingRow drawing(const QString& id, int owner = 1) {
    return {.drawing_id = id, .symbol = "eurusd", .type = "trend", .owner_chart_id = owner};
}

TEST_F(RepositoriesTest, KeysAndValuesAreStoredAsTheyAre) {
    // A quote that would end an SQL literal, letters outside Latin-1, and a zero character in the
    // middle: text cut at the zero would lose "end" and fail the comparison.
    const QString awkward = QString("'; DROP TABLE app_state; -- چارت ") + QChar(0) + "end";
    StateRepository& state = store->state();
    ASSERT_TRUE(state.set_state(awkward, awkward));
    ASSERT_TRUE(state.set_kv("empty", QString()));
    EXPECT_EQ(state.get_state(awkward), awkward);
    // The key was stored as state only. The fallback shows that the two kinds of values do not
    // share their keys.
    EXPECT_EQ(state.get_kv(awkward, "fallback"), "fallback");
    // A key stored with a null string exists, so it answers an empty text and not the fallback.
    EXPECT_EQ(state.get_kv("empty", "fallback"), "");
}

// What the GUI thread queues must not wait while another thread holds the database, must read back
// at once, and must end as the last write of each key left it, also at the close.
TEST_F(RepositoriesTest, QueuedValuesNeverWaitForTheDatabaseAndTheLastWriteOfAKeyWins) {
    StateRepository& state = store->state();
    // Reads the table itself, past the repository, which would also answer values that are still
    // queued. A missing row gives "(none)".
    const auto stored = [&](const char* table, const QString& key) {
        return store->database()
            .read([&](Sql& sql) {
                // SQL cannot bind a table name, so it is put into the text; the key is bound. The
                // text behind `qPrintable` lives until the full expression ends, which covers the
                // call.
                return sql.row(qPrintable(QString("SELECT value FROM %1 WHERE key = ?").arg(table)),
                               text_column, key);
            })
            .value()
            .value_or("(none)");
    };
    // Taken before anything is queued, so the later comparison shows that queuing alone raises the
    // revision, while the database is still held.
    const std::uint64_t revision = state.revision("ui");
    {
        HeldDatabase held(store->database());
        state.queue_state("ui", "first");
        state.queue_state("ui", "second");
        state.queue_kv("view", "zoomed");
        state.queue_state("direct", "queued");
        EXPECT_EQ(state.get_state("ui").value(), "second");
        EXPECT_EQ(state.get_kv("view").value(), "zoomed");
        EXPECT_GT(state.revision("ui"), revision);
        EXPECT_TRUE(held.release()) << "a queued write waited for the database";
    }
    // A direct write over a key that was just queued: the older "queued" must not reach the table
    // after "set".
    ASSERT_TRUE(succeeded(state.set_state("direct", "set")));
    state.wait_for_queued();
    EXPECT_EQ(stored("app_state", "ui"), "second");
    EXPECT_EQ(stored("kv_store", "view"), "zoomed");
    EXPECT_EQ(stored("app_state", "direct"), "set");

    // Nothing waits for this value, so only the close can make sure that it is in the file.
    state.queue_state("ui", "at the close");
    store->close();
    const auto reopened = Database::open(store.file_path("store.sqlite")).value();
    EXPECT_EQ(reopened->read([](Sql& sql) {
        return sql.row("SELECT value FROM app_state WHERE key = 'ui'", text_column);
    }),
              "at the close");
}

// A save of several values is queued as one and told once how it went, on the writer's thread: a
// value whose place a later write of its key took counts as gone, and a failed write is told.
TEST_F(RepositoriesTest, AQueuedSaveIsToldOnceWhenAllItsValuesHaveGone) {
    StateRepository& state = store->state();
    // What a callback reports. It comes on another thread while the test may be counting, hence
    // the mutex. The test reads `outcomes` and `thread` without the lock only after the save has
    // been told.
    struct Told {
        std::mutex mutex;
        std::vector<Result<>> outcomes;
        std::thread::id thread;
        std::size_t count() {
            const std::scoped_lock lock(mutex);
            return outcomes.size();
        }
    };
    // The callback keeps a reference, so the `Told` must outlive the save that was queued with it.
    const auto telling = [](Told& told) {
        return [&told](const Result<>& outcome) {
            const std::scoped_lock lock(told.mutex);
            told.outcomes.push_back(outcome);
            told.thread = std::this_thread::get_id();
        };
    };
    Told first, second, replaced;
    {
        HeldDatabase held(store->database());
        // The second save takes over "a" before the first is written. The first is still told
        // once, as a success, and the table ends with a=2 from the second and b=1 from the first.
        state.queue_states({{"a", "1"}, {"b", "1"}}, telling(first));
        state.queue_states({{"a", "2"}}, telling(second));
        EXPECT_EQ(state.get_state("a").value(), "2");
        EXPECT_EQ(state.get_state("b").value(), "1");
        EXPECT_EQ(first.count() + second.count(), 0u) << "told before the write";
        EXPECT_TRUE(held.release()) << "a queued save waited for the database";
    }
    // The counts are checked right after this, so the wait must cover the callbacks and not just
    // the writes.
    state.wait_for_queued();
    ASSERT_EQ(first.count(), 1u);
    ASSERT_EQ(second.count(), 1u);
    EXPECT_TRUE(first.outcomes[0] && second.outcomes[0]);
    EXPECT_NE(first.thread, std::this_thread::get_id());
    // The inner query sorts the rows before they are joined, which gives the text a fixed order:
    // "a2 b1".
    EXPECT_EQ(store->database().read([](Sql& sql) {
        return sql.row("SELECT group_concat(key || value, ' ') FROM "
                       "(SELECT * FROM app_state WHERE key IN ('a', 'b') ORDER BY key)",
                       text_column);
    }),
              "a2 b1");

    // A direct write that takes the place of a queued value.
    ASSERT_TRUE(succeeded(store->database().write([&](Sql&) {
        // Queued inside the test's own transaction, so that the writer's thread cannot store the
        // value before the direct write replaces it.
        state.queue_states({{"c", "queued"}}, telling(replaced));
        return state.set_state("c", "direct");
    })));
    // There is no wait here: the replaced save must have been told by the time the transaction
    // returns.
    ASSERT_EQ(replaced.count(), 1u);
    EXPECT_TRUE(replaced.outcomes[0]);

    Told failed;
    // Without its table, the next queued write fails.
    run_sql("ALTER TABLE app_state RENAME TO gone");
    state.queue_states({{"d", "1"}, {"e", "1"}}, telling(failed));
    state.wait_for_queued();
    ASSERT_EQ(failed.count(), 1u);
    EXPECT_FALSE(failed.outcomes[0]);
    // The table cannot be read either, so an answer could only come from a value left in the
    // queue.
    EXPECT_FALSE(state.get_state("d")) << "a failed value is still answered";
}

// Another thread's transaction on the store's connection keeps none of these reads waiting, except
// one of a state key that it has written: that read answers what the transaction commits.
TEST_F(RepositoriesTest, ReadsGoOnBesideAnotherThreadsWriteUnlessItWroteTheStateKey) {
    StateRepository& state = store->state();
    ASSERT_TRUE(state.set_state("status", "ok"));
    ASSERT_TRUE(state.set_kv("view", "zoomed"));
    ASSERT_TRUE(state.set_state("written", "before"));
    ASSERT_TRUE(store->symbols().seed_default_symbols());
    const auto plan = store->plans().create_plan("p", "HC2").value();
    ASSERT_TRUE(store->plans().set_plan_chart(plan, 0, "eurusd", "M5"));
    const std::uint64_t revision = state.revision("written");
    std::latch has_written(1);
    std::binary_semaphore commit(0);
    // Keeps a transaction open with "written" changed but not committed. The thread is declared
    // after the latch and the semaphore, so it is joined before they are destroyed.
    std::jthread writer([&] {
        EXPECT_TRUE(succeeded(store->database().write([&](Sql&) {
            const Result<> written = state.set_state("written", "during");
            // Signals only after the write, so that the reads below start in the middle of the
            // transaction.
            has_written.count_down();
            // The limit keeps a blocked read from hanging the test. Such a read would take about
            // two seconds, well over the one second allowed below.
            std::ignore = commit.try_acquire_for(2s);
            return written;
        })));
    });
    has_written.wait();

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(state.get_state("status"), "ok");
    EXPECT_EQ(state.get_kv("view"), "zoomed");
    // A key that is in no table must not wait either: only a key written by the transaction does.
    EXPECT_EQ(state.get_state("absent", "fallback"), "fallback");
    EXPECT_EQ(store->symbols().get_symbol_catalog()->size(),
              static_cast<std::size_t>(DEFAULT_SYMBOLS.size()));
    EXPECT_THAT(column(store->plans().get_plans(), &DisplayPlan::name), ElementsAre("p"));
    EXPECT_EQ(store->plans().get_plan_charts(plan)->at(0).symbol, "EURUSD");
    EXPECT_TRUE(store->symbol_mappings().list_broker_account_symbol_mappings(1)->isEmpty());
    EXPECT_TRUE(store->linked_accounts().list_broker_accounts_cache(10)->empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "the reads waited for the write";

    // The revision has risen although the write is not committed yet.
    EXPECT_GT(state.revision("written"), revision);
    // The next read waits for the commit, so another thread has to allow it. The short sleep lets
    // the read begin while the transaction is still open.
    std::jthread committer([&] {
        std::this_thread::sleep_for(50ms);
        commit.release();
    });
    EXPECT_EQ(state.get_state("written").value_or("(failed)"), "during");
}

TEST_F(RepositoriesTest, TheCatalogIsSeededOnceAndNeverReplacedByNothing) {
    SymbolRepository& symbols = store->symbols();
    ASSERT_TRUE(symbols.seed_default_symbols());
    // The only entry has a blank name, so nothing is left to store; the count is 0 and the seeded
    // symbols stay.
    EXPECT_EQ(symbols.replace_symbol_catalog({{.name = " "}}), 0);
    EXPECT_EQ(symbols.get_symbols(), DEFAULT_SYMBOLS);

    // "b" and "B " are the same symbol once normalized, so three entries store two. The B that is
    // read back has the priority 2 of the first one.
    EXPECT_EQ(symbols.replace_symbol_catalog(
                  {{.name = "b", .priority = 2},
                   {.name = "z", .display_name = "zed", .broker_name = "Acme", .priority = 1},
                   {.name = "B "}}),
              2);
    // Seeding a catalog that has entries must change nothing. The list below is sorted by
    // priority, Z with 1 before B with 2; the display name is put in capitals, the broker's name
    // is not.
    ASSERT_TRUE(symbols.seed_default_symbols());
    EXPECT_THAT(symbols.get_symbol_catalog().value(),
                ElementsAre(
                    SymbolCatalogEntry{
                        .name = "Z", .display_name = "ZED", .broker_name = "Acme", .priority = 1},
                    SymbolCatalogEntry{.name = "B", .priority = 2}));

    ASSERT_EQ(symbols.replace_chart_symbol_metadata({{"OLD", 2, 0.01, 1}}), 1);
    ASSERT_EQ(symbols.replace_chart_symbol_metadata({{":eurusd", 5, 1e-5, 1}}), 1);
    // An empty list stores nothing and also removes nothing: EURUSD is still found below, while
    // OLD went with the replacement before.
    ASSERT_EQ(symbols.replace_chart_symbol_metadata({}), 0);
    EXPECT_EQ(symbols.get_chart_symbol_metadata(" eurusd").value(),
              (ChartSymbolMetadata{"EURUSD", 5, 1e-5, 1}));
    EXPECT_EQ(symbols.list_chart_symbol_metadata()->size(), 1u);
}

TEST_F(RepositoriesTest, PlansHaveUniqueNamesAndMoveWithinTheList) {
    PlanRepository& plans = store->plans();
    // Stored without its spaces, which is why creating or renaming a plan to "a" below breaks the
    // unique name.
    const auto a = plans.create_plan(" a ", "HC2").value();
    const auto b = plans.create_plan("b", "HC2").value();
    const auto c = plans.create_plan("c", "HC2").value();
    EXPECT_EQ(error_code(plans.create_plan("a", "VC2")), DATABASE_CONSTRAINT);
    EXPECT_EQ(error_code(plans.update_plan(b, "a", "VC2")), DATABASE_CONSTRAINT);
    EXPECT_FALSE(plans.create_plan(" ", "VC2"));

    // From a, b, c: a is already first and c already last, so both stay, and the unknown 99 is no
    // failure. Then c goes up, giving a, c, b, and the direction 0 moves a down, giving c, a, b.
    for (const auto& [id, direction] : {std::pair(a, -1), {c, 1}, {99, 1}, {c, -1}, {a, 0}})
        ASSERT_TRUE(plans.move_plan(id, direction));
    EXPECT_THAT(column(plans.get_plans(), &DisplayPlan::name), ElementsAre("c", "a", "b"));

    // The second write replaces slot 1, and its empty timeframe becomes M1. Slot 2 gets no symbol
    // and so is not listed.
    ASSERT_TRUE(plans.set_plan_chart(c, 1, "xauusd", "h1"));
    ASSERT_TRUE(plans.set_plan_chart(c, 1, " eurusd", ""));
    ASSERT_TRUE(plans.set_plan_chart(c, 2, "", "H1"));
    EXPECT_THAT(plans.get_plan_charts(c).value(),
                ElementsAre(testing::Pair(1, PlanChart{"EURUSD", "M1"})));

    ASSERT_TRUE(plans.delete_plan(c));
    ASSERT_TRUE(plans.normalize_plan_priorities());
    EXPECT_TRUE(plans.get_plan_charts(c)->empty());
    // The id of the deleted plan is not given out again, so an id remembered from before cannot
    // come to mean another plan.
    EXPECT_GT(plans.create_plan("d", "HC2").value(), c);
    EXPECT_THAT(column(plans.get_plans(), &DisplayPlan::priority), ElementsAre(1, 2, 3));
}

// What a chart shows is queued by the window: while another connection writes, queuing must not
// wait, a read must answer the last value queued, an edit of the plans must come after what was
// queued before it, and the close must store what is left.
TEST_F(RepositoriesTest, QueuedPlanChartsAndChartRowsNeverWaitAndAreReadBackAtOnce) {
    PlanRepository& plans = store->plans();
    const auto plan = plans.create_plan("p", "HC2").value();
    // A second connection to the same file. It holds the database below, and its reads see only
    // what the store has committed.
    const auto other = Database::open(store.file_path("store.sqlite")).value();
    const auto stored_chart = [&] {
        return other->read([](Sql& sql) {
            return sql.row("SELECT tf || ' ' || sync_tools_enabled FROM charts WHERE chart_id = 3",
                           text_column);
        });
    };
    {
        HeldDatabase held(*other);
        plans.queue_plan_chart(plan, 0, "xauusd", "h1");
        plans.queue_plan_chart(plan, 0, " eurusd", "m5");
        plans.queue_plan_chart(plan, 1, "gbpusd", "");
        // A blank symbol leaves the slot empty, so the read below lists slots 0 and 1 only.
        plans.queue_plan_chart(plan, 2, " ", "H1");
        store->drawings().queue_chart(3, "eurusd", "h1", true);
        store->drawings().queue_chart(3, "eurusd", "m5", false);
        EXPECT_THAT(plans.get_plan_charts(plan).value(),
                    ElementsAre(testing::Pair(0, PlanChart{"EURUSD", "M5"}),
                                testing::Pair(1, PlanChart{"GBPUSD", "M1"})));
        EXPECT_TRUE(held.release()) << "a queued write waited for the database";
    }
    store->drawings().wait_for_queued();
    EXPECT_EQ(stored_chart().value(), "M5 0");

    plans.queue_plan_chart(plan, 1, "usdjpy", "h4");
    // No wait comes before this edit. The slot queued above must be stored by the time it returns,
    // so the other connection sees USDJPY in place of GBPUSD.
    ASSERT_TRUE(plans.update_plan(plan, "q", "HC2"));
    EXPECT_THAT(other
                    ->read([](Sql& sql) {
                        return sql.rows("SELECT symbol FROM plan_charts ORDER BY slot",
                                        text_column);
                    })
                    .value(),
                ElementsAre("EURUSD", "USDJPY"))
        << "an edit of the plans went before the slot queued ahead of it";

    // A slot of a plan that is gone fails to be written, and is then no longer answered.
    plans.queue_plan_chart(plan + 1, 0, "eurusd", "m1");
    // A queued slot is answered until its write has failed, so the check has to come after the
    // wait.
    plans.wait_for_queued();
    EXPECT_TRUE(plans.get_plan_charts(plan + 1).value().empty());

    plans.queue_plan_chart(plan, 0, "audusd", "d1");
    store->drawings().queue_chart(3, "audusd", "d1", true);
    store->close();
    const auto reopened = Database::open(store.file_path("store.sqlite")).value();
    EXPECT_EQ(reopened->read([](Sql& sql) {
        return sql.row("SELECT symbol || ' ' || tf FROM plan_charts WHERE slot = 0", text_column);
    }),
              "AUDUSD D1");
    EXPECT_EQ(reopened->read([](Sql& sql) {
        return sql.row("SELECT tf FROM charts WHERE chart_id = 3", text_column);
    }),
              "D1");
}

TEST_F(RepositoriesTest, DrawingsKeepTheirOrderTheirOwnerAndSurviveChartChanges) {
    DrawingRepository& drawings = store->drawings();
    // Chart 0 is stored as chart 1: the drawings below belong to chart 1 and are accepted before
    // that id is used itself.
    ASSERT_TRUE(drawings.upsert_chart(0, "EURUSD", "M1"));
    ASSERT_TRUE(drawings.upsert_chart(2, "EURUSD", "M1"));
    ASSERT_TRUE(drawings.upsert_drawings_batch(
        {drawing("z"), drawing("m"), drawing("x", 2), drawing("a")}));
    // Chart 1 now shows another symbol, yet its EURUSD drawings remain. They are listed as they
    // were added, z, m, a, not by id; x belongs to chart 2.
    ASSERT_TRUE(drawings.upsert_chart(1, "XAUUSD", "H1"));
    EXPECT_THAT(drawings.get_active_drawing_ids(" eurusd", 1).value(), ElementsAre("z", "m", "a"));

    clock.advance(1s);
    // Saving z again moves it to the end of the order but does not give it to chart 2: the last
    // row below still has the owner 1.
    ASSERT_TRUE(drawings.upsert_drawings_batch({drawing("z", 2)}));
    // No chart 7 exists, so the batch fails as a whole, and "new" is not stored either.
    EXPECT_FALSE(drawings.upsert_drawings_batch({drawing("new"), drawing("ownerless", 7)}));
    const auto all = drawings.get_active_drawings_for_symbol("EURUSD");
    EXPECT_THAT(column(all, &DrawingRow::drawing_id), ElementsAre("m", "x", "a", "z"));
    EXPECT_EQ(all->back(), (DrawingRow{"z", "EURUSD", "trend", 1, "{}", "{}"}));
}

TEST_F(RepositoriesTest, DeletedDrawingsCanBeRestoredUntilTheyArePurged) {
    DrawingRepository& drawings = store->drawings();
    ASSERT_TRUE(drawings.upsert_chart(1, "EURUSD", "M1"));
    ASSERT_TRUE(
        drawings.upsert_drawings_batch({drawing("d"), drawing("c"), drawing("b"), drawing("a")}));
    // The drawing d belongs to chart 1, so this call for chart 2 succeeds without deleting it.
    ASSERT_TRUE(drawings.soft_delete_drawings("EURUSD", 2, {"d"}));
    ASSERT_TRUE(drawings.soft_delete_drawings("eurusd", 1, {"a", " b ", "c"}));
    clock.advance(1s);
    // Now d is deleted, a second after the others. c keeps its first time of deletion, so it is
    // listed with a and b, behind d. The empty id is passed over.
    ASSERT_TRUE(drawings.soft_delete_drawing_ids({"c", "d", ""}));
    EXPECT_EQ(drawings.has_any_active_drawings("EURUSD"), false);
    EXPECT_THAT(drawings.get_recent_deleted_drawing_ids("EURUSD", 0).value(),
                ElementsAre("d", "a", "b", "c"));

    ASSERT_TRUE(drawings.restore_drawing_ids({"c"}));
    // Keeps the two latest deletions. With c restored, d, a and b are left in that order, so b is
    // the one removed for good.
    ASSERT_TRUE(drawings.purge_deleted_drawings("EURUSD", 2));
    EXPECT_EQ(drawings.get_drawing_row("b").value(), std::nullopt);
    EXPECT_EQ(drawings.get_drawing_row("d").value().value().deleted_at, clock.now());
    // Saving a deleted drawing makes it active again, behind c in the order.
    ASSERT_TRUE(drawings.upsert_drawings_batch({drawing("a")}));
    EXPECT_THAT(drawings.get_active_drawing_ids("EURUSD", 1).value(), ElementsAre("c", "a"));
}

TEST_F(RepositoriesTest, AlertsChangeOnlyTheGivenFieldsAndListActiveFirst) {
    AlertRepository& alerts = store->alerts();
    const EpochSeconds created = clock.now();
    const auto low =
        alerts
            .create_price_alert({.symbol = "eurusd", .price = 1, .note = "n", .owner_chart_id = 0})
            .value();
    const auto high = alerts.create_price_alert({.symbol = "EURUSD", .price = 3}).value();
    const auto middle = alerts.create_price_alert({.symbol = "EURUSD", .price = 2}).value();
    ASSERT_TRUE(alerts.create_price_alert({.symbol = "XAUUSD", .price = 2}));
    EXPECT_FALSE(alerts.create_price_alert({.symbol = "EURUSD", .price = 0}));

    clock.advance(5s);
    // An update whose only field is invalid fails. Together with a valid field, as in the next
    // call, the bad price is passed over: the condition changes and the price stays 1.
    EXPECT_FALSE(alerts.update_price_alert(low, {.price = -1}));
    EXPECT_TRUE(
        alerts.update_price_alert(low, {.price = -1, .condition = AlertCondition::cross_down}));
    EXPECT_TRUE(alerts.set_price_alert_active(low, false));
    EXPECT_TRUE(alerts.mark_price_alert_triggered(low, 77));
    // The owner given as 0 reads back as 1, and the time of the last change is five seconds after
    // the creation.
    EXPECT_EQ(alerts.get_price_alert(low).value(),
              (PriceAlertRecord{low, "EURUSD", 1, AlertCondition::cross_down, false, true, "n", 1,
                                false, 77, created, created + 5}));
    EXPECT_THAT(column(alerts.list_price_alerts("eurusd"), &PriceAlertRecord::id),
                ElementsAre(middle, high, low));

    EXPECT_TRUE(alerts.delete_price_alert(high));
    EXPECT_TRUE(alerts.delete_price_alert(high)) << "an unknown id is no failure";
    EXPECT_FALSE(alerts.delete_price_alert(0));
    // Without a symbol but for active alerts only: `middle` and the XAUUSD alert count, the
    // inactive `low` does not.
    EXPECT_EQ(alerts.list_price_alerts(std::nullopt, false)->size(), 2u);
}

TEST_F(RepositoriesTest, TheAlertLogKeepsTheNewestEventsOfEachSymbol) {
    AlertRepository& alerts = store->alerts();
    ASSERT_TRUE(
        alerts.log_price_alert_event({.symbol = "XAUUSD", .alert_id = 0, .triggered_at = 1}));
    // The bound is inclusive, so one event more than the limit is logged: prices 0 to 500, of
    // which the oldest, 0, must go.
    for (int i = 0; i <= AlertRepository::EVENTS_KEPT_PER_SYMBOL; ++i)
        ASSERT_TRUE(alerts.log_price_alert_event(
            {.symbol = "EURUSD", .hit_price = static_cast<double>(i)}));
    EXPECT_FALSE(alerts.log_price_alert_event({.symbol = "EURUSD", .triggered_at = 0}));

    const auto events = alerts.list_price_alert_events("EURUSD", 2000).value();
    ASSERT_EQ(events.size(), 500u);
    EXPECT_EQ(events.front().hit_price, 500);
    EXPECT_EQ(events.back().hit_price, 1);

    ASSERT_TRUE(alerts.clear_price_alert_events("eurusd"));
    EXPECT_TRUE(alerts.list_price_alert_events("EURUSD")->empty());
    // The older XAUUSD event outlived both the trimming and the clearing of EURUSD. A limit of 0
    // still answers it, and its alert id 0 reads back as none.
    EXPECT_THAT(alerts.list_price_alert_events("XAUUSD", 0).value(),
                ElementsAre(Field(&PriceAlertEventRecord::alert_id, std::nullopt)));
}

TEST_F(RepositoriesTest, SymbolMappingsBelongToOneAccountOfOneFamily) {
    SymbolMappingRepository& mappings = store->symbol_mappings();
    EXPECT_EQ(mappings.set_remote_account_symbol_mapping(1, "xauusd", "xau"), "XAU");
    EXPECT_EQ(mappings.set_remote_account_symbol_mapping(1, "xauusd", " gold"), "GOLD");
    EXPECT_EQ(mappings.set_remote_account_symbol_mapping(1, "EURUSD", "EURUSD.M"), "EURUSD.M");
    // Mapping a symbol to itself removes the mapping stored before; the empty answer says that
    // none is left.
    EXPECT_EQ(mappings.set_remote_account_symbol_mapping(1, "EURUSD", "eurusd"), "");
    EXPECT_EQ(mappings.set_broker_account_symbol_mapping(2, "DJIUSD", "US30"), "US30");

    EXPECT_EQ(mappings.list_remote_account_symbol_mappings(1),
              (SymbolMappings{{"XAUUSD", "GOLD"}}));
    // Account 2 has a mapping as a broker account only: the same number in the other family is
    // another account.
    EXPECT_TRUE(mappings.list_remote_account_symbol_mappings(2)->empty());
    EXPECT_EQ(mappings.list_broker_account_symbol_mappings(2)->size(), 1);
}

} // namespace
} // namespace morvane
