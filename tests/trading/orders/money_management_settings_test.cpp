/*
 * Follows the stored settings text from JSON to what the automations read. Text is parsed into
 * MoneyManagementSettings and flattened into a MoneyManagementPayload, where an unusable field
 * falls back without spoiling its neighbours. The settings tests then save a full record under one
 * state key, load it back and look at the raw JSON. The last test puts
 * MoneyManagementPayloadReader over that key and lets a queued write fail, to show which value the
 * reader keeps.
 */
#include "data/storage/state_repository.h"
#include "support/fake_time.h"
#include "support/held_database.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/orders/money_management_settings.h"

namespace morvane {
namespace {

// Parsing gives no error back here, so bad text has to show up as default values in the result.
MoneyManagementPayload payload(const char* text) {
    return MoneyManagementPayload::of(parse_money_management_settings(text));
}

TEST(MoneyManagementPayload, FallsBackFieldByField) {
    const MoneyManagementPayload defaults;
    // Unreadable text, a wrong top-level shape and a wrong shape one level down must all end in
    // the same full set of defaults.
    for (const char* text : {"", "not json", "[1, 2]", "{\"risk\": []}", "{\"defaults\": 3}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(payload(text), defaults);
    }
    EXPECT_EQ(defaults.min_lot_loss_cap_pct, 50);
    EXPECT_TRUE(defaults.auto_rr_enabled);
    EXPECT_EQ(defaults.auto_rr_candles, 3);

    // The mode is matched without regard to case or outer spaces, the string "1.5" counts as a
    // number, and "x" falls back to 50. With percent mode chosen, value and boost come from the
    // percent row, not from the fixed 20 and 4.
    const MoneyManagementPayload percent = payload(
        R"({"risk_mode": " Percent ", "risk": {"fixed": {"value": 20, "boost": 4},
            "percent": {"value": "1.5", "boost": 2}},
            "risk_controls": {"min_lot_loss_cap_pct": 0, "lot_002_upgrade_cap_pct": "x"}})");
    EXPECT_EQ(percent.risk_mode, RiskMode::Percent);
    EXPECT_EQ(percent.risk_value, 1.5);
    EXPECT_EQ(percent.boost_pct, 2);
    EXPECT_EQ(percent.min_lot_loss_cap_pct, 0) << "a stored 0 stays";
    EXPECT_EQ(percent.lot_002_upgrade_cap_pct, 50);
    // An unknown mode falls back to fixed, so the value is taken from the fixed row.
    EXPECT_EQ(payload(R"({"risk_mode": "kelly", "risk": {"fixed": {"value": 7}}})").risk_value, 7);
}

TEST(MoneyManagementPayload, ReadsTheAutomations) {
    // An empty trail object takes its values from risk_free. An explicit null turns auto_rr off,
    // although an absent one leaves it on.
    const MoneyManagementPayload fallen = payload(
        R"({"defaults": {"trail": {}, "risk_free": {"enabled": true, "value": 1.5},
            "auto_rr": {"enabled": null}}})");
    EXPECT_TRUE(fallen.trail_enabled);
    EXPECT_EQ(fallen.trail_value, 1.5);
    EXPECT_FALSE(fallen.auto_rr_enabled);
    // A trail that states its own switch wins over risk_free.
    EXPECT_FALSE(payload(R"({"defaults": {"trail": {"enabled": false}, "risk_free":
                          {"enabled": true}}})")
                     .trail_enabled);
    // Zero means the default of 3, a negative count is raised to 1, and a fraction is cut off, so
    // 7.9 gives 7.
    for (const auto& [candles, expected] : std::vector<std::pair<const char*, int>>{
             {"0", 3}, {"-4", 1}, {"7.9", 7}, {"\"many\"", 3}, {"null", 3}}) {
        const std::string text =
            std::string(R"({"defaults": {"auto_rr": {"candles": )") + candles + "}}}";
        EXPECT_EQ(payload(text.c_str()).auto_rr_candles, expected) << candles;
    }
    // Stored auto_exit rows have no effect on the payload, and a save writes that block disabled
    // and empty.
    EXPECT_FALSE(
        payload(R"({"auto_exit": {"enabled": true, "rows": [{"tp": 1}]}})").auto_exit_enabled);
}

TEST(MoneyManagementSettings, SavesBothRowsAndTheTrailTwice) {
    FakeClock clock;
    TemporaryStore store(clock);
    MoneyManagementSettings settings;
    settings.risk_mode = RiskMode::Percent;
    settings.fixed = {25, 3, 1};
    settings.percent = {1.5, 0, 2};
    settings.trail = {true, 1.25};
    settings.auto_rr_candles = 9;
    ASSERT_TRUE(succeeded(save_money_management_settings(store->state(), settings)));
    EXPECT_EQ(load_money_management_settings(store->state()), settings);

    const Json stored =
        Json::parse(store->state().get_state(MONEY_MANAGEMENT_SETTINGS_KEY).value().toStdString());
    EXPECT_EQ(stored.at("defaults").at("trail"), stored.at("defaults").at("risk_free"));
    EXPECT_EQ(stored.at("auto_exit"),
              Json::parse(R"({"enabled": false, "round_mode": "round_high", "rows": []})"));
    EXPECT_EQ(stored.at("risk").at("fixed").at("lot_risk"), 3.0);
    EXPECT_EQ(read_money_management_payload(store->state()).risk_value, 1.5);

    // A store that cannot be read gives no settings to edit, and the payload its defaults.
    store->close();
    EXPECT_FALSE(load_money_management_settings(store->state()));
    EXPECT_EQ(read_money_management_payload(store->state()), MoneyManagementPayload{});
}

// The reader keeps what a read answered until the key is written again: a value that was only
// queued, and whose write then failed, is not kept.
TEST(MoneyManagementPayloadReader, ReadsWhatIsStoredOnceAQueuedWriteOfTheSettingsHasFailed) {
    FakeClock clock;
    TemporaryStore store(clock);
    StateRepository& state = store->state();
    const auto record = [](int risk) {
        return QString(R"({"risk": {"fixed": {"value": %1}}})").arg(risk);
    };
    ASSERT_TRUE(succeeded(state.set_state(MONEY_MANAGEMENT_SETTINGS_KEY, record(10))));
    MoneyManagementPayloadReader reader(state);
    EXPECT_EQ(reader.read().risk_value, 10);
    // The trigger aborts each insert for this key, so the queued 20 cannot replace the stored 10.
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("CREATE TRIGGER refused BEFORE INSERT ON app_state WHEN NEW.key = "
                       "'money_management.settings.v1' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    })));
    {
        // Until the reader has read the queued value.
        HeldDatabase held(store->database());
        state.queue_state(MONEY_MANAGEMENT_SETTINGS_KEY, record(20));
        EXPECT_EQ(reader.read().risk_value, 20);
    }
    // The write has to have failed before the last two checks, or they could still meet the
    // pending 20.
    state.wait_for_queued();
    EXPECT_EQ(state.get_state(MONEY_MANAGEMENT_SETTINGS_KEY), record(10));
    EXPECT_EQ(reader.read().risk_value, 10);
}

} // namespace
} // namespace morvane
