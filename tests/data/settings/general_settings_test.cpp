/*
 * Checks that general settings are stored in full and that the runtime profile bends them only
 * when they are read. Saving is queued: the new values can be read at once through the same
 * Settings object, while the callback reports the result after the write.
 */
#include "data/settings/general_settings.h"
#include "data/storage/state_repository.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

TEST(GeneralSettings, EveryValueIsStoredAndTheProfileOnlyHoldsThemBack) {
    FakeClock clock;
    TemporaryStore store{clock};
    Settings fast(store->state(), runtime_profile(ProfileKind::Performance));
    EXPECT_EQ(current_perf_tuning(fast), GeneralSettings{});

    const GeneralSettings values{"Asia/Tokyo",     3,  1200, 150, 7, 2.5, 0.5, 3.0, 400, 25, 8.0,
                                 MagnetMode::Hard, 40, 9};
    // Answered while queued, and told once written.
    Result<> saved = fail("not told");
    save_general_settings(fast, values, CandleCount::Write,
                          [&](const Result<>& told) { saved = told; });
    // Read before waiting for the queue, so this covers values that may not be written yet.
    EXPECT_EQ(current_perf_tuning(fast), values);
    store->state().wait_for_queued();
    EXPECT_TRUE(succeeded(saved));
    // A new Settings object on the same store has to get the values from storage.
    EXPECT_EQ(current_perf_tuning(Settings(store->state(), fast.profile())), values);

    // The store is unchanged, but this profile yields its own slower numbers, such as 18 seconds
    // between saves.
    const Settings slow(store->state(), runtime_profile(ProfileKind::CompatibilityGpu));
    const PerfTuning tuning = current_perf_tuning(slow);
    EXPECT_EQ(tuning.update_flush_ms, 650);
    EXPECT_EQ(tuning.crosshair_sync_fps, 14);
    EXPECT_EQ(tuning.viewstate_save_interval_s, 18.0);
}

TEST(GeneralSettings, TheViewStateSaveDelayStaysWithinItsLimits) {
    FakeClock clock;
    TemporaryStore store{clock};
    // The longer of the stored and profile intervals wins, so 0.2 against 18 gives 18 seconds. The
    // result stops at two minutes, so 300 gives 120.
    for (const auto& [stored, profile, delay] : {std::tuple{10.0, 0.0, 10'000ms},
                                                 {0.2, 0.0, 200ms},
                                                 {0.2, 18.0, 18'000ms},
                                                 {10.0, 300.0, 120'000ms},
                                                 {0.25, 0.0, 250ms}}) {
        Settings settings(store->state(), {.viewstate_save_interval_s = profile});
        settings.set(setting::VIEWSTATE_SAVE_INTERVAL_S, stored).value();
        EXPECT_EQ(view_state_save_delay(current_perf_tuning(settings)), delay) << profile;
    }
}

} // namespace
} // namespace morvane
