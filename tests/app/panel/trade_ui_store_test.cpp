/*
 * Checks how the trade box's state is kept per chart: the key it goes under, writing through a
 * queue, and reading back text that may be damaged. Every unreadable value ends in a default
 * state, not an error.
 */
#include "app/panel/trade_ui_store.h"
#include "data/storage/state_repository.h"
#include "support/fake_time.h"
#include "support/held_database.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

TEST(TradeUiStore, KeepsEachChartsPanelUnderItsNumber) {
    FakeClock clock;
    TemporaryStore store(clock);
    StateRepository& state = store->state();
    // Numbers are clamped to 1 to 8: 0 and -3 share the first key, 12 takes the last.
    for (const auto& [chart_id, key] : std::vector<std::pair<int, const char*>>{
             {0, "trade_ui:1"}, {-3, "trade_ui:1"}, {5, "trade_ui:5"}, {12, "trade_ui:8"}})
        EXPECT_EQ(trade_ui_key(chart_id), key) << chart_id;

    {
        // The panel stores at each change, and must not wait while another thread writes.
        HeldDatabase held(store->database());
        store_trade_ui_state(state, 3, {false, TradeType::Stop});
        // The value is still queued here, yet loading already returns it.
        EXPECT_EQ(load_trade_ui_state(state, 3), (TradeUiState{false, TradeType::Stop}));
        EXPECT_TRUE(held.release()) << "storing waited for the database";
    }
    // The raw text is compared next, so the queue has to be written out first.
    state.wait_for_queued();
    EXPECT_EQ(state.get_state("trade_ui:3").value(), R"({"open": false, "trade_type": "stop"})");

    // A missing or unknown field falls back alone; the other keeps its stored value.
    const std::pair<const char*, TradeUiState> stored[] = {
        {R"({"open": false})", {false, TradeType::Market}},
        {R"({"trade_type": " Stop "})", {true, TradeType::Stop}},
        {R"({"trade_type": "stop_limit"})", {true, TradeType::Market}},
        {"[true]", {}},
        {"not json", {}},
    };
    for (const auto& [text, expected] : stored) {
        ASSERT_TRUE(succeeded(state.set_state("trade_ui:4", text)));
        EXPECT_EQ(load_trade_ui_state(state, 4), expected) << text;
    }
    store->close();
    EXPECT_EQ(load_trade_ui_state(state, 3), TradeUiState{}) << "an unreadable store";
}

} // namespace
} // namespace morvane
