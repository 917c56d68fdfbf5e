#include "chart/plot/ui/axis_item.h"

#include "chart/plot/ticks.h"
#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/plot_widget.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane::plot {
namespace {

constexpr double AXIS_Z = -30.0;
constexpr int DEFAULT_HEIGHT_PX = 40;
constexpr int DEFAULT_WIDTH_PX = 52;
constexpr int DEFAULT_LABEL_GAP_PX = 5;
constexpr double MARK_LENGTH_PX = 3.0;
constexpr double LABEL_CLEARANCE_PX = 4.0;
constexpr float RULE_OPACITY = 0.45F;

// Room for each tick, in heights of a text line.
constexpr double HORIZONTAL_TICK_ROOM = 5.0;
constexpr double VERTICAL_TICK_ROOM = 2.2;

constexpr qsizetype MOST_PREPARED_LINES = 512;

QStringList plain_numbers(const std::vector<double>& values) {
    QStringList texts;
    for (const double value : values)
        texts.append(QString::number(value));
    return texts;
}

} // namespace

AxisItem::AxisItem(PlotWidget& plot, Qt::Orientation orientation)
    : PlotItem(plot),
      _orientation(orientation),
      _thickness(_horizontal() ? DEFAULT_HEIGHT_PX : DEFAULT_WIDTH_PX),
      _label_gap(DEFAULT_LABEL_GAP_PX),
      _label_source(plain_numbers) {
    setZValue(AXIS_Z);
    set_font(QFont());
}

void AxisItem::set_thickness(int pixels) {
    if (pixels == _thickness)
        return;
    _thickness = pixels;
    Q_EMIT thickness_changed();
    sync_geometry();
}

void AxisItem::set_label_gap(int pixels) {
    if (std::exchange(_label_gap, pixels) != pixels)
        refresh_labels();
}

void AxisItem::set_color(const QColor& color) {
    _color = color;
    update();
}

void AxisItem::set_font(const QFont& font) {
    _font = font;
    _line_height = std::ceil(QFontMetricsF(font).height());
    _prepared_lines.clear();
    refresh_labels();
}

void AxisItem::set_label_source(LabelSource source) {
    _label_source = std::move(source);
    refresh_labels();
}

void AxisItem::set_tick_unit(double unit) {
    _tick_unit = unit;
    refresh_labels();
}

void AxisItem::refresh_labels() {
    _labels.reset();
    update();
}

const std::vector<AxisItem::Label>& AxisItem::labels() {
    if (!_labels)
        _labels = _place_labels();
    return *_labels;
}

void AxisItem::add_cover(const PlotItem* cover) {
    _covers.insert(cover);
    connect(cover, &QObject::destroyed, this, [this, cover] { _covers.remove(cover); });
    connect(cover, &PlotItem::visibleChanged, this, [this] { update(); });
    connect(cover, &PlotItem::bounds_changed, this, [this, cover](const QRectF& previous) {
        _repaint_labels_under(previous);
        _repaint_labels_under(cover->boundingRect());
    });
}

// Without placed labels, a repaint of the whole axis is already due.
void AxisItem::_repaint_labels_under(const QRectF& rect) {
    if (!_labels)
        return;
    for (const Label& label : *_labels) {
        if (label.rect.intersects(rect))
            plot().repaint_later(label.rect);
    }
}

void AxisItem::sync_geometry() {
    const QRectF& area = mapping().area;
    _labels.reset();
    set_bounds(_horizontal() ? QRectF(area.left(), area.bottom(), area.width(), _thickness)
                             : QRectF(area.right(), area.top(), _thickness, area.height()));
}

std::vector<double> AxisItem::_tick_values() const {
    const Mapping& map = mapping();
    const TickRequest request =
        _horizontal() ? TickRequest{map.x, map.area.width(), HORIZONTAL_TICK_ROOM * _line_height,
                                    _tick_unit, X_MAJOR_DIVISIONS}
                      : TickRequest{map.y, map.area.height(), VERTICAL_TICK_ROOM * _line_height,
                                    _tick_unit, Y_MAJOR_DIVISIONS};
    return multiples_within(request.range, tick_step(request));
}

