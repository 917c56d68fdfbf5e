// How long the tests of the whole program wait before they call it broken.
#pragma once

#include "base/core/time_units.h"

namespace morvane::test {

// Enough for eight charts under a sanitizer on a crowded machine.
inline constexpr Millis PATIENCE = 3min;

} // namespace morvane::test
