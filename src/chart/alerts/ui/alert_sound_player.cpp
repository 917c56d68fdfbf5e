/*
 * Turns a sound id into a clip and plays it on the default output of the moment, keeping one
 * loaded effect for the next play. Each play first stops the sound in progress, then asks for the
 * output, and loads only if the effect is missing or failed, or if the output or clip differs. The
 * player knows an output only by its id; the two classes below turn that into Qt's devices. A beep
 * stands in where there is no output or the clip fails.
 */
#include "chart/alerts/ui/alert_sound_player.h"

#include "chart/alerts/alert_clips.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace morvane {
namespace {

class SystemEffect final : public AlertSoundPlayer::Effect {
public:
    SystemEffect(const QAudioDevice& device, const QUrl& clip) : _effect(device) {
        // Connected before the source is set, so that an error during loading is not missed. The
        // connection ends with `_effect`, a member, so the lambda cannot outlive this object.
        QObject::connect(&_effect, &QSoundEffect::statusChanged, [this] {
            if (failed())
                QApplication::beep();
        });
        _effect.setSource(clip);
    }

    void play() override {
        _effect.stop();
        _effect.play();
    }
    void stop() override { _effect.stop(); }
    bool failed() const override { return _effect.status() == QSoundEffect::Error; }

private:
    QSoundEffect _effect;
};

class SystemOutputs final : public AlertSoundPlayer::Outputs {
public:
    QByteArray default_output() const override { return QMediaDevices::defaultAudioOutput().id(); }

    std::unique_ptr<AlertSoundPlayer::Effect> load(const QByteArray& output,
                                                   const QUrl& clip) override {
        // If the output has gone since its id was read, no device matches and the default of now
        // is used.
        QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.id() != output) {
            for (const QAudioDevice& other : QMediaDevices::audioOutputs()) {
                if (other.id() == output)
                    device = other;
            }
        }
        return std::make_unique<SystemEffect>(device, clip);
    }
};

} // namespace

AlertSoundPlayer::AlertSoundPlayer() : AlertSoundPlayer(std::make_unique<SystemOutputs>()) {}

AlertSoundPlayer::AlertSoundPlayer(std::unique_ptr<Outputs> outputs)
    : _outputs(std::move(outputs)) {}

AlertSoundPlayer::~AlertSoundPlayer() = default;

void AlertSoundPlayer::play_alert_sound(int sound_id) {
    const QUrl clip = QUrl::fromLocalFile(ensure_sound_file(sound_id));
    stop_alert_sound();

    // The default output may have changed since the last sound.
    const QByteArray output = _outputs->default_output();
    if (output.isEmpty()) {
        // Without an effect the next play has to load one, so `_output` and `_clip` may keep their
        // old values.
        _effect.reset();
        QApplication::beep();
        return;
    }
    // A clip can fail after play() has returned. The effect beeps for that itself, and the next
    // play finds it failed and loads it again.
    if (!_effect || _effect->failed() || output != _output || clip != _clip) {
        // Let go before loading, since the assignment alone would keep the old effect until the
        // new one exists.
        _effect.reset();
        _effect = _outputs->load(output, clip);
        _output = output;
        _clip = clip;
    }
    _effect->play();
}

void AlertSoundPlayer::stop_alert_sound() {
    if (_effect)
        _effect->stop();
}

} // namespace morvane
