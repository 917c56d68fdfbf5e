/*
 * Projects trading sessions, period separators and their time chips into scene pixels and paints
 * them. The projection is made on demand: sync_geometry() drops the kept payload, and the next
 * payload() call builds it again from the candles in sight. Config and candle changes both go
 * through sync_geometry(), so neither can leave an old payload behind. Painting goes from boxes to
 * separators to chips, which keeps the chips' texts on top. The line pens live outside the payload
 * and outlast it.
 */
#include "chart/overlays/ui/chart_sessions_overlay_item.h"

#include "base/theming/color.h"
#include "chart/plot/ui/device_pixels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

using Chip = ChartSessionsOverlayItem::Chip;

constexpr double SESSIONS_Z = -14.0;

constexpr double BOX_FONT_POINTS = 8.5;
constexpr QSizeF SMALLEST_LABELLED_BOX{42.0, 18.0};
constexpr QMarginsF BOX_LABEL_INSET{4.0, 3.0, 4.0, 3.0};

constexpr double CHIP_FONT_POINTS = 8.0;
constexpr QSizeF SMALLEST_CHIP{34.0, 14.0};
constexpr QSizeF CHIP_PADDING{10.0, 4.0};
constexpr double CHIP_LIFT = 2.0;
constexpr double CHIP_RADIUS = 4.0;
constexpr QColor DARK_CHIP(16, 19, 22, 222);
constexpr QColor LIGHT_CHIP(255, 255, 255, 236);
constexpr float LIGHT_TEXT = 0.55F;

struct SeparatorStroke {
    Period period;
    double width;
    double dash;
    double gap;
};
// QPen counts dashes in pen widths: the month's 1.2 and 3.2 at a width of 1.15 come to 1.38 and
// 3.68 pixels. The order matters as well, since separators and chips are collected in it and
// without_covered() favours what comes later.
constexpr std::array SEPARATOR_STROKES{SeparatorStroke{Period::Day, 1.0, 1.0, 5.0},
                                       SeparatorStroke{Period::Week, 1.0, 1.2, 4.0},
                                       SeparatorStroke{Period::Month, 1.15, 1.2, 3.2}};

QPen dashed_pen(const QColor& color, double width, double dash, double gap) {
    QPen pen(color, width);
    pen.setDashPattern({dash, gap});
    return pen;
}

// Chips on top of each other cannot be read. Later ones, and thus those of longer periods, win.
std::vector<Chip> without_covered(const std::vector<Chip>& chips) {
    std::vector<Chip> clear;
    for (auto chip = chips.begin(); chip != chips.end(); ++chip) {
        // A later chip counts even if it is dropped itself. With chips in one row at 0 to 34, 30
        // to 64 and 60 to 94, only the last stays, though the first does not touch it.
        const auto covers = [&](const Chip& later) { return later.rect.intersects(chip->rect); };
        if (std::none_of(chip + 1, chips.end(), covers))
            clear.push_back(*chip);
    }
    return clear;
}

} // namespace

ChartSessionsOverlayItem::ChartSessionsOverlayItem(ChartCanvas& canvas)
    : OverlayItem(canvas, SESSIONS_Z) {
    _box_font.setPointSizeF(BOX_FONT_POINTS);
    _chip_font.setPointSizeF(CHIP_FONT_POINTS);
    // The signal reaches the override below, as sync_geometry() is virtual, and so drops the
    // payload.
    connect(&canvas, &ChartCanvas::candles_changed, this, &PlotItem::sync_geometry);
}

void ChartSessionsOverlayItem::set_sessions_config(const SessionsConfig& config) {
    _config = config;
    _calendar = SessionCalendar(config);
    // These pens are made again as boxes are painted; clearing them keeps colours of earlier
    // configs from piling up.
    _middle_lines.clear();
    for (const auto& [period, width, dash, gap] : SEPARATOR_STROKES) {
        // The period's number is the index here and in paint(), so it must stay below the array's
        // size of 3.
        _separator_lines[std::to_underlying(period)].set_pen(
            dashed_pen(_calendar.separator_color(period), width, dash, gap));
    }
    sync_geometry();
}

void ChartSessionsOverlayItem::sync_geometry() {
    _payload.reset();
    set_bounds(_config.shows_anything() ? mapping().area : QRectF());
}

const ChartSessionsOverlayItem::Payload& ChartSessionsOverlayItem::payload() {
    if (!_payload) {
        const CandleSpan visible = canvas().visible_candles();
        _payload.emplace();
        // Boxes are made from a span widened to whole sessions, while the separators below get the
        // visible bars alone.
        _payload->boxes = _project_boxes(with_whole_sessions(canvas().candles(), visible));
        for (const SeparatorStroke& stroke : SEPARATOR_STROKES)
            _project_separators(visible, stroke.period, *_payload);
        // Must wait until the chips of all three periods are in, or a month's chip could not
        // displace a day's.
        _payload->chips = without_covered(_payload->chips);
    }
    return *_payload;
}

