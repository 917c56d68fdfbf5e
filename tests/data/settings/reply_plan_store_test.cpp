/*
 * Checks the JSON array that holds the reply plans under one key, both the exact text of a new
 * record and what an edit leaves alone. The tests write raw text below the plan store, work
 * through save, remove and plans, and then look at the raw text again.
 */
#include "base/core/json.h"
#include "data/settings/reply_plan_store.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

class ReplyPlanStoreTest : public testing::Test {
protected:
    QString stored() { return store->state().get_kv("reply_plans").value(); }

    FakeClock clock;
    TemporaryStore store{clock};
    ReplyPlanStore plans{store->state()};
    ReplyPlanSetup setup{.name = "طلا", .charts = {{"XAUUSD", "M5"}}};
};

TEST_F(ReplyPlanStoreTest, WritesTheRecordThatOtherVersionsRead) {
    // Text that does not parse counts as no plans, so the save succeeds and hands out id 1.
    store->state().set_kv("reply_plans", "{damaged").value();
    setup.start.mode = ReplyStartMode::AllData;
    EXPECT_EQ(plans.save({}, setup, 100), 1);
    EXPECT_EQ(stored(), R"([{"id":1,"created_at":100,"updated_at":100,"name":"طلا",)"
                        R"("zell_plan_id":null,"zell_plan_name":"","zell_layout_code":"",)"
                        R"("chart_count":1,"charts":[{"symbol":"XAUUSD","tf":"M5"}],)"
                        R"("start":{"mode":"all_data"}}])");
}

TEST_F(ReplyPlanStoreTest, EditsLeaveWhatTheyDoNotKnow) {
    store->state()
        .set_kv("reply_plans", R"([3, {"name": "no id"}, {"id": 4, "created_at": 1, "note": "x"},
            {"id": 7, "updated_at": 50, "start": {"mode": "other", "n": 0}}])")
        .value();
    // Neither plan has a start mode that is known, so whichever comes first shows the default
    // start.
    EXPECT_EQ(plans.plans()->front().setup.start.description(), "1 day(s) before");

    EXPECT_EQ(plans.save(4, setup, 60), 4);
    const auto listed = plans.plans().value();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.front().id, 4);
    const Json edited = parse_json_text(stored())->at(1);
    EXPECT_EQ(edited["created_at"], 1);
    EXPECT_EQ(edited["note"], "x");

    ASSERT_TRUE(succeeded(plans.remove(7)));
    // With 7 removed the highest id left is 4, so a new plan gets 5. An id that is given but
    // absent, such as 9, is used as it is.
    EXPECT_EQ(plans.save({}, setup, 70), 5);
    EXPECT_EQ(plans.save(9, setup, 70), 9);
    EXPECT_TRUE(stored().contains("no id"));
}

} // namespace
} // namespace morvane
