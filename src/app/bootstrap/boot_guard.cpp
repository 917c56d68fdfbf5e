#include "app/bootstrap/boot_guard.h"

#include "base/core/trace.h"
#include "data/storage/state_repository.h"

#include <utility>

namespace morvane {
namespace {

const QString BOOT_GUARD_KEY = "gfx.boot_guard";
const QString ARMED = "armed";
constexpr Millis SETTLING_TIME = 8s;

} // namespace

BootGuard::BootGuard(StateRepository& state, Scheduler& scheduler)
    : _state(state),
      _settling(scheduler),
      _previous_start_failed(state.get_state(BOOT_GUARD_KEY) == ARMED) {
    succeeded_or_traced("arm the boot guard", _state.set_state(BOOT_GUARD_KEY, ARMED));
}

BootGuard::~BootGuard() {
    _clear();
}

void BootGuard::clear_when_settled() {
    _settling.start(SETTLING_TIME, [this] { _clear(); });
}

// Only once, since by the time of a restart the mark may be the next instance's.
void BootGuard::_clear() {
    if (std::exchange(_armed, false))
        succeeded_or_traced("clear the boot guard", _state.set_state(BOOT_GUARD_KEY, {}));
}

} // namespace morvane
