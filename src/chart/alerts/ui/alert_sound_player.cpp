#include "chart/alerts/ui/alert_sound_player.h"

#include "chart/alerts/alert_clips.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace morvane {

AlertSoundPlayer::AlertSoundPlayer() = default;
AlertSoundPlayer::~AlertSoundPlayer() = default;

void AlertSoundPlayer::play_alert_sound(int sound_id) {
    const QUrl clip = QUrl::fromLocalFile(ensure_sound_file(sound_id));
    stop_alert_sound();

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        QApplication::beep();
        return;
    }

    // An effect stays with the device that it was made for, and the default may have changed.
    _effect = std::make_unique<QSoundEffect>(device);
    QObject::connect(_effect.get(), &QSoundEffect::statusChanged, [effect = _effect.get()] {
        if (effect->status() == QSoundEffect::Error)
            QApplication::beep();
    });
    _effect->setSource(clip);
    _effect->play();
}

void AlertSoundPlayer::stop_alert_sound() {
    _effect.reset();
}

} // namespace morvane
