#include "chart/plot/ui/axis_item.h"

#include "chart/plot/ticks.h"
#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/plot_widget.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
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
    _forget_label_images();
    update();
}

void AxisItem::set_font(const QFont& font) {
    _font = font;
    _line_height = std::ceil(QFontMetricsF(font).height());
    _prepared_lines.clear();
    _label_sizes.clear();
    _forget_label_images();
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
    if (!_labels) {
        _labels = _place_labels();
        _placed_for = _placement(boundingRect());
        ++_placements;
    }
    return *_labels;
}

void AxisItem::_forget_label_images() {
    _label_images.clear();
    ++_label_images_cleared;
}

void AxisItem::add_cover(const PlotItem* cover) {
    _covers.insert(cover);
    connect(cover, &QObject::destroyed, this, [this, cover] { _covers.remove(cover); });
    connect(cover, &PlotItem::visibleChanged, this, [this] { update(); });
    connect(cover, &PlotItem::bounds_changed, this, [this, cover](const QRectF& previous) {
        _repaint_labels_uncovered(previous, cover->boundingRect());
    });
}

void AxisItem::add_cover(QWidget& cover) {
    _widget_covers.append(&cover);
    cover.installEventFilter(this);
}

bool AxisItem::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
        type == QEvent::Hide)
        update();
    return PlotItem::eventFilter(watched, event);
}

// A label under a cover is left out whole, so one that was under it before and is still under it
// shows as it did, and the cover's own repaint covers what changed around it. Without placed
// labels, a repaint of the whole axis is already due.
void AxisItem::_repaint_labels_uncovered(const QRectF& before, const QRectF& now) {
    if (!_labels)
        return;
    for (const Label& label : *_labels) {
        if (label.rect.intersects(before) != label.rect.intersects(now))
            plot().repaint_later(label.rect);
    }
}

// A pan along one axis leaves the other's labels where they were.
void AxisItem::sync_geometry() {
    const QRectF& area = mapping().area;
    const QRectF bounds = _horizontal()
                              ? QRectF(area.left(), area.bottom(), area.width(), _thickness)
                              : QRectF(area.right(), area.top(), _thickness, area.height());
    if (_placed_for != _placement(bounds))
        _labels.reset();
    set_bounds(bounds);
}

AxisItem::Placement AxisItem::_placement(const QRectF& bounds) const {
    const Range along = _horizontal() ? mapping().x : mapping().y;
    return {along.low, along.high, mapping().area, bounds};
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
    if (_label_sizes.size() > MOST_PREPARED_LINES)
        _label_sizes.clear();
    if (_label_images.size() > MOST_PREPARED_LINES)
        _forget_label_images();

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
    auto known = _label_sizes.constFind(text);
    if (known == _label_sizes.cend()) {
        QSizeF size(0.0, 0.0);
        for (const QString& line : text.split('\n')) {
            size.rwidth() = std::max(size.width(), std::ceil(_prepared_line(line).size().width()));
            size.rheight() += _line_height;
        }
        known = _label_sizes.insert(text, size);
    }
    const QSizeF size = *known;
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
    const QRegion exposed = plot().exposed_region();
    std::vector<QRectF> covered;
    for (const PlotItem* cover : std::as_const(_covers)) {
        if (cover->isVisible() && !cover->boundingRect().isEmpty())
            covered.push_back(cover->boundingRect());
    }
    // Scene coordinates are the viewport's pixels.
    const QWidget& viewport = *plot().viewport();
    for (const QPointer<QWidget>& cover : std::as_const(_widget_covers)) {
        if (cover && cover->isVisible())
            covered.emplace_back(viewport.mapFromGlobal(cover->mapToGlobal(QPoint())),
                                 QSizeF(cover->size()));
    }
    std::vector<const Label*> shown;
    for (const Label& label : labels()) {
        const auto overlaps = [&](const QRectF& rect) { return rect.intersects(label.rect); };
        if (exposed.intersects(label.rect.toAlignedRect().adjusted(-1, -1, 1, 1)) &&
            std::ranges::none_of(covered, overlaps))
            shown.push_back(&label);
    }
    // Both asked of the painter as it comes, before the rule changes its transform for a while.
    const bool on_window = _paints_on_window(*painter);
    // An axis that the pan runs along, as the price axis while the time moves, shows the same
    // labels frame after frame: the answer and the images found for them hold as long as those do.
    CopyCheck check{.placement = _placements,
                    .images = _label_images_cleared,
                    .ground = plot().background().rgba(),
                    .hints = static_cast<int>(painter->renderHints().toInt()),
                    .on_window = on_window,
                    .shown = shown};
    if (check != _copy_checked) {
        check.copied = _can_copy_labels(*painter, shown);
        // Finding the images may have let the old ones go.
        check.images = _label_images_cleared;
        _copy_checked = std::move(check);
    }
    const bool copied = _copy_checked.copied;
    const bool clipped = painter->hasClipping();
    {
        DevicePixels device(*painter);
        device.keep_within(boundingRect());
        _paint_rule(device, on_window);
        if (const auto window = copied && !clipped ? device.window_pixels() : std::nullopt) {
            _copy_labels(*window, device, shown);
            return;
        }
    }
    if (copied) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            painter->drawImage(shown[i]->rect.topLeft().toPoint() + _copied[i]->offset,
                               _copied[i]->pixels);
        return;
    }
    painter->setFont(_font);
    painter->setPen(_color);
    for (const Label* label : shown)
        _paint_label(*painter, *label);
}

