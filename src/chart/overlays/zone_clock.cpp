/*
 * Looks up the offset that `local_seconds` adds, and the half-open span of instants for which it
 * holds.
 */
#include "chart/overlays/zone_clock.h"

#include "base/platform/time_zones.h"

#include <limits>

namespace morvane {

void ZoneClock::_look_up(EpochSeconds time) {
    const std::optional<QDateTime> instant = datetime_in_zone(time, _zone);
    if (!instant) {
        _offset = 0;
        // An empty span makes the next call look up again; meanwhile a zero offset leaves the time
        // in UTC.
        _valid_from = _valid_until = 0;
        return;
    }
    const QDateTime next = _zone.nextTransition(*instant).atUtc;
    _offset = instant->offsetFromUtc();
    // Not the previous transition, so an earlier instant is looked up anew.
    _valid_from = time;
    _valid_until =
        next.isValid() ? next.toSecsSinceEpoch() : std::numeric_limits<EpochSeconds>::max();
}

} // namespace morvane
