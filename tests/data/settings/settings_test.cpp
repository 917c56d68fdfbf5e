/*
 * Checks the typed settings that are kept as text in the state table of the store. The tests put
 * raw text in through the state repository and read it through Settings, or set a value and look
 * at the text that was stored. They cover limits and defaults, the cap of the runtime profile, the
 * folding of zone and magnet texts, the remembered time zone, and a store that has been closed.
 */
#include "base/core/json.h"
#include "base/platform/secret_protector.h"
#include "data/settings/settings.h"
#include "data/storage/candle_store.h"
#include "data/storage/database.h"
#include "support/fake_time.h"
#include "support/held_database.h"
#include "support/testing.h"

#include <QTemporaryDir>
#include <cmath>

namespace morvane {
namespace {

class SettingsTest : public testing::Test {
protected:
    void put(const char* key, const QString& text) {
        ASSERT_TRUE(succeeded(state.set_state(key, text)));
    }

    QTemporaryDir scratch;
    FakeClock clock;
    SecretProtector secrets;
    std::shared_ptr<CandleStore> store =
        CandleStore::open(scratch.filePath("store.sqlite"), clock, secrets).value();
    // Refers into the store, which therefore has to be declared first. Closing the store keeps the
    // object alive, so the tests can go on using this reference.
    StateRepository& state = store->state();
    Settings settings{state};
};

TEST_F(SettingsTest, WhateverIsStoredReadsAsANumberWithinItsLimits) {
    struct Case {
        const char* stored;
        int sound;
        double speed;
    };
    // Each text is read both as a whole number and as a fraction. Text that is no number, "nan"
    // included, gives the defaults 1 and 1.9; " 3.7 " is cut to 3 for the whole number; "-4" and
    // "1e30" end at the lower and upper limits.
    const Case cases[] = {
        {"", 1, 1.9},      {"loud", 1, 1.9}, {"nan", 1, 1.9},
        {" 3.7 ", 3, 3.7}, {"-4", 1, 0.2},   {"1e30", 5, 5.0},
    };
    for (const auto& [stored, sound, speed] : cases) {
        put("general.alert_sound_id", stored);
        put("general.pan_speed_x", stored);
        EXPECT_EQ(settings.get(setting::ALERT_SOUND_ID), sound) << stored;
        EXPECT_EQ(settings.get(setting::PAN_SPEED_X), speed) << stored;
    }
}

TEST_F(SettingsTest, AWriterStoresAndReturnsTheLimitedValue) {
    // The caller gets the value that was really stored: 99'999 is limited to 5000 in both places.
    EXPECT_EQ(settings.set(setting::CHART_DEFAULT_ZOOM, 99'999), 5000);
    EXPECT_EQ(state.get_state("general.chart_default_zoom"), "5000");
    // Zero is a value in its own right here and must not be taken for a missing one.
    EXPECT_EQ(settings.set(setting::CHART_RIGHT_MARGIN_BARS, 0), 0);
    EXPECT_EQ(settings.get(setting::CHART_RIGHT_MARGIN_BARS), 0);
    // NaN compares false with both limits, so a plain clamp would let it through; 1.35 is stored
    // instead.
    EXPECT_EQ(settings.set(setting::PAN_SPEED_Y, std::nan("")), 1.35);
    EXPECT_EQ(state.get_state("general.pan_speed_y"), "1.35");
}

TEST_F(SettingsTest, TheProfileLowersTheCandleCountWithoutChangingWhatIsStored) {
    Settings on_two_cores(state, choose_runtime_profile(2));
    const Settings on_three_cores(state, choose_runtime_profile(3));

    // The setter ignores the profile. Only get_chart_load_candles applies the cap, 400 for two
    // cores and 600 for three, while a plain get still gives 1500.
    EXPECT_EQ(on_two_cores.set(setting::CHART_LOAD_CANDLES, 1500), 1500);
    EXPECT_EQ(on_two_cores.get_chart_load_candles(), 400);
    EXPECT_EQ(on_three_cores.get_chart_load_candles(), 600);
    EXPECT_EQ(on_two_cores.get(setting::CHART_LOAD_CANDLES), 1500);

    // The cap only ever lowers the count: 250 is below 400 and is returned unchanged.
    put("general.chart_load_candles", "250");
    EXPECT_EQ(on_two_cores.get_chart_load_candles(), 250);
}

TEST_F(SettingsTest, ZoneAndMagnetTextsAreFolded) {
    const std::pair<QString, QString> zones[] = {
        {"", "system"},
        {" Local", "system"},
        {"GMT", "utc"},
        {" Asia/Tokyo ", "Asia/Tokyo"},
    };
    // Reading a stored text and setting the same text have to give the same id.
    for (const auto& [text, id] : zones) {
        put("general.time_zone", text);
        EXPECT_EQ(Settings(state).get_time_zone(), id);
        EXPECT_EQ(settings.set_time_zone(text), id);
    }
    // A zone text that is too long is cut to 64 characters, not refused.
    EXPECT_EQ(settings.set_time_zone(QString(70, 'x')), QString(64, 'x'));

    put("general.magnet_mode", " HARD ");
    EXPECT_EQ(settings.get_magnet_mode(), MagnetMode::Hard);
    ASSERT_TRUE(succeeded(settings.set_magnet_mode(MagnetMode::Soft)));
    EXPECT_EQ(state.get_state("general.magnet_mode"), "soft");
}

// Every time text of the trade tables asks for the zone: it is read from the store once, and again
// only once this store has written it, or has failed to.
TEST_F(SettingsTest, TheTimeZoneIsReadOnceAndFollowsWhatThisStoreWrites) {
    put("general.time_zone", "Asia/Tokyo");
    EXPECT_EQ(settings.get_time_zone(), "Asia/Tokyo");
    // Writes to the same file behind the back of this store, so the remembered zone is still given
    // afterwards. The put that follows goes through this store and makes it read again.
    const auto another_copy = Database::open(scratch.filePath("store.sqlite")).value();
    ASSERT_TRUE(succeeded(another_copy->write([](Sql& sql) {
        sql.execute(
            "REPLACE INTO app_state (key, value) VALUES ('general.time_zone', 'Asia/Dubai')");
    })));
    EXPECT_EQ(settings.get_time_zone(), "Asia/Tokyo");
    put("general.time_zone", "Asia/Dubai");
    EXPECT_EQ(settings.get_time_zone(), "Asia/Dubai");

    EXPECT_EQ(settings.set_time_zone(" GMT "), "utc");
    EXPECT_EQ(settings.get_time_zone(), "utc");
    EXPECT_EQ(Settings(state).get_time_zone(), "utc");

    // What reads answered while a write of the zone was queued is not kept once the write failed.
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        // Refuses inserts of the time zone key alone, so the queued write below fails while the
        // rest of the table still works.
        sql.run_script("CREATE TRIGGER refused BEFORE INSERT ON app_state WHEN NEW.key = "
                       "'general.time_zone' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    })));
    {
        // Until the queued zone has been read.
        HeldDatabase held(store->database());
        Settings::Changes changes;
        changes.set_time_zone(" Europe/Paris ");
        settings.queue(changes, {});
        EXPECT_EQ(settings.get_time_zone(), "Europe/Paris");
    }
    // The refused write has to be over before the next read: Paris was answered only while it was
    // queued, and the last zone that was really stored is utc.
    state.wait_for_queued();
    EXPECT_EQ(settings.get_time_zone(), "utc");

    store->close();
    // Closing alone does not drop the remembered zone. The failed set does, and the read after it
    // finds no store and gives the default.
    EXPECT_EQ(settings.get_time_zone(), "utc");
    // What a failed write left in the store is not known.
    EXPECT_FALSE(settings.set_time_zone("Asia/Tokyo"));
    EXPECT_EQ(settings.get_time_zone(), "system");
}

TEST_F(SettingsTest, TheClientIdIsMadeOnce) {
    const QString id = settings.get_broker_gateway_client_instance_id();
    EXPECT_THAT(id.toStdString(), testing::MatchesRegex("win-[0-9a-f]{32}"));
    // A second Settings on the same state sees the same id, so the first read has stored what it
    // made.
    EXPECT_EQ(Settings(state).get_broker_gateway_client_instance_id(), id);
}

TEST_F(SettingsTest, OnlyAnObjectCountsAsCachedSessionTimes) {
    // Empty text, broken JSON and an array all count as nothing cached.
    for (const char* text : {"", "{", "[1]"}) {
        put("sessions_payload_cache", text);
        EXPECT_FALSE(settings.get_cached_session_payload()) << text;
    }
    put("sessions_payload_cache", R"({"AsiaStart":"03:30"})");
    EXPECT_EQ(first_text(settings.get_cached_session_payload().value(), {"AsiaStart"}), "03:30");
}

TEST_F(SettingsTest, AFailingStoreReadsAsDefaultsAndRefusesWrites) {
    put("general.magnet_soft_px", "50");
    store->close();
    // The stored 50 can no longer be reached, so the read gives the default 14 without reporting
    // an error, whereas the set does report one.
    EXPECT_EQ(settings.get(setting::MAGNET_SOFT_PX), 14);
    EXPECT_EQ(settings.get_time_zone(), "system");
    EXPECT_FALSE(settings.set(setting::MAGNET_SOFT_PX, 20));
}

} // namespace
} // namespace morvane