// The labels lie clear of the rule and its marks, so that they may be laid after them. Their
// pixels are opaque, so that copying them is what drawing them does.
void AxisItem::_copy_labels(const WindowPixels& window, const DevicePixels& device,
                            const std::vector<const Label*>& shown) const {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const LabelImage& image = *_copied[i];
        const QPoint at = shown[i]->rect.topLeft().toPoint() + image.offset;
        const QRect whole(at, image.pixels.size());
        for (const QRect& exposed : device.exposed()) {
            const QRect part = exposed & whole & window.bounds();
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const auto* row =
                    reinterpret_cast<const QRgb*>(image.pixels.constScanLine(y - at.y()));
                std::copy_n(row + (part.left() - at.x()), part.width(),
                            window.pixel({part.left(), y}));
            }
        }
    }
}

// Painting on a window's image or a pixmap of 32 bits, pixel for pixel and opaquely.
bool AxisItem::_paints_on_window(const QPainter& painter) {
    const QTransform to_device = painter.deviceTransform();
    if (to_device.type() > QTransform::TxTranslate ||
        to_device.dx() != std::round(to_device.dx()) ||
        to_device.dy() != std::round(to_device.dy()) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // A widget is painted on its window's image.
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    if (!device)
        return false;
    if (device->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage*>(device)->format();
        return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    }
    return device->devType() == QInternal::Pixmap && device->depth() == 32;
}

// Copying a label's pixels paints what drawing it would, as long as only the background lies
// under it: nothing of the rule and its marks, of another label or of what is beside the axis.
// The axis is the lowest item, so that nothing else is painted before it.
bool AxisItem::_can_copy_labels(const QPainter& painter, const std::vector<const Label*>& shown) {
    if (!_paints_on_window(painter))
        return false;
    const QRgb ground = plot().background().rgba();
    const int hints = painter.renderHints().toInt();
    if (ground != _label_images_ground || hints != _label_images_hints) {
        _forget_label_images();
        _label_images_ground = ground;
        _label_images_hints = hints;
    }
    const QRect axis = boundingRect().toAlignedRect();
    const int rule = static_cast<int>(std::ceil(1.0 + MARK_LENGTH_PX));
    const QRect beside_rule =
        _horizontal() ? axis.adjusted(0, rule, 0, 0) : axis.adjusted(rule, 0, 0, 0);
    std::vector<QRect> taken;
    _copied.clear();
    for (const Label* label : shown) {
        if (label->rect.topLeft() != label->rect.topLeft().toPoint())
            return false;
        const LabelImage& image = _label_image(*label, painter);
        if (image.pixels.isNull())
            return false;
        const QRect rect(label->rect.topLeft().toPoint() + image.offset, image.pixels.size());
        if (!beside_rule.contains(rect))
            return false;
        taken.push_back(rect);
        _copied.push_back(&image);
    }
    return _lie_apart(taken);
}

// Labels lie apart along their axis, as a rule, which one pass in order shows; only where two
// overlap along it does each pair need comparing.
bool AxisItem::_lie_apart(std::vector<QRect>& rects) const {
    const auto start = [this](const QRect& rect) {
        return _horizontal() ? rect.left() : rect.top();
    };
    const auto end = [this](const QRect& rect) {
        return _horizontal() ? rect.right() : rect.bottom();
    };
    std::ranges::sort(rects, {}, start);
    int reach = std::numeric_limits<int>::min();
    for (const QRect& rect : rects) {
        if (start(rect) <= reach) {
            for (auto one = rects.begin(); one != rects.end(); ++one) {
                if (std::any_of(std::next(one), rects.end(),
                                [&](const QRect& other) { return other.intersects(*one); }))
                    return false;
            }
            return true;
        }
        reach = std::max(reach, end(rect));
    }
    return true;
}

// Drawn on the background with room around it, and cut to where it differs from the background
// or to its rect, whichever is larger. A label whose ink reaches the edge of that room is drawn.
const AxisItem::LabelImage& AxisItem::_label_image(const Label& label, const QPainter& painter) {
    auto found = _label_images.find(label.text);
    if (found != _label_images.end())
        return found->second;
    const int room = static_cast<int>(std::ceil(_line_height));
    const QSize size = label.rect.size().toSize();
    QImage canvas(size + QSize(2 * room, 2 * room), QImage::Format_ARGB32_Premultiplied);
    const QRgb ground = plot().background().rgba();
    canvas.fill(ground);
    {
        QPainter drawn(&canvas);
        drawn.setRenderHints(painter.renderHints());
        drawn.setFont(_font);
        drawn.setPen(_color);
        _paint_label(drawn,
                     {label.value, label.text, QRectF(QPointF(room, room), label.rect.size())});
    }
    QRect ink(QPoint(room, room), size);
    const int width = canvas.width();
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        const auto inked = [&](int x) { return row[x] != ground; };
        int left = 0;
        while (left < width && !inked(left))
            ++left;
        if (left == width)
            continue;
        int right = width - 1;
        while (!inked(right))
            --right;
        ink |= QRect(left, y, right - left + 1, 1);
    }
    LabelImage image;
    if (ink.left() > 0 && ink.top() > 0 && ink.right() < canvas.width() - 1 &&
        ink.bottom() < canvas.height() - 1) {
        image.pixels = canvas.copy(ink).convertToFormat(QImage::Format_RGB32);
        image.offset = ink.topLeft() - QPoint(room, room);
    }
    return _label_images.emplace(label.text, image).first->second;
}

// The rule and its marks lie on the background alone, where their translucent colour comes out as
// one opaque colour, which fills faster and in one piece.
void AxisItem::_paint_rule(const DevicePixels& device, bool on_window) {
    QColor color = _color;
    color.setAlphaF(color.alphaF() * RULE_OPACITY);
    if (on_window)
        color = _on_background(color);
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

QColor AxisItem::_on_background(const QColor& color) {
    const QRgb ground = plot().background().rgba();
    if (color.rgba() != _blended_color || ground != _blended_ground) {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(ground);
        QPainter(&pixel).fillRect(0, 0, 1, 1, color);
        _blended_color = color.rgba();
        _blended_ground = ground;
        _blended = QColor::fromRgba(pixel.pixel(0, 0));
    }
    return _blended;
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
