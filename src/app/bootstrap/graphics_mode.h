// Settles how the process draws. Qt reads some of these choices from the environment when the
// application object is made, so this comes before it.
#pragma once

#include "data/settings/runtime_profile.h"

namespace morvane {

class StateRepository;

// A start that failed may only have been killed, so safe mode ends by itself; but not at once, or
// with a broken driver every other start would fail.
inline constexpr int SAFE_MODE_STARTS = 10;

// Charts are always rastered. Safe mode, which a failed start switches on, also keeps Qt away from
// the graphics driver.
void settle_graphics_mode(StateRepository& state, bool previous_start_failed);

// Picks the profile for this machine, and describes it in MORVANE_RUNTIME_PROFILE_JSON.
RuntimeProfile settle_runtime_profile(int cpu_count);

} // namespace morvane
