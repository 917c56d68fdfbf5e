/*
 * Lays the visible bars out as rectangles in device pixels, keeps them, and paints those that the
 * exposed area touches; a line chart skips the layout and strokes segments between closes. refresh
 * marks the layout stale by setting _glyph_ratio to 0, and the next candle paint redoes it, as it
 * also does for a different pixel ratio. refresh_changed lays out at once and compares with the
 * kept glyphs to repaint less. The glyphs are a snapshot, so one of the two has to run after the
 * bars, the mapping or the bar limit change.
 */
#include "chart/canvas/ui/candle_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/plot_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

constexpr double CLOSES_LINE_WIDTH = 1.4;

struct BarWindow {
    std::size_t first = 0;
    std::size_t end = 0;
};

// The bars in the range and the nearest one beyond each edge, which may reach into it.
BarWindow visible_window(plot::Range x, std::size_t count) {
    // Clamping before the cast matters, since a negative double has no valid unsigned value. A
    // range of 2.3 to 7.6 gives [2, 9), or [2, 5) when there are five bars.
    const auto position = [count](double value) {
        return static_cast<std::size_t>(std::clamp(value, 0.0, static_cast<double>(count)));
    };
    return {position(std::floor(x.low)), position(std::ceil(x.high) + 1.0)};
}

// How far a body reaches to each side of its wick. Its width is thus odd, which centres the wick.
// Neighbours stay a pixel apart, except that bodies may touch sooner than shrink to their wicks.
int body_reach(double bar_pixels) {
    constexpr double NARROWEST_BODY = 3.0;
    constexpr double WIDEST_BODY = 10'000.0;
    if (bar_pixels < NARROWEST_BODY)
        return 0;
    // The smaller of 70 percent plus a pixel and the room less a pixel. At 10 device pixels per
    // bar that is min(8, 9) = 8, so the reach is 3 and the body 7 wide. At 3 the width of 2 is
    // raised to 3, and the bodies touch.
    const double width =
        std::min(bar_pixels * CandleItem::BODY_SHARE_OF_BAR + 1.0, bar_pixels - 1.0);
    return static_cast<int>((std::clamp(width, NARROWEST_BODY, WIDEST_BODY) - 1.0) / 2.0);
}

// A QRect made from two points includes both, so equal rows still give a rectangle one pixel high.
// A bar that opens and closes at the same price thus stays visible. The rows are sorted because
// scene y falls as the price rises.
QRect between_rows(int left, int right, int row, int other_row) {
    return {QPoint(left, std::min(row, other_row)), QPoint(right, std::max(row, other_row))};
}

// right() and bottom() of a QRect name its last pixels, so all four sides lie inside the body.
std::array<QRect, 4> outline_of(const QRect& rect) {
    return {QRect(rect.left(), rect.top(), rect.width(), 1),
            QRect(rect.left(), rect.bottom(), rect.width(), 1),
            QRect(rect.left(), rect.top(), 1, rect.height()),
            QRect(rect.right(), rect.top(), 1, rect.height())};
}

} // namespace

CandleItem::CandleItem(plot::PlotWidget& plot, BarSource source)
    : PlotItem(plot), _source(std::move(source)) {
    // Gives the item valid colours from the default appearance before its owner sets one.
    set_appearance({});
}

void CandleItem::set_appearance(const ChartAppearance& appearance) {
    _up_color = appearance.up_color();
    _down_color = appearance.down_color();
    _type = appearance.panel.chart_type;
    refresh();
}

bool CandleItem::set_bar_limit(std::size_t first, std::size_t end) {
    // An end before first becomes an empty range at first, which keeps the pair ordered for
    // _window.
    const std::pair limit(first, std::max(first, end));
    // Only stores the limit. The kept glyphs still follow the old one until a refresh.
    return std::exchange(_limit, limit) != limit;
}

void CandleItem::clear_bar_limit() {
    _limit.reset();
}

