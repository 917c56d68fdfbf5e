#include "app/shell/shutdown_sequence.h"

#include "base/core/guarded_call.h"

#include <utility>

namespace morvane {

void ShutdownSequence::add(ShutdownStage stage, std::function<void()> step) {
    _steps.emplace(stage, std::move(step));
}

void ShutdownSequence::run() {
    for (const auto& [stage, step] : std::exchange(_steps, {}))
        guarded_call("shutdown", step);
}

} // namespace morvane
