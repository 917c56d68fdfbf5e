/*
 * Centres on the outer frame of the owner's top-level window; an empty frame rectangle gives way
 * to the window's plain geometry.
 */
#include "base/theming/ui/center_on_main.h"

#include <QWidget>

namespace morvane {

void center_on_main(QWidget& dialog, const QWidget& owner) {
    const QWidget& window = *owner.window();
    const QRect frame = window.frameGeometry();
    const QRect base = frame.isEmpty() ? window.geometry() : frame;
    dialog.move(base.x() + (base.width() - dialog.width()) / 2,
                base.y() + (base.height() - dialog.height()) / 2);
}

} // namespace morvane
