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
// this effect that happens only when the widget's look or size has changed. Widgets of one class
// and size that have the same look show one picture, painted by the first of them: every chart has
// such a widget, and most look alike. A change of look shows at once. A widget that only changed
// size shows its picture of the old size, cut to the new one, until it is painted again at the new
// size in a turn of its own, one widget a turn: a dock that makes eight charts shorter would
// otherwise paint eight pictures inside the turn that shows it. Used on the window's thread only.
class KeptPictureEffect : public QGraphicsEffect {
public:
    // Any numbers that differ whenever the widget's picture does at one size, and whenever the
    // pictures of two widgets of its class and size do. Those that `laid_out` gives are the ones
    // that a change of size may change too, such as how far its content is scrolled: changed
    // with the size they wait with it, changed alone they show at once.
    using Look = QList<int>;

    KeptPictureEffect(QWidget& widget, std::function<Look()> look,
                      std::function<Look()> laid_out = {});
    ~KeptPictureEffect() override;

    // The pictures painted so far, by any widget.
    static std::uint64_t painted();
    // The widgets shown with a picture of an earlier size, whether waiting for their turn or let
    // go of until their next paint. A hidden widget shows none.
    static std::size_t resized();

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _take_picture(qreal pixel_ratio, const Look& look, const Look& laid_out);
    bool _take_shared_picture(qreal pixel_ratio, const Look& look, const Look& laid_out);
    void _wait_for_picture(const Look& laid_out);
    void _stop_waiting();
    void _show_earlier_size(bool shown);
    static void _paint_next_later();
    static void _paint_next();

    QWidget& _widget;
    std::function<Look()> _look;
    std::function<Look()> _laid_out;
    Look _kept_look;
    Look _kept_laid_out;
    // How it was laid out when it was resized.
    Look _resized_laid_out;
    QPixmap _picture;
    QPoint _offset;
    // The widget's size when its picture was painted.
    QSize _size;
    bool _waiting = false;
    // Whether its last paint showed a picture of an earlier size.
    bool _shows_earlier_size = false;
};

} // namespace morvane::drawings
