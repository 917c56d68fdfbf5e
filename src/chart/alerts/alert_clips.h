// The five alert sounds as WAV files: the packaged ones, and plain tones for when those are
// missing.
#pragma once

#include "base/platform/assets.h"

#include <QByteArray>
#include <QString>

namespace morvane {

// Sounds are numbered 1 to 5; any other number means the first.
inline constexpr int ALERT_SOUND_COUNT = 5;

// The tones of a sound, synthesised once for the process.
QByteArray get_alert_wav(int sound_id);

// The file to play, in the data folder. It is made equal to the packaged clip; without one, a clip
// that is already there is kept, and else the tones are written. The file is missing only when it
// could not be written.
QString ensure_sound_file(int sound_id, const AssetFolders& folders = asset_folders());

} // namespace morvane
