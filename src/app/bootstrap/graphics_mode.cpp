#include "app/bootstrap/graphics_mode.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/trace.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

const QString SAFE_STARTS_KEY = "gfx.safe_mode_starts_left";
const QString VIEWPORT_MODE_KEY = "gfx.native_chart_viewport_mode";
constexpr char VIEWPORT_MODE[] = "raster";

bool settle_safe_mode(StateRepository& state, bool previous_start_failed) {
    const auto stored = parse_integer(state.get_state(SAFE_STARTS_KEY).value_or(QString()));
    const std::int64_t starts_left = previous_start_failed ? SAFE_MODE_STARTS : stored.value_or(0);
    if (starts_left <= 0)
        return false;
    succeeded_or_traced("save the graphics safe mode",
                        state.set_state(SAFE_STARTS_KEY, QString::number(starts_left - 1)));
    return true;
}

} // namespace

void settle_graphics_mode(StateRepository& state, bool previous_start_failed) {
    const bool safe_mode = settle_safe_mode(state, previous_start_failed);
    if (safe_mode) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    }
    succeeded_or_traced("save the viewport mode",
                        state.set_state(VIEWPORT_MODE_KEY, VIEWPORT_MODE));
    qputenv("MORVANE_NATIVE_CHART_VIEWPORT_MODE", VIEWPORT_MODE);
    qputenv("MORVANE_GFX_EFFECTIVE_JSON",
            json_bytes({{"safe_mode", safe_mode},
                        {"previous_start_failed", previous_start_failed},
                        {"viewport_mode", VIEWPORT_MODE}}));
}

RuntimeProfile settle_runtime_profile(int cpu_count) {
    const RuntimeProfile profile = choose_runtime_profile(cpu_count);
    const bool weak_cpu = profile.name == runtime_profile(ProfileKind::CompatibilityCpu).name;
    const Json description{
        {"name", profile.name},
        {"cpu_count", cpu_count},
        {"weak_cpu", weak_cpu},
        {"safe_gpu_mode", true},
        {"signals",
         weak_cpu ? Json::array({"safe_gpu_mode", "weak_cpu"}) : Json::array({"safe_gpu_mode"})},
        {"update_flush_ms", profile.update_flush_ms},
        {"crosshair_sync_fps", profile.crosshair_sync_fps},
        {"viewstate_save_interval_s", profile.viewstate_save_interval_s},
        {"overlay_redraw_fps", profile.overlay_redraw_fps},
        {"text_measure_cache_size", profile.text_measure_cache_size},
        {"chart_load_candles", profile.chart_load_candles},
    };
    qputenv("MORVANE_RUNTIME_PROFILE_JSON", json_bytes(description));
    return profile;
}

} // namespace morvane
