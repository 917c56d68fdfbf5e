// Plays alert sounds on the default audio device, or beeps where it cannot. The alerts and the
// preview in the settings share one player, so that only one clip sounds at a time.
#pragma once

#include "chart/alerts/alert_sound_output.h"

#include <memory>

class QSoundEffect;

namespace morvane {

class AlertSoundPlayer final : public AlertSoundOutput {
public:
    // The sound system is not touched before the first sound.
    AlertSoundPlayer();
    ~AlertSoundPlayer() override;

    void play_alert_sound(int sound_id) override;
    void stop_alert_sound();

private:
    std::unique_ptr<QSoundEffect> _effect;
};

} // namespace morvane
