/*
 * Turns throttled pointer moves into a pair of crossing lines with a time and a price badge, and
 * draws a second pair for a point set from outside. A move is kept as it came and, inside the
 * plot, also as the snapped position. The lines are set in plot coordinates, but the badges are
 * laid out in scene pixels and so are placed again whenever the mapping changes. The local
 * crosshair ends in hide_local_crosshair() alone, whichever way it comes to an end.
 */
#include "chart/overlays/ui/crosshair.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/overlays/ui/crosshair_badge_item.h"
#include "chart/plot/ui/hair_line.h"

#include <QCursor>

namespace morvane {
namespace {

// Above the external one, so the chart's own lines win where both meet.
constexpr double LOCAL_Z = 205.0;
constexpr double EXTERNAL_Z = 204.0;

plot::HairLine* new_line(ChartCanvas& canvas, Qt::Orientation orientation, double z) {
    auto* line = new plot::HairLine(canvas.plot(), orientation);
    line->setZValue(z);
    return line;
}

} // namespace

Crosshair::Lines::Lines(ChartCanvas& canvas, double z)
    : vertical(new_line(canvas, Qt::Vertical, z)),
      horizontal(new_line(canvas, Qt::Horizontal, z)) {}

void Crosshair::Lines::show_at(QPointF plot_point) const {
    vertical->set_value(plot_point.x());
    horizontal->set_value(plot_point.y());
    vertical->set_shown(true);
    horizontal->set_shown(true);
}

void Crosshair::Lines::hide() const {
    vertical->set_shown(false);
    horizontal->set_shown(false);
}

Crosshair::Crosshair(ChartCanvas& canvas, Scheduler& scheduler)
    : _canvas(canvas),
      _throttle(scheduler, [this](QPointF scene_pos) { _on_pointer_moved(scene_pos); }),
      _local(canvas, LOCAL_Z),
      _external(canvas, EXTERNAL_Z),
      _time_badge(new CrosshairBadgeItem(canvas, "nativeCrosshairTimeBadge")),
      _price_badge(new CrosshairBadgeItem(canvas, "nativeCrosshairPriceBadge")) {
    plot::PlotWidget& plot = canvas.plot();
    plot.bottom_axis().add_cover(_time_badge);
    plot.right_axis().add_cover(_price_badge);
    connect(&plot.plot_scene(), &plot::PlotScene::pointer_moved, this,
            [this](QPointF scene_pos) { _throttle.push(scene_pos); });
    connect(&plot, &plot::PlotWidget::pointer_left, this, &Crosshair::_on_pointer_left);
    connect(&plot.view_box(), &plot::ViewBox::mapping_changed, this, &Crosshair::_place_badges);

    connect(&canvas, &ChartCanvas::price_format_changed, this, &Crosshair::_place_badges);
    connect(&canvas, &ChartCanvas::time_zone_changed, this, &Crosshair::_place_badges);
    connect(&canvas, &ChartCanvas::appearance_changed, this, &Crosshair::_restyle);
    connect(&canvas, &ChartCanvas::tool_mode_changed, this, &Crosshair::refresh_hover);
    // The external point is kept as a time, and its plot x may differ once the candles have
    // changed.
    connect(&canvas, &ChartCanvas::candles_changed, this, &Crosshair::_place_external);
    // Bars put in front move the plot x of those already there: with 50 more, a line at 120
    // belongs at 170. The point's time stays the same.
    connect(&canvas, &ChartCanvas::bars_prepended, this, [this](std::size_t count) {
        _local.vertical->set_value(_local.vertical->value() + static_cast<double>(count));
    });
    connect(&canvas, &ChartCanvas::tuning_changed, this, [this] {
        _throttle.set_rate(_canvas.tuning().pointer_rate);
        refresh_hover();
    });
    _restyle();
}

std::optional<QPointF> Crosshair::current_raw_scene_cursor_pos() const {
    const QWidget* viewport = _canvas.plot().viewport();
    // Before the first move, or after a leave, the cursor itself is asked. Its viewport position
    // is returned as a scene position, so the two must coincide.
    if (!_pointer_pos && viewport->underMouse())
        return viewport->mapFromGlobal(QCursor::pos());
    return _pointer_pos;
}

std::optional<QPointF> Crosshair::current_scene_cursor_pos() const {
    return _hover_pos ? _hover_pos : current_raw_scene_cursor_pos();
}

void Crosshair::refresh_hover() {
    if (const std::optional<QPointF> scene_pos = current_raw_scene_cursor_pos())
        _hover_at(*scene_pos);
    else
        hide_local_crosshair();
}

void Crosshair::hide_local_crosshair() {
    // Keeps moved() from reporting the same hiding again, as this is called on each move outside
    // the plot or in another tool.
    if (!_local_point)
        return;
    // Must come before _place_badges(), which goes by this point to tell whether there is anything
    // to show.
    _local_point.reset();
    _local.hide();
    _place_badges();
    Q_EMIT moved(0, 0.0, false);
}

void Crosshair::set_external_crosshair(EpochSeconds time, double price, bool visible) {
    _external_point = visible ? std::optional(Point{time, price}) : std::nullopt;
    _place_external();
}

void Crosshair::interrupt() {
    _on_pointer_left();
}

void Crosshair::_on_pointer_moved(QPointF scene_pos) {
    _pointer_pos = scene_pos;
    _hover_at(scene_pos);
    // Set by _hover_at() just now, and empty if the pointer is outside the plot.
    if (_hover_pos)
        Q_EMIT hovered(_canvas.mapping().to_plot(scene_pos));
}

void Crosshair::_on_pointer_left() {
    // A move still waiting in the throttle would otherwise bring the crosshair back after the
    // pointer has gone.
    _throttle.drop_pending();
    _pointer_pos.reset();
    _hover_pos.reset();
    hide_local_crosshair();
}

void Crosshair::_hover_at(QPointF scene_pos) {
    if (!_canvas.plot_scene_rect().contains(scene_pos)) {
        _hover_pos.reset();
        hide_local_crosshair();
        return;
    }
    const ToolMode tool = _canvas.tool_mode();
    const QPointF raw = _canvas.mapping().to_plot(scene_pos);
    const QPointF point = _snap && is_navigation_tool(tool) ? _snap(raw) : raw;
    // Kept for the other tools too, before they turn back below, so that
    // current_scene_cursor_pos() works without a visible crosshair.
    _hover_pos = _canvas.mapping().to_scene(point);
    if (tool != ToolMode::Cursor) {
        hide_local_crosshair();
        return;
    }
    const Point shown{_canvas.time_index().time_for_plot_x(point.x()), point.y()};
    _local_point = shown;
    // The lines go first, because _place_badges() reads x from the vertical one.
    _local.show_at(point);
    _place_badges();
    Q_EMIT moved(shown.time, shown.price, true);
}

// Without bars there is no time to tell.
void Crosshair::_place_badges() {
    // Stays at its default, for both badges, if there is no local point, no bar or no text for the
    // time.
    CrosshairBadgeLayout layout;
    if (_local_point && !_canvas.series().empty()) {
        _time_badge->set_text(_canvas.display_time().crosshair_text(_local_point->time));
        _price_badge->set_text(_canvas.price_format().text(_local_point->price));
        // Takes x from the line rather than from the time, so the badge stands exactly where the
        // line does.
        const QPointF point =
            _canvas.mapping().to_scene({_local.vertical->value(), _local_point->price});
        if (!_time_badge->text().isEmpty())
            layout =
                crosshair_badge_layout_plan(plot_rects(_canvas), point, _time_badge->natural_size(),
                                            _price_badge->natural_size());
    }
    _time_badge->place(layout.time);
    _price_badge->place(layout.price);
}

void Crosshair::_place_external() {
    if (!_external_point) {
        _external.hide();
        return;
    }
    const auto time = static_cast<double>(_external_point->time);
    _external.show_at({_canvas.time_index().plot_x_for_time(time), _external_point->price});
}

void Crosshair::_restyle() {
    const QPen pen(_canvas.appearance().palette().line, 1.0);
    // The copies share their line pointers with the members, so the pens reach the real lines.
    for (const Lines& lines : {_local, _external}) {
        lines.vertical->set_pen(pen);
        lines.horizontal->set_pen(pen);
    }
}

} // namespace morvane