std::vector<AxisItem::Label> AxisItem::_place_labels() {
    if (boundingRect().isEmpty())
        return {};
    if (_prepared_lines.size() > MOST_PREPARED_LINES)
        _prepared_lines.clear();

    // Ticks at the very ends cannot be labelled. The source must not see them, because it may
    // word the first label differently from the others.
    std::vector<double> values = _tick_values();
    if (_horizontal()) {
        const double margin = 1.5 * _line_height * mapping().x_per_pixel();
        const Range inner{mapping().x.low + margin, mapping().x.high - margin};
        std::erase_if(values, [&](double x) { return x < inner.low || x > inner.high; });
    }
    const QStringList texts = _label_source(values);

    std::vector<Label> placed;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString text = texts.value(static_cast<qsizetype>(i));
        if (text.isEmpty())
            continue;
        const QRectF rect = _label_rect(values[i], text);
        const QRectF clear = rect.adjusted(-LABEL_CLEARANCE_PX, 0.0, LABEL_CLEARANCE_PX, 0.0);
        const bool fits = _horizontal() ? rect.width() <= boundingRect().width()
                                        : rect.top() >= boundingRect().top() &&
                                              rect.bottom() <= boundingRect().bottom();
        if (fits && (placed.empty() || !placed.back().rect.intersects(clear)))
            placed.push_back({values[i], text, rect});
    }
    return placed;
}

QRectF AxisItem::_label_rect(double value, const QString& text) {
    QSizeF size(0.0, 0.0);
    for (const QString& line : text.split('\n')) {
        size.rwidth() = std::max(size.width(), std::ceil(_prepared_line(line).size().width()));
        size.rheight() += _line_height;
    }
    const QRectF axis = boundingRect();
    if (!_horizontal()) {
        const double top = std::round(mapping().scene_y(value) - size.height() / 2.0);
        return {{axis.left() + _label_gap, top}, size};
    }
    const double centred = std::round(mapping().scene_x(value) - size.width() / 2.0);
    const double left = std::max(axis.left(), std::min(centred, axis.right() - size.width()));
    return {{left, axis.top() + _label_gap}, size};
}

// Laying a text out costs far more than drawing it, and a pan shows the same texts again.
const QStaticText& AxisItem::_prepared_line(const QString& line) {
    auto found = _prepared_lines.find(line);
    if (found == _prepared_lines.end()) {
        QStaticText prepared(line);
        prepared.setTextFormat(Qt::PlainText);
        prepared.prepare({}, _font);
        found = _prepared_lines.insert(line, prepared);
    }
    return *found;
}

void AxisItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    _paint_rule(*painter);
    painter->setFont(_font);
    painter->setPen(_color);
    const QRegion exposed = plot().exposed_region();
    std::vector<QRectF> covered;
    for (const PlotItem* cover : std::as_const(_covers)) {
        if (cover->isVisible() && !cover->boundingRect().isEmpty())
            covered.push_back(cover->boundingRect());
    }
    for (const Label& label : labels()) {
        const auto overlaps = [&](const QRectF& rect) { return rect.intersects(label.rect); };
        if (exposed.intersects(label.rect.toAlignedRect().adjusted(-1, -1, 1, 1)) &&
            std::ranges::none_of(covered, overlaps))
            _paint_label(*painter, label);
    }
}

void AxisItem::_paint_rule(QPainter& painter) {
    QColor color = _color;
    color.setAlphaF(color.alphaF() * RULE_OPACITY);
    const DevicePixels device(painter);
    const QRect axis = device.snap(boundingRect());
    const int width = device.thickness(1.0);
    const int mark = device.thickness(MARK_LENGTH_PX);

    device.fill(
        {axis.topLeft(), _horizontal() ? QSize(axis.width(), width) : QSize(width, axis.height())},
        color);
    for (const Label& label : labels()) {
        if (_horizontal()) {
            const int x = device.band_start(mapping().scene_x(label.value), width);
            device.fill({x, axis.top() + width, width, mark}, color);
        } else {
            const int y = device.band_start(mapping().scene_y(label.value), width);
            device.fill({axis.left() + width, y, mark, width}, color);
        }
    }
}

void AxisItem::_paint_label(QPainter& painter, const Label& label) {
    double top = label.rect.top();
    for (const QString& line : label.text.split('\n')) {
        const QStaticText& prepared = _prepared_line(line);
        const double indent = std::floor((label.rect.width() - prepared.size().width()) / 2.0);
        painter.drawStaticText(QPointF(label.rect.left() + indent, top), prepared);
        top += _line_height;
    }
}

} // namespace morvane::plot
