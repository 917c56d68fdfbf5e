// Keeps the picture of a widget that lies over something that repaints all the time, such as a
// chart.
#pragma once

#include <QGraphicsEffect>
#include <QList>
#include <QPixmap>
#include <functional>

namespace morvane::drawings {

// A translucent widget and all its children are painted anew whenever what is under them is. With
// this effect that happens only when the widget's look has changed.
class KeptPictureEffect : public QGraphicsEffect {
public:
    // Any numbers that differ whenever the widget's picture does.
    using Look = QList<int>;

    KeptPictureEffect(QWidget& widget, std::function<Look()> look);

protected:
    void draw(QPainter* painter) override;

private:
    std::function<Look()> _look;
    Look _kept_look;
    QPixmap _picture;
    QPoint _offset;
};

} // namespace morvane::drawings
