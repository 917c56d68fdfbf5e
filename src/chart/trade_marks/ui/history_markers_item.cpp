/*
 * Lays closed trades out into marker plans and paints them. Plans hold plot coordinates and are
 * built when trades are set, the bars are renumbered or the appearance changes. Painting maps them
 * to the scene each time, so a changed mapping needs no new layout. The bounds shrink to nothing
 * when no plan has anything to draw.
 */
#include "chart/trade_marks/ui/history_markers_item.h"

#include "chart/canvas/ui/chart_canvas.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace morvane {
namespace {

constexpr double Z = 130.0;

} // namespace

HistoryMarkersItem::HistoryMarkersItem(ChartCanvas& canvas)
    : PlotItem(canvas.plot()), _canvas(canvas) {
    setZValue(Z);
    // A renumbered index changes the x of every trade, and the plans are laid out with the theme,
    // so both signals need a full rebuild.
    connect(&canvas, &ChartCanvas::index_rebuilt, this, &HistoryMarkersItem::rebuild);
    connect(&canvas, &ChartCanvas::appearance_changed, this, &HistoryMarkersItem::rebuild);
}

void HistoryMarkersItem::set_trades(QList<HistoryTradeOverlayPayload> trades) {
    _trades = std::move(trades);
    // rebuild() returns early for an empty list, so the old plans are dropped here and the
    // geometry is synced separately below. Otherwise clearing the trades would leave their markers
    // on the chart.
    _plans.clear();
    rebuild();
    if (_trades.isEmpty())
        sync_geometry();
}

void HistoryMarkersItem::rebuild() {
    if (_trades.isEmpty())
        return;
    const TimeIndex times = _canvas.time_index();
    const plot::Mapping mapping = _canvas.mapping();
    // The callbacks hold their own copies of the time index and mapping, so they do not depend on
    // the canvas while the plans are made.
    const MarkerFrame frame{
        [times](EpochSeconds time) { return times.plot_x_for_time(static_cast<double>(time)); },
        1.0,
        [mapping](QPointF point) -> std::optional<double> {
            if (mapping.area.isEmpty())
                return std::nullopt;
            return mapping.scene_y(point.y());
        },
        _canvas.theme()};
    _plans.clear();
    for (const HistoryTradeOverlayPayload& trade : _trades)
        _plans.push_back(plan_history_marker(trade, frame));
    sync_geometry();
}

void HistoryMarkersItem::sync_geometry() {
    // A trade may yield a plan without any parts; such plans do not count.
    const bool any = std::ranges::any_of(_plans, [](const MarkerPlan& plan) {
        return !plan.lines.empty() || !plan.texts.empty() || !plan.dots.empty();
    });
    set_bounds_within_area(any ? mapping().area : QRectF());
    update();
}

void HistoryMarkersItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const plot::Mapping& map = mapping();
    // The clip, font and pens set below must not leak into items painted after this one.
    painter->save();
    clip_to_area(*painter);
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = QApplication::font();
    font.setPointSizeF(9.0);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    for (const MarkerPlan& plan : _plans) {
        // Within a plan, lines come first, then dots, then texts, so a trade's text lies over its
        // own marks.
        for (const MarkerLine& line : plan.lines) {
            QPen pen(line.color, 1.0);
            pen.setCosmetic(true);
            if (line.dash.isEmpty())
                pen.setStyle(Qt::DashLine);
            else
                pen.setDashPattern(line.dash);
            painter->setPen(pen);
            painter->drawLine(map.to_scene(line.from), map.to_scene(line.to));
        }
        for (const MarkerDots& dots : plan.dots) {
            painter->setPen(QPen(dots.color, 1.0));
            painter->setBrush(dots.color);
            // The size is a diameter in scene units, so a size of 6 gives a radius of 3 however
            // far the chart is zoomed.
            for (const QPointF& point : dots.points)
                painter->drawEllipse(map.to_scene(point), dots.size / 2.0, dots.size / 2.0);
        }
        painter->setBrush(Qt::NoBrush);
        for (const MarkerText& text : plan.texts) {
            const QPointF at = map.to_scene(text.at);
            const double width = metrics.horizontalAdvance(text.text);
            const double height = metrics.height();
            // The box is always centred vertically on the point. A text 40 wide at x = 100 spans
            // 80 to 120 when centred, and 100 to 140 otherwise.
            const QRectF box =
                text.centred ? QRectF(at.x() - width / 2.0, at.y() - height / 2.0, width, height)
                             : QRectF(at.x(), at.y() - height / 2.0, width, height);
            painter->setPen(text.color);
            painter->drawText(box, Qt::AlignCenter, text.text);
        }
    }
    painter->restore();
}

} // namespace morvane
