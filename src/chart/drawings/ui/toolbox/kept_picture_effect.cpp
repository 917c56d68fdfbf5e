#include "chart/drawings/ui/toolbox/kept_picture_effect.h"

#include <QPainter>
#include <QWidget>

namespace morvane::drawings {

KeptPictureEffect::KeptPictureEffect(QWidget& widget, std::function<Look()> look)
    : QGraphicsEffect(&widget), _look(std::move(look)) {}

void KeptPictureEffect::draw(QPainter* painter) {
    const Look look = _look();
    if (look != _kept_look ||
        _picture.devicePixelRatio() != painter->device()->devicePixelRatio()) {
        _kept_look = look;
        _picture = sourcePixmap(Qt::LogicalCoordinates, &_offset, NoPad);
    }
    painter->drawPixmap(_offset, _picture);
}

} // namespace morvane::drawings
