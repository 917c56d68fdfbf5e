// Reads many nearby instants on the clock of one time zone, asking the zone only at its
// transitions.
#pragma once

#include "base/core/time_units.h"

#include <QTimeZone>

namespace morvane {

class ZoneClock {
public:
    explicit ZoneClock(const QTimeZone& zone) : _zone(zone) {}

    // Seconds since 1970-01-01 00:00 on the zone's clock.
    EpochSeconds local_seconds(EpochSeconds time) {
        if (time < _valid_from || time >= _valid_until)
            _look_up(time);
        return time + _offset;
    }

private:
    void _look_up(EpochSeconds time);

    QTimeZone _zone;
    EpochSeconds _valid_from = 0;
    EpochSeconds _valid_until = 0;
    int _offset = 0;
};

} // namespace morvane
