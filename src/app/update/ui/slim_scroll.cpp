#include "app/update/ui/slim_scroll.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace morvane {

QScrollArea* make_text_scroll(QLabel& label) {
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(true);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(&label);
    scroll->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { width: 10px; margin: 2px; background: transparent; border: 0; }"
        "QScrollBar::handle:vertical { min-height: 24px; border-radius: 3px;"
        " background: palette(mid); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; "
        "}");
    return scroll;
}

int screen_height_share(double share, int fallback) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().height() <= 0)
        return fallback;
    return static_cast<int>(screen->availableGeometry().height() * share);
}

} // namespace morvane