// A box runs from the centre of its first bar to the centre of the bar after its last.
std::vector<ChartSessionsOverlayItem::Box>
ChartSessionsOverlayItem::_project_boxes(CandleSpan bars) const {
    std::vector<Box> boxes;
    for (SessionBox& session : _calendar.boxes(bars)) {
        const EpochSeconds end = session.end_time + canvas().series().spacing();
        // The high gives the top left corner and the low the bottom right. A session whose high
        // equals its low has no height, so isValid() leaves it out.
        const QRectF rect(
            canvas().scene_pos_for(static_cast<double>(session.start_time), session.high),
            canvas().scene_pos_for(static_cast<double>(end), session.low));
        if (rect.isValid() && rect.intersects(mapping().area))
            boxes.push_back({rect, std::move(session)});
    }
    return boxes;
}

void ChartSessionsOverlayItem::_project_separators(CandleSpan bars, Period period,
                                                   Payload& payload) const {
    for (const std::size_t position : _calendar.period_starts(bars, period)) {
        // Positions count from the start of the span that was passed in, not from the chart's
        // first candle.
        const EpochSeconds time = bars[position].time;
        // Only x is used, so the price can be anything.
        const double x = canvas().scene_pos_for(static_cast<double>(time), 0.0).x();
        if (x < mapping().area.left() || x > mapping().area.right())
            continue;
        payload.separators.push_back({x, period});
        const QString text = _config.show_times ? _calendar.separator_label(time, period) : "";
        if (!text.isEmpty())
            payload.chips.push_back({_chip_rect(x, text), text});
    }
}

QRectF ChartSessionsOverlayItem::_chip_rect(double x, const QString& text) const {
    const QFontMetricsF metrics(_chip_font);
    const QSizeF text_size(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
    const QSizeF size = (text_size + CHIP_PADDING).expandedTo(SMALLEST_CHIP);
    const QRectF& area = mapping().area;
    const double centred = std::round(x - size.width() / 2.0);
    // Centred on the separator, then pushed inside the area. A text 21.3 wide becomes 22, plus 10
    // makes 32, widened to 34: at x 100 the chip starts at 83, but at 76 if the area ends at 110.
    // In an area narrower than the chip, the left edge wins.
    const double left = std::max(area.left(), std::min(centred, area.right() - size.width()));
    return {{left, area.bottom() - CHIP_LIFT - size.height()}, size};
}

void ChartSessionsOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF& area = mapping().area;
    const QRegion exposed = plot().exposed_region();
    clip_to_area(*painter);
    for (const Box& box : payload().boxes) {
        // Cut to the area first, so that a box whose exposed part lies beyond it is skipped; the
        // aligned rect rounds outwards and thus loses no pixel at the edges.
        if (exposed.intersects((box.rect & area).toAlignedRect()))
            _paint_box(*painter, box);
    }
    for (const Separator& separator : payload().separators) {
        _separator_lines[std::to_underlying(separator.period)].paint_vertical(
            *painter, separator.x, area.top(), area.bottom());
    }
    _paint_chips(*painter, payload().chips);
}

void ChartSessionsOverlayItem::_paint_box(QPainter& painter, const Box& box) {
    const QColor& color = box.session.color;
    // Only the fill and the ends of the middle line are cut to the area. The line's height and the
    // label's place come from the whole box, so they stay put against the candles when the box is
    // partly scrolled out.
    const QRectF seen = box.rect & mapping().area;
    {
        const plot::DevicePixels device(painter);
        device.fill(device.snap(seen), with_alpha(color, box.session.fill_alpha));
    }
    if (!_middle_lines.contains(color.rgb()))
        _middle_lines[color.rgb()].set_pen(dashed_pen(color, 1.0, 3.0, 4.0));
    _middle_lines[color.rgb()].paint_horizontal(painter, box.rect.center().y(), seen.left(),
                                                seen.right());

    // The smallest box that gets a label, 42 by 18, leaves 34 by 12 for the text once the insets
    // are taken off.
    if (_config.show_times && box.rect.width() >= SMALLEST_LABELLED_BOX.width() &&
        box.rect.height() >= SMALLEST_LABELLED_BOX.height()) {
        painter.setFont(_box_font);
        painter.setPen(canvas().appearance().price_text_color());
        const QRectF room = box.rect - BOX_LABEL_INSET;
        painter.drawText(
            room, Qt::AlignLeft | Qt::AlignTop,
            QFontMetricsF(_box_font).elidedText(box.session.label, Qt::ElideRight, room.width()));
    }
}

void ChartSessionsOverlayItem::_paint_chips(QPainter& painter,
                                            const std::vector<Chip>& chips) const {
    const QColor text_color = canvas().appearance().price_text_color();
    const QRegion exposed = plot().exposed_region();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(_chip_font);
    // Light text gets the dark ground and dark text the light one: white, with a lightness of 1.0,
    // is above 0.55 and takes DARK_CHIP.
    painter.setBrush(text_color.lightnessF() > LIGHT_TEXT ? DARK_CHIP : LIGHT_CHIP);
    for (const Chip& chip : chips) {
        if (!exposed.intersects(chip.rect.toAlignedRect()))
            continue;
        // The pen is switched twice for each chip, as the ground has no outline but the text is
        // drawn with the pen.
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(chip.rect, CHIP_RADIUS, CHIP_RADIUS);
        painter.setPen(text_color);
        painter.drawText(chip.rect, Qt::AlignCenter, chip.text);
    }
}

} // namespace morvane
