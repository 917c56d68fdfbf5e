// Repeats the chosen sound for ten seconds after an alert, for a trader who is away from the
// screen.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"

namespace morvane {

class AlertSoundOutput;

class AlertRinger {
public:
    AlertRinger(AlertSoundOutput& output, const Clock& clock, Scheduler& scheduler);

    // While ringing, this starts the ten seconds again with the new sound.
    void play_price_alert_sound(int sound_id);

private:
    AlertSoundOutput& _output;
    const Clock& _clock;
    Timer _repeat;
};

} // namespace morvane