std::pair<std::size_t, std::size_t> CandleItem::_window(std::size_t count) const {
    const BarWindow window = visible_window(mapping().x, count);
    if (!_limit)
        return {window.first, window.end};
    const std::size_t end = std::min(window.end, _limit->second);
    // The inner max applies the limit's start, and the outer min keeps first from passing end. A
    // window of [2, 9) with a limit of [4, 6) gives [4, 6), while a limit of [20, 30) gives the
    // empty [9, 9).
    return {std::min(std::max(window.first, _limit->first), end), end};
}

void CandleItem::refresh() {
    // No device has this ratio, so the next candle paint finds a mismatch and lays out again.
    _glyph_ratio = 0.0;
    set_bounds(mapping().area);
}

void CandleItem::refresh_changed() {
    // Nothing is laid out for a line chart, nor while a full repaint is pending.
    if (_glyph_ratio == 0.0) {
        refresh();
        return;
    }
    // A copy, because the layout below overwrites _glyphs in place.
    const std::vector<Glyph> before = _glyphs;
    _lay_out_glyphs(plot::DeviceGrid(_glyph_ratio));
    // Different counts leave no reliable pairing by index, so the whole item is repainted.
    if (_glyphs.size() != before.size()) {
        update();
        return;
    }

    QRect changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Old and new rectangles both join the area: the old to erase what shrank or moved, the
        // new to draw what grew.
        if (_glyphs[i] != before[i])
            changed |= before[i].wick | before[i].body | _glyphs[i].wick | _glyphs[i].body;
    }
    if (!changed.isEmpty()) {
        const QRectF device(changed);
        // Back from device pixels to the item's units: at ratio 2, a 14 by 60 rectangle at (200,
        // 100) becomes 7 by 30 at (100, 50). The margin covers edges that fall between whole
        // units.
        update(plot::grown({device.topLeft() / _glyph_ratio, device.size() / _glyph_ratio}, 1.0));
    }
}

void CandleItem::sync_geometry() {
    refresh();
}

// An empty shape keeps the candles out of Qt's hit tests, so the mouse reaches what else is there.
QPainterPath CandleItem::shape() const {
    return {};
}

void CandleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_type == ChartType::Line)
        _paint_closes(*painter);
    else
        _paint_candles(*painter);
}

void CandleItem::_lay_out_glyphs(const plot::DeviceGrid& grid) {
    const CandleSpan bars = _source();
    const plot::Mapping& map = mapping();
    const auto [first, end] = _window(bars.size());
    // One reach serves all bars, so the bodies' left and right edges rise with the index. The
    // search in _paint_candles depends on that order.
    const int reach = body_reach(map.pixels_per_x() * grid.ratio());
    const auto row = [&](double price) { return grid.pixel(map.scene_y(price)); };

    _glyphs.clear();
    for (std::size_t i = first; i < end; ++i) {
        const Candle& bar = bars[i];
        const int column = grid.pixel(map.scene_x(static_cast<double>(i)));
        // A close equal to the open counts as rising.
        Glyph& glyph = _glyphs.emplace_back(Glyph{
            .wick = between_rows(column, column, row(bar.high), row(bar.low)),
            .body = between_rows(column - reach, column + reach, row(bar.open), row(bar.close)),
            .rising = bar.close >= bar.open});
        glyph.top = std::min(glyph.wick.top(), glyph.body.top());
        glyph.bottom = std::max(glyph.wick.bottom(), glyph.body.bottom());
    }
    _glyph_ratio = grid.ratio();
}

