#include "chart/overlays/ui/axis_badges.h"

#include "chart/plot/ui/device_pixels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

constexpr double FONT_POINTS = 10.0;
constexpr double NARROWEST_AXIS = 52.0;
constexpr double AXIS_PADDING = 18.0;
constexpr int CENTRED = int{Qt::AlignCenter} | Qt::TextDontClip;

// Digits differ in width, and an axis that followed them would shake the chart at every tick.
QString steady(QString text) {
    std::ranges::replace_if(text, [](QChar c) { return c.isDigit(); }, QChar('0'));
    return text;
}

} // namespace

AxisBadgeItem::AxisBadgeItem(ChartCanvas& canvas, OutsidePlot outside)
    : OverlayItem(canvas, DEFAULT_Z), _outside(outside) {
    _font.setPointSizeF(FONT_POINTS);
    _font.setBold(true);
}

void AxisBadgeItem::paint_ground(QPainter& painter, const QColor& fill, const QColor& text) const {
    painter.setFont(_font);
    painter.setPen(text);
    const plot::DevicePixels device(painter);
    device.fill(device.snap(label_rect()), fill);
}

LastPriceOverlayItem::LastPriceOverlayItem(ChartCanvas& canvas, OutsidePlot outside)
    : AxisBadgeItem(canvas, outside) {
    plot().right_axis().add_cover(this);
}

void LastPriceOverlayItem::set_state(const std::optional<PriceBadge>& state) {
    if (state == _state)
        return;
    _state = state;
    sync_geometry();
}

double LastPriceOverlayItem::minimum_axis_width() const {
    if (!_state)
        return NARROWEST_AXIS;
    const double text_width = std::max(_text_widths.of(font(), steady(_state->price_text)),
                                       _text_widths.of(font(), steady(_state->time_text)));
    return std::max(NARROWEST_AXIS, text_width + AXIS_PADDING);
}

void LastPriceOverlayItem::sync_geometry() {
    set_bounds(_state ? price_badge_rect(plot_rects(canvas()), mapping().scene_y(_state->price),
                                         !_state->time_text.isEmpty(), outside())
                      : QRectF());
}

void LastPriceOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!_state || _copy_kept(*painter))
        return;
    _draw(*painter);
}

void LastPriceOverlayItem::_draw(QPainter& painter) const {
    paint_ground(painter, _state->fill_color, _state->text_color);
    QRectF line = label_rect().adjusted(0.0, 1.0, 0.0, -1.0);
    if (!_state->time_text.isEmpty()) {
        line.setHeight(line.height() / 2.0);
        painter.drawText(line.translated(0.0, line.height()), CENTRED, _state->time_text);
    }
    painter.drawText(line, CENTRED, _state->price_text);
}

// A price that does not move keeps its badge, and laying its texts out costs more than the rest
// of the badge. The badge is drawn once, on its ground colour in the window's format, and its
// pixels are copied where that paints what drawing it would: on a window at whole pixels, with
// an opaque ground that holds all the ink of the texts.
bool LastPriceOverlayItem::_copy_kept(QPainter& painter) {
    if (_state->fill_color.alpha() != 255 || painter.hasClipping())
        return false;
    const plot::DevicePixels device(painter);
    const std::optional<plot::WindowPixels> window = device.window_pixels();
    if (!window || device.ratio() != 1.0)
        return false;
    const QRect ground = device.snap(label_rect());
    const KeptLook look{*_state, label_rect().translated(-ground.topLeft()), window->format(),
                        painter.renderHints().toInt()};
    // A badge that changes at every frame, as in a replay, is only drawn: it is kept from its
    // second frame on.
    if (look != _kept_look) {
        _kept_look = look;
        _kept = QImage();
        _kept_drawn = false;
        return false;
    }
    if (!std::exchange(_kept_drawn, true))
        _kept = _drawn_apart(painter, ground, window->format());
    if (_kept.isNull())
        return false;
    for (const QRect& exposed : device.exposed()) {
        const QRect part = exposed & ground & window->bounds();
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* from =
                reinterpret_cast<const QRgb*>(_kept.constScanLine(y - ground.top())) +
                (part.left() - ground.left());
            std::copy_n(from, part.width(), window->pixel({part.left(), y}));
        }
    }
    return true;
}

// The ground's pixels, or nothing where some ink falls outside the ground.
QImage LastPriceOverlayItem::_drawn_apart(const QPainter& painter, const QRect& ground,
                                          QImage::Format format) const {
    const int room = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    QImage canvas(ground.size() + QSize(2 * room, 2 * room), format);
    {
        QPainter drawn(&canvas);
        drawn.fillRect(canvas.rect(), _state->fill_color);
        drawn.setRenderHints(painter.renderHints());
        drawn.translate(room - ground.left(), room - ground.top());
        _draw(drawn);
    }
    const QRgb bare = *reinterpret_cast<const QRgb*>(canvas.constBits());
    const QRect inside(QPoint(room, room), ground.size());
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (row[x] != bare && !inside.contains(x, y))
                return {};
        }
    }
    return canvas.copy(inside);
}

TimeAxisOverlayItem::TimeAxisOverlayItem(ChartCanvas& canvas, OutsidePlot outside)
    : AxisBadgeItem(canvas, outside) {
    plot().bottom_axis().add_cover(this);
    connect(&canvas, &ChartCanvas::candles_changed, this, &PlotItem::sync_geometry);
}

void TimeAxisOverlayItem::set_state(const std::optional<TimeBadge>& state) {
    if (state == _state)
        return;
    _state = state;
    if (state) {
        const QFontMetricsF metrics(font());
        _text_size = {std::ceil(metrics.horizontalAdvance(state->time_text)),
                      std::ceil(metrics.height())};
    }
    sync_geometry();
}

void TimeAxisOverlayItem::sync_geometry() {
    if (!_state || _state->time_text.isEmpty()) {
        set_bounds({});
        return;
    }
    const double x = canvas().scene_pos_for(static_cast<double>(_state->time), 0.0).x();
    set_bounds(time_badge_rect(plot_rects(canvas()), x, _text_size, outside()));
}

void TimeAxisOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!_state)
        return;
    paint_ground(*painter, _state->fill_color, _state->text_color);
    painter->drawText(label_rect(), CENTRED, _state->time_text);
}

} // namespace morvane
