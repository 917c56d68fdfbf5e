// The parts of the sessions overlay that are switched on and off one by one.
#pragma once

namespace morvane {

enum class SessionSwitch { Sessions, DaySeparators, WeekSeparators, MonthSeparators };

} // namespace morvane
