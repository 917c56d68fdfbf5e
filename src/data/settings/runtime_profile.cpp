#include "data/settings/runtime_profile.h"

#include <utility>

namespace morvane {
namespace {

constexpr int WEAK_CPU_CORES = 2;

} // namespace

RuntimeProfile runtime_profile(ProfileKind kind) {
    // Flush ms, crosshair fps, view state seconds, overlay fps, text cache entries, candles.
    switch (kind) {
    case ProfileKind::Balanced:
        return {"balanced", 500, 20, 10.0, 45, 768, 1000};
    case ProfileKind::GpuAssistedWeakCpu:
        return {"gpu_assisted_weak_cpu", 320, 24, 14.0, 40, 1280, 600};
    case ProfileKind::CompatibilityCpu:
        return {"compatibility_cpu", 500, 16, 20.0, 28, 1024, 400};
    case ProfileKind::Performance:
        return {"performance", 300, 30, 6.0, 60, 1536, 1400};
    case ProfileKind::CompatibilityGpu:
        return {"compatibility_gpu", 650, 14, 18.0, 22, 1024, 600};
    }
    std::unreachable();
}

RuntimeProfile choose_runtime_profile(int cpu_count) {
    const bool weak_cpu = cpu_count <= WEAK_CPU_CORES;
    return runtime_profile(weak_cpu ? ProfileKind::CompatibilityCpu
                                    : ProfileKind::CompatibilityGpu);
}

} // namespace morvane
