// How strongly the drawing magnet pulls a point to a candle.
#pragma once

#include <QString>

namespace morvane {

enum class MagnetMode { Soft, Hard };

// "hard", trimmed and in any case, is the hard magnet; every other text is the soft one.
inline MagnetMode normalize_magnet_mode(const QString& text) {
    const bool hard = text.trimmed().compare("hard", Qt::CaseInsensitive) == 0;
    return hard ? MagnetMode::Hard : MagnetMode::Soft;
}

inline QString magnet_mode_name(MagnetMode mode) {
    return mode == MagnetMode::Hard ? "hard" : "soft";
}

} // namespace morvane
