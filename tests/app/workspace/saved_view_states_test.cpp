/*
 * Checks which exported chart views count as usable and how they are kept for each pair of symbol
 * and timeframe. A usable state is stored and outlives the object that saved it, some exports are
 * ignored, and an unusable one clears what was stored.
 */
#include "app/workspace/saved_view_states.h"
#include "chart/series/view_state_policy.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

const QString ZOOMED = R"({"engine":"native","x_time":[1700000000,1700003600],"y":[1,2]})";
const PairKey PAIR{"eurusd", "m5"};

TEST(SavedViewStates, TellsUsableStatesFromOthers) {
    // Times count in whole seconds: the first pair is only 0.3 apart but falls into seconds 800
    // and 801, whereas 1700000000 and 1700000000.5 share one and are refused. Reversed times pass,
    // and so does a y with one number, but not a y holding text.
    const std::pair<const char*, bool> cases[] = {
        {R"({"engine":" NATIVE ","x_time":[946684800.9,946684801.2]})", true},
        {R"({"engine":"native","x_time":[1700003600,1700000000],"y":[1]})", true},
        {R"({"engine":"native","x_time":[946684799,1700000000]})", false},
        {R"({"engine":"native","x_time":[1700000000,1700000000.5]})", false},
        {R"({"engine":"native","x_time":[1700000000,1700003600],"y":[1,"high"]})", false},
        {R"({"engine":"web","x_time":[1700000000,1700003600]})", false},
        {"[1, 2]", false},
        {"{", false}};
    for (const auto& [text, is_usable] : cases)
        EXPECT_EQ(view_state_json_is_usable(text), is_usable) << text;
}

TEST(SavedViewStates, AStateOutlivesTheRunUntilAnUnusableOneClearsIt) {
    FakeClock clock;
    TemporaryStore store(clock);
    // A new object has nothing in memory, so it returns only what reached the store.
    const auto after_restart = [&](const PairKey& pair) {
        return SavedViewStates(store->state()).get_saved_view_state(pair);
    };
    SavedViewStates(store->state()).remember(PAIR, ZOOMED);
    EXPECT_EQ(after_restart({"EURUSD", "H1"}), "");

    SavedViewStates states(store->state());
    // An empty view and one above the length limit are ignored, not taken as a wish to clear.
    states.persist_view_export(PAIR, EMPTY_NATIVE_VIEW_STATE_JSON);
    states.persist_view_export(PAIR, QString(SavedViewStates::MAX_EXPORT_LENGTH + 1, 'x'));
    EXPECT_EQ(after_restart(PAIR), ZOOMED);

    states.persist_view_export(PAIR, "{}");
    EXPECT_EQ(after_restart(PAIR), "");

    std::ignore = store->state().set_kv("view_state:EURUSD:M5", "junk");
    EXPECT_EQ(after_restart(PAIR), "");
    // Reading the junk also emptied the stored entry.
    EXPECT_EQ(store->state().get_kv("view_state:EURUSD:M5").value(), "");
}

} // namespace
} // namespace morvane
