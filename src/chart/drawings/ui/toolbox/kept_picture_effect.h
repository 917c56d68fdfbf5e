// Keeps the picture of a widget that lies over something that repaints all the time, such as a
// chart.
#pragma once

#include <QGraphicsEffect>
#include <QList>
#include <QPixmap>

#include <cstdint>
#include <functional>

namespace morvane::drawings {

// A translucent widget and all its children are painted anew whenever what is under them is. With
// this effect that happens only when the widget's look has changed. Widgets of one class and size
// that have the same look show one picture, painted by the first of them: every chart has such a
// widget, and most look alike. Used on the window's thread only.
class KeptPictureEffect : public QGraphicsEffect {
public:
    // Any numbers that differ whenever the widget's picture does, and whenever the pictures of two
    // widgets of its class and size do.
    using Look = QList<int>;

    KeptPictureEffect(QWidget& widget, std::function<Look()> look);

    // The pictures painted so far, by any widget.
    static std::uint64_t painted();

protected:
    void draw(QPainter* painter) override;

private:
    void _take_picture(qreal pixel_ratio);

    QWidget& _widget;
    std::function<Look()> _look;
    Look _kept_look;
    QPixmap _picture;
    QPoint _offset;
};

} // namespace morvane::drawings
