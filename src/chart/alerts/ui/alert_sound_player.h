// Plays alert sounds on the default audio output, or beeps where it cannot. The alerts and the
// preview in the settings share one player, so that only one clip sounds at a time.
//
// An alert repeats its clip for ten seconds, so the clip stays loaded for the output between plays:
// loading it connects to the sound server on the GUI thread. It is loaded again when the clip or
// the default output changes, or when it could not be played.
#pragma once

#include "chart/alerts/alert_sound_output.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

namespace morvane {

class AlertSoundPlayer final : public AlertSoundOutput {
public:
    // A clip loaded for one output.
    class Effect {
    public:
        virtual ~Effect() = default;

        // Plays it from its start, cutting off a play in progress.
        virtual void play() = 0;
        virtual void stop() = 0;
        // True once it is known that it cannot be heard, for which it beeps.
        virtual bool failed() const = 0;
    };

    // The system's outputs, or a test's.
    class Outputs {
    public:
        virtual ~Outputs() = default;

        // The id of the output that sounds go to now; empty when there is none.
        virtual QByteArray default_output() const = 0;
        virtual std::unique_ptr<Effect> load(const QByteArray& output, const QUrl& clip) = 0;
    };

    // The system's outputs. The sound system is not touched before the first sound.
    AlertSoundPlayer();
    explicit AlertSoundPlayer(std::unique_ptr<Outputs> outputs);
    ~AlertSoundPlayer() override;

    void play_alert_sound(int sound_id) override;
    void stop_alert_sound();

private:
    std::unique_ptr<Outputs> _outputs;
    std::unique_ptr<Effect> _effect;
    // What the effect was loaded for.
    QByteArray _output;
    QUrl _clip;
};

} // namespace morvane