// A moving crosshair exposes a few thin strips, and only the candles under those are painted.
void CandleItem::_paint_candles(QPainter& painter) {
    const plot::DevicePixels device(painter);
    if (_glyph_ratio != device.ratio())
        _lay_out_glyphs(device);

    const QRect area = device.snap(mapping().area);
    const auto each_glyph_in = [this](const QRect& part, const auto& paint) {
        // Binary search for the first body that does not end left of the part; the loop then stops
        // at the first one that starts right of it. With columns at 90, 100 and 110 and a reach of
        // 3, a part from 100 to 104 meets only the middle candle. Testing bodies is enough, since
        // each wick lies within its body's columns.
        auto glyph = std::ranges::partition_point(
            _glyphs, [&](const Glyph& candidate) { return candidate.body.right() < part.left(); });
        for (; glyph != _glyphs.end() && glyph->body.left() <= part.right(); ++glyph) {
            if (glyph->top <= part.bottom() && glyph->bottom >= part.top())
                paint(*glyph);
        }
    };
    // Qt sets up each fill at a cost of a couple of thousand instructions, many times what
    // writing a candle's pixels costs; an opaque fill leaves the same pixels either way.
    const std::optional<plot::WindowPixels> window =
        _up_color.alpha() == 255 && _down_color.alpha() == 255 ? device.window_pixels()
                                                               : std::nullopt;
    // The ordinary route through the painter, which blends translucent colours; writing pixels
    // directly would replace what lies beneath.
    if (!window) {
        device.for_each_exposed(area, [&](const QRect& part) {
            each_glyph_in(part, [&](const Glyph& glyph) { _paint_glyph(painter, glyph); });
        });
        return;
    }
    // Falling first, rising second, to match the index taken from glyph.rising below.
    const std::array pixels{window->filled(_down_color), window->filled(_up_color)};
    for (const QRect& exposed : device.exposed()) {
        // Direct writes bypass the painter's clipping, so the part is cut here to the plot area
        // and the window, and fill cuts each rectangle to the part.
        const QRect part = exposed & area & window->bounds();
        if (part.isEmpty())
            continue;
        const auto fill = [&](const QRect& rect, QRgb pixel) {
            const QPoint top_left(std::max(rect.left(), part.left()),
                                  std::max(rect.top(), part.top()));
            const QPoint bottom_right(std::min(rect.right(), part.right()),
                                      std::min(rect.bottom(), part.bottom()));
            if (top_left.x() <= bottom_right.x() && top_left.y() <= bottom_right.y())
                window->fill({top_left, bottom_right}, pixel);
        };
        each_glyph_in(part, [&](const Glyph& glyph) {
            const QRgb pixel = pixels[glyph.rising ? 1 : 0];
            fill(glyph.wick, pixel);
            // True when the reach is 0 and the body lies between high and low: the wick has
            // already covered it. The hollow branch would add nothing either.
            if (glyph.wick.contains(glyph.body))
                return;
            if (_type == ChartType::Hollow && glyph.rising) {
                for (const QRect& side : outline_of(glyph.body))
                    fill(side, pixel);
            } else {
                fill(glyph.body, pixel);
            }
        });
    }
}

void CandleItem::_paint_glyph(QPainter& painter, const Glyph& glyph) const {
    const QColor& color = glyph.rising ? _up_color : _down_color;
    painter.fillRect(glyph.wick, color);
    if (glyph.wick.contains(glyph.body))
        return;
    if (_type == ChartType::Hollow && glyph.rising)
        for (const QRect& side : outline_of(glyph.body))
            painter.fillRect(side, color);
    else
        painter.fillRect(glyph.body, color);
}

// Separate segments: stroking one long jagged polyline is slower by an order of magnitude.
void CandleItem::_paint_closes(QPainter& painter) const {
    const CandleSpan bars = _source();
    const auto [first, end] = _window(bars.size());
    const QRegion exposed = plot().exposed_region();
    const auto close_point = [&](std::size_t i) {
        return mapping().to_scene({static_cast<double>(i), bars[i].close});
    };

    std::vector<QLineF> segments;
    // Written as i + 1 < end so that an end of 0 cannot wrap around. Fewer than two bars give no
    // segment.
    for (std::size_t i = first; i + 1 < end; ++i) {
        const QLineF segment(close_point(i), close_point(i + 1));
        // Normalized because a segment that rises on screen has a negative height. The margin also
        // gives a flat segment some height, without which it would intersect nothing.
        const QRectF reach =
            plot::grown(QRectF(segment.p1(), segment.p2()).normalized(), CLOSES_LINE_WIDTH);
        if (exposed.intersects((reach & mapping().area).toAlignedRect()))
            segments.push_back(segment);
    }
    clip_to_area(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_up_color, CLOSES_LINE_WIDTH));
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
}

} // namespace morvane
