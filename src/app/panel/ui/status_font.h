// The fixed-width font of the status texts on a chart, in which changing digits stand still.
#pragma once

#include <QFont>

namespace morvane {

inline QFont status_font(int pixel_size) {
    QFont font(QStringList{"Cascadia Mono", "Consolas", "DejaVu Sans Mono", "Courier New"});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixel_size);
    return font;
}

} // namespace morvane
