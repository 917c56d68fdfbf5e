// Settles how the process draws. Qt reads some of these choices from the environment when the
// application object is made, so this comes before it.
#pragma once

#include "data/settings/runtime_profile.h"

namespace morvane {

class StateRepository;

// Charts are always rastered. Safe mode also keeps Qt away from the graphics driver; a start that
// failed switches it on, and it stays on, or every other start would fail again.
void settle_graphics_mode(StateRepository& state, bool previous_start_failed);

// Picks the profile for this machine, and describes it in MORVANE_RUNTIME_PROFILE_JSON.
RuntimeProfile settle_runtime_profile(int cpu_count);

} // namespace morvane
