// Where alert sounds are heard. Playing returns at once and never fails.
#pragma once

namespace morvane {

class AlertSoundOutput {
public:
    virtual ~AlertSoundOutput() = default;

    // Plays the sound once, cutting off the one that is playing.
    virtual void play_alert_sound(int sound_id) = 0;
};

} // namespace morvane
