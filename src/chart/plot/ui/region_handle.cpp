#include "chart/plot/ui/region_handle.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/region_item.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace morvane::plot {
namespace {

// A handle is placed to a quarter of a device pixel, closer than a screen shows a small disc's
// edge move.
constexpr int PLACES_IN_A_PIXEL = 4;
// Far more than the looks and places of the handles of a few charts.
constexpr std::size_t MOST_KEPT_DISCS = 512;

struct DiscLook {
    double diameter_px;
    QRgb color;
    // Where the centre lies within its device pixel, in quarters.
    int place_x;
    int place_y;

    bool operator==(const DiscLook&) const = default;
};

struct DiscLookHash {
    std::size_t operator()(const DiscLook& look) const {
        const std::size_t seed = std::hash<double>{}(look.diameter_px);
        return seed ^ (std::size_t{look.color} * 0x9E3779B97F4A7C15ULL) ^
               (static_cast<std::size_t>(look.place_x * PLACES_IN_A_PIXEL + look.place_y) << 7);
    }
};

// How far a disc's image reaches left of and above the pixel that holds its centre.
int disc_reach(double diameter_px) {
    return static_cast<int>(std::ceil(diameter_px / 2.0)) + 1;
}

// A disc as Qt paints it with its centre at that place in a pixel, kept for every handle that
// looks alike: Qt outlines and fills each one anew, a tenth of a frame for the two thousand
// handles of a long path.
const QImage& disc_image(const DiscLook& look) {
    static std::unordered_map<DiscLook, QImage, DiscLookHash> kept;
    if (const auto found = kept.find(look); found != kept.end())
        return found->second;
    if (kept.size() >= MOST_KEPT_DISCS)
        kept.clear();
    const int reach = disc_reach(look.diameter_px);
    QImage image(2 * reach + 1, 2 * reach + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(look.color));
    const QPointF centre(reach + static_cast<double>(look.place_x) / PLACES_IN_A_PIXEL,
                         reach + static_cast<double>(look.place_y) / PLACES_IN_A_PIXEL);
    painter.drawEllipse(grown(QRectF(centre, centre), look.diameter_px / 2.0));
    painter.end();
    return kept.emplace(look, std::move(image)).first->second;
}

} // namespace

RegionHandle::RegionHandle(RegionItem& region, int index)
    : PlotItem(&region), _region(region), _index(index) {}

QRectF RegionHandle::scene_rect() const {
    const QPointF centre = mapping().to_scene(_position);
    return grown(QRectF(centre, centre), _diameter / 2.0);
}

void RegionHandle::set_state(QPointF position, double diameter, const QColor& color) {
    _position = position;
    _diameter = diameter;
    _color = color;
    sync_geometry();
}

void RegionHandle::sync_geometry() {
    set_bounds_within_area(grown(scene_rect(), 1.0));
}

bool RegionHandle::mouse_click(const ClickEvent& event) {
    return _region.handle_click(_index, event);
}

bool RegionHandle::mouse_drag(const DragEvent& event) {
    return _region.follow_drag(event, _index);
}

QPainterPath RegionHandle::shape() const {
    QPainterPath path;
    path.addEllipse(grown(scene_rect(), 1.0));
    return path;
}

void RegionHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QTransform& to_device = painter->deviceTransform();
    const QRectF rect = scene_rect();
    // What a disc's image covers lies within a pixel of the disc. A handle well inside the area
    // needs no clip, which costs a quarter of its paint.
    if (to_device.m11() < 1.0 || !mapping().area.contains(grown(rect, 2.0)))
        clip_to_area(*painter);
    // Far off, where whole pixels would not fit an int, or under a turn or a stretch.
    constexpr double FARTHEST = 1 << 20;
    if (to_device.type() > QTransform::TxScale || to_device.m11() != to_device.m22() ||
        !QRectF(-FARTHEST, -FARTHEST, 2 * FARTHEST, 2 * FARTHEST).contains(rect)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(_color);
        painter->drawEllipse(rect);
        return;
    }
    // On a screen of one device pixel a pixel, placed on whole ones, the painter lays the disc as
    // it is; otherwise it is switched to device pixels, which costs a third of the handle.
    const bool one_for_one = to_device.type() <= QTransform::TxTranslate &&
                             to_device.dx() == std::floor(to_device.dx()) &&
                             to_device.dy() == std::floor(to_device.dy());
    std::optional<DevicePixels> device;
    if (!one_for_one)
        device.emplace(*painter);
    const double ratio = device ? device->ratio() : 1.0;
    // In quarters of a device pixel.
    const QPointF places = mapping().to_scene(_position) * ratio * PLACES_IN_A_PIXEL;
    const auto whole_and_place = [](double at) {
        const auto nearest = static_cast<long long>(std::llround(at));
        const long long whole = nearest >= 0
                                    ? nearest / PLACES_IN_A_PIXEL
                                    : -((-nearest + PLACES_IN_A_PIXEL - 1) / PLACES_IN_A_PIXEL);
        return std::pair(static_cast<int>(whole),
                         static_cast<int>(nearest - whole * PLACES_IN_A_PIXEL));
    };
    const auto [whole_x, place_x] = whole_and_place(places.x());
    const auto [whole_y, place_y] = whole_and_place(places.y());
    const DiscLook look{.diameter_px = _diameter * ratio,
                        .color = _color.rgba(),
                        .place_x = place_x,
                        .place_y = place_y};
    const QImage& disc = disc_image(look);
    const int reach = disc_reach(look.diameter_px);
    const QRect drawn(QPoint(whole_x - reach, whole_y - reach), disc.size());
    if (!device) {
        painter->drawImage(drawn.topLeft(), disc);
        return;
    }
    device->for_each_exposed(drawn, [&](const QRect& part) {
        painter->drawImage(part.topLeft(), disc, part.translated(-drawn.topLeft()));
    });
}

} // namespace morvane::plot
