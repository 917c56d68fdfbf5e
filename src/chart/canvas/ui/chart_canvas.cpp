/*
 * Holds the state that a chart's layers share, such as the series, view, price format, time zone,
 * appearance and tool, and tells them of changes by signal. Setters store the new value first,
 * then update the axes or candles that depend on it, and signal after that, so listeners read the
 * new state. Every change of bars ends in _announce_candles, which repaints, refreshes the time
 * labels and emits in a fixed order. The axes pull their labels through callbacks and therefore
 * need only a refresh when a format or the bars change.
 */
#include "chart/canvas/ui/chart_canvas.h"

#include "chart/canvas/ui/candle_item.h"
#include "chart/series/right_axis_policy.h"

#include <QFontMetricsF>
#include <algorithm>
#include <utility>

namespace morvane {
namespace {

constexpr int TIME_AXIS_HEIGHT_PX = 40;
constexpr double PRICE_SCALE_AREA_WIDTH_PX = 56;
// Wider than the price scale's area, so the alert trigger reaches further into the plot.
constexpr double PRICE_ALERT_AREA_WIDTH_PX = 112;

plot::ViewportMode viewport_mode() {
    return opengl_viewport_requested() ? plot::ViewportMode::OpenGl : plot::ViewportMode::Raster;
}

} // namespace

// Both candle items read the same series through a callback. Their constructor only stores it; the
// bars are fetched when an item lays out or paints.
ChartCanvas::ChartCanvas(const Clock& clock, Scheduler& scheduler, QWidget* parent, ThemeMode theme)
    : _plot(viewport_mode(), parent),
      _candle_item(new CandleItem(_plot, [this] { return candles(); })),
      _cursor_candle_item(new CandleItem(_plot, [this] { return candles(); })),
      _interaction(clock, scheduler) {
    // Hidden from the start, so the cursor candle does not paint the same bars over the main item.
    _cursor_candle_item->hide();
    _plot.setFocusPolicy(Qt::StrongFocus);
    _plot.bottom_axis().set_thickness(TIME_AXIS_HEIGHT_PX);
    _label_axes();
    _appearance.theme = theme;
    _apply_appearance();
    update_right_axis_width();

    connect(&_plot.view_box(), &plot::ViewBox::mapping_changed, this, [this] {
        // A pan or zoom changes the mapping's ranges but not its area, so the layers are refreshed
        // here only when the area itself has moved or been resized.
        if (std::exchange(_laid_out_area, mapping().area) != mapping().area)
            refresh_layers();
    });
}

void ChartCanvas::set_context(const PairKey& context) {
    const bool changed = context != _context;
    _context = context;
    if (changed)
        _index_matches_context = false;
    // Must follow the assignment of _context, from which timeframe_seconds reads.
    _series.set_spacing(timeframe_seconds());
    Q_EMIT context_set(changed);
}

int ChartCanvas::timeframe_seconds() const {
    return morvane::timeframe_seconds(_context.timeframe);
}

void ChartCanvas::set_price_format(const PriceFormat& format) {
    if (format == _price_format)
        return;
    // Stored before the labels and the axis width are refreshed, as both format their prices with
    // it.
    _price_format = format;
    _plot.right_axis().set_tick_unit(format.text_step());
    _plot.right_axis().refresh_labels();
    update_right_axis_width();
    Q_EMIT price_format_changed();
    refresh_layers();
}

void ChartCanvas::set_time_zone(const QString& zone_id) {
    _display_time = DisplayTime(zone_id);
    _plot.bottom_axis().refresh_labels();
    Q_EMIT time_zone_changed();
    refresh_layers();
}

void ChartCanvas::set_theme(ThemeMode theme) {
    _appearance.theme = theme;
    _apply_appearance();
}

void ChartCanvas::set_panel_appearance(const PanelAppearance& panel) {
    _appearance.panel = panel;
    _apply_appearance();
}

void ChartCanvas::set_tuning(const RenderTuning& tuning) {
    _tuning = tuning;
    Q_EMIT tuning_changed();
}

CandleSpan ChartCanvas::visible_candles() const {
    return visible_candles_for_range(candles(), mapping().x);
}

CandleSeries ChartCanvas::swap_series(CandleSeries series) {
    // After the swap the parameter holds the former series, which goes back to the caller.
    std::swap(_series, series);
    _index_matches_context = true;
    _announce_candles(CandleSource::Snapshot, true);
    return series;
}

SeriesChange ChartCanvas::update_candles(std::span<const CandlePayload> bars) {
    // Read before the update, after which the series is no longer empty.
    const bool first_bars = _series.empty();
    const SeriesChange change = _series.update(bars, sanitize_rules());
    if (change == SeriesChange::None)
        return change;
    // Live bars vouch for the index only when they are the first ones. Added to bars from before a
    // context change, they leave the flag down.
    _index_matches_context = _index_matches_context || first_bars;
    _announce_candles(CandleSource::Live, first_bars || change == SeriesChange::Reindexed);
    return change;
}

std::size_t ChartCanvas::merge_older_candles(CandleSpan page) {
    _index_matches_context = _index_matches_context || _series.empty();
    const std::size_t added = _series.merge(page);
    // Sent before the general announcement, so listeners know how many bars came in front before
    // they hear of the new index. A page that adds nothing sends 0.
    Q_EMIT bars_prepended(added);
    _announce_candles(CandleSource::Snapshot, true);
    return added;
}

void ChartCanvas::cut_series(std::size_t count, const std::optional<Candle>& forming,
                             bool repaint_candles) {
    _series.cut(count, forming);
    // A cut does not count as reindexing. With repaint_candles false the candle item keeps its
    // picture, but the labels and candles_changed still follow.
    _announce_candles(CandleSource::Snapshot, false, repaint_candles);
}

void ChartCanvas::uncut_series() {
    _series.uncut();
    _announce_candles(CandleSource::Snapshot, false);
}

ViewRange ChartCanvas::view_range() const {
    return {mapping().x, mapping().y};
}

void ChartCanvas::set_view_range(const ViewRange& range, RangeChange change) {
    const ViewRange before = view_range();
    _plot.view_box().set_range(range.x, range.y);
    // Compares the view box's state before and after, not the request, so a call that alters
    // nothing stays silent.
    if (change == RangeChange::Announced && view_range() != before)
        Q_EMIT range_changed();
}

QPointF ChartCanvas::scene_pos_for(double time, double price) const {
    return mapping().to_scene({time_index().plot_x_for_time(time), price});
}

std::optional<double> ChartCanvas::scene_y_for_price(double price) const {
    // Without a plot area there is no meaningful position, and callers get no value in place of a
    // misleading number.
    if (plot_data_scene_rect().isEmpty())
        return std::nullopt;
    return mapping().scene_y(price);
}

std::optional<double> ChartCanvas::price_for_scene_y(double y) const {
    if (plot_data_scene_rect().isEmpty())
        return std::nullopt;
    // Quantized to the price format, so mapping the result back may give a slightly different y.
    return _price_format.quantize(mapping().plot_y(y));
}

QRectF ChartCanvas::plot_scene_rect() const {
    return _plot.viewport()->rect();
}

bool ChartCanvas::is_in_price_scale_area(QPointF scene_pos) const {
    return _is_near_right_axis(scene_pos, PRICE_SCALE_AREA_WIDTH_PX);
}

bool ChartCanvas::is_in_price_alert_trigger_area(QPointF scene_pos) const {
    return _is_near_right_axis(scene_pos, PRICE_ALERT_AREA_WIDTH_PX);
}

void ChartCanvas::set_price_badge_needs(double min_width) {
    if (min_width == _price_badge_width)
        return;
    // Stored first, because the width plan reads it from the member.
    _price_badge_width = min_width;
    update_right_axis_width();
}

void ChartCanvas::update_right_axis_width() {
    plot::AxisItem& axis = _plot.right_axis();
    // A pan along the time axis asks again at every frame, mostly with the same prices.
    AxisWidthInputs inputs{mapping().y,
                           candles().empty() ? std::nullopt : std::optional(candles().back().close),
                           _price_format, axis.font(), _price_badge_width};
    // Stores the new inputs and compares the former ones in one step. Anything else that comes to
    // affect the width has to join AxisWidthInputs, or its change would be missed here.
    if (std::exchange(_axis_width_inputs, inputs) == inputs)
        return;
    // The labels at both ends of the price range and the last close stand in for all labels; the
    // widest sets the text width.
    QStringList samples{_price_format.text(mapping().y.low), _price_format.text(mapping().y.high)};
    if (inputs.close)
        samples.append(_price_format.text(*inputs.close));

    double text_width = 0.0;
    for (const QString& sample : samples)
        text_width = std::max(text_width, _label_widths.of(axis.font(), sample));

    const RightAxisLayout layout = right_axis_width_plan(text_width, _price_badge_width);
    axis.set_label_gap(layout.label_offset);
    axis.set_thickness(layout.width);
}

void ChartCanvas::set_controls_area(std::optional<QRectF> scene_rect) {
    if (scene_rect == _controls_area)
        return;
    _controls_area = scene_rect;
    Q_EMIT controls_area_changed();
    refresh_layers();
}

void ChartCanvas::set_tool_mode(ToolMode tool) {
    _tool_mode = tool;
    // Emitted even when the same tool is chosen again.
    Q_EMIT tool_mode_changed(tool);
}

void ChartCanvas::focus_chart_surface() {
    _plot.setFocus(Qt::MouseFocusReason);
}

void ChartCanvas::set_cursor(std::optional<Qt::CursorShape> shape) {
    if (shape)
        _plot.viewport()->setCursor(*shape);
    else
        _plot.viewport()->unsetCursor();
}

void ChartCanvas::_label_axes() {
    _plot.bottom_axis().set_tick_unit(1.0);
    // The callback reads the bars, zone and range when it runs, so it needs no new registration
    // when they change.
    _plot.bottom_axis().set_label_source([this](const std::vector<double>& ticks) {
        // Without bars a tick would read as some seconds into 1970.
        if (_series.empty())
            return QStringList(std::ssize(ticks), QString());
        return _display_time.axis_labels(ticks, time_index(), mapping().x);
    });
    _plot.right_axis().set_tick_unit(_price_format.text_step());
    _plot.right_axis().set_label_source([this](const std::vector<double>& ticks) {
        QStringList labels;
        for (const double price : ticks)
            labels.append(_price_format.text(price));
        return labels;
    });
}

void ChartCanvas::_apply_appearance() {
    _plot.set_background(_appearance.background_color());
    _plot.bottom_axis().set_color(_appearance.price_text_color());
    _plot.right_axis().set_color(_appearance.price_text_color());
    _candle_item->set_appearance(_appearance);
    _cursor_candle_item->set_appearance(_appearance);
    Q_EMIT appearance_changed();
    refresh_layers();
}

void ChartCanvas::_announce_candles(CandleSource source, bool reindexed, bool repaint_candles) {
    // A live update repaints just the candles that look different; a snapshot may have changed any
    // of them and takes the full refresh.
    if (repaint_candles && source == CandleSource::Live)
        _candle_item->refresh_changed();
    else if (repaint_candles)
        _candle_item->refresh();
    _plot.bottom_axis().refresh_labels();
    // The rebuilt index is announced before the bars, so that layers can renew stored positions
    // before they react to candles_changed.
    if (reindexed)
        Q_EMIT index_rebuilt();
    Q_EMIT candles_changed(source);
}

bool ChartCanvas::_is_near_right_axis(QPointF scene_pos, double min_width) const {
    const QRectF axis = right_axis_scene_rect();
    if (axis.isEmpty())
        return false;
    // Widens the axis to the left, into the plot, up to min_width. An axis 40 px wide with a
    // minimum of 56 gains 16; one of 70 stays as it is.
    return axis.adjusted(-std::max(0.0, min_width - axis.width()), 0, 0, 0).contains(scene_pos);
}

} // namespace morvane
