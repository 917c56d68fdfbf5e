// How hard the charts may work on this machine. Start-up picks one profile for the whole run.
#pragma once

#include <QString>

namespace morvane {

enum class ProfileKind {
    Balanced,
    GpuAssistedWeakCpu,
    CompatibilityCpu,
    Performance,
    CompatibilityGpu
};

struct RuntimeProfile {
    QString name;
    int update_flush_ms = 0;
    int crosshair_sync_fps = 0;
    double viewstate_save_interval_s = 0;
    int overlay_redraw_fps = 0;
    int text_measure_cache_size = 0;
    int chart_load_candles = 0;
};

RuntimeProfile runtime_profile(ProfileKind kind);

// Charts are painted by the processor, so the choice is between the two compatibility profiles.
RuntimeProfile choose_runtime_profile(int cpu_count);

} // namespace morvane
