/*
 * Stands between a host and the parts of one chart: calls go down to the part concerned, and the
 * parts' signals come back up as the view's own, with the symbol and timeframe added to some of
 * them. Bars take several paths. A whole series replaces the old one, starts the history paging
 * over and frames the window; live bars are stored and then followed by the camera; older bars go
 * to the history pager. New series and live bars are ignored while candle updates are held.
 */
#include "chart/view/ui/native_chart_view.h"

#include "base/theming/color.h"
#include "chart/view/ui/chart_parts.h"
#include "chart/view/ui/render_trace.h"

#include <QContextMenuEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace morvane {

NativeChartView::NativeChartView(const Clock& clock, Scheduler& scheduler, QWidget* parent,
                                 ThemeMode theme)
    : QWidget(parent), _parts(std::make_unique<Parts>(*this, clock, scheduler, theme)) {
    setObjectName("nativeChartView");
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the view lands on the plot, where the dispatcher listens for keys. Without
    // the proxy a host that focuses the view would get no shortcuts.
    setFocusProxy(&canvas().plot());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(&canvas().plot());

    // The parts must exist by now, as the connections are made to their members.
    _forward_signals();
    _forward_trade_signals();
}

// Defined here because the unique pointer needs the full definition of Parts to delete it, and the
// view's header comes before that definition.
NativeChartView::~NativeChartView() = default;

ChartCanvas& NativeChartView::canvas() {
    return _parts->canvas;
}

const ChartCanvas& NativeChartView::canvas() const {
    return _parts->canvas;
}

ChartNavigator& NativeChartView::navigator() {
    return _parts->navigator;
}

drawings::DrawingsLayer& NativeChartView::drawings_layer() {
    return _parts->drawings_layer;
}

ChartReplayLayer& NativeChartView::replay_layer() {
    return _parts->replay;
}

void NativeChartView::set_context(const QString& symbol, const QString& timeframe) {
    canvas().set_context({symbol, timeframe});
}

void NativeChartView::set_panel_id(int panel_id) {
    canvas().set_panel_id(panel_id);
}

void NativeChartView::set_chart_id(int chart_id) {
    // Ids start at 1, so 0 or a negative number becomes 1.
    _chart_id = std::max(1, chart_id);
}

void NativeChartView::set_price_precision(int precision, double min_move) {
    canvas().set_price_format(PriceFormat::checked(precision, min_move));
}

void NativeChartView::set_time_zone(const QString& zone_id) {
    canvas().set_time_zone(zone_id);
}

void NativeChartView::set_theme(ThemeMode theme) {
    canvas().set_theme(theme);
}

bool NativeChartView::apply_chart_panel_settings(const PanelAppearance& settings) {
    // An unset value leaves the price scale as it is, which differs from a value of false.
    if (settings.show_price_scale)
        set_price_scale_visible(*settings.show_price_scale);
    canvas().set_panel_appearance(settings);
    // Compared with the last setting and not with what is on screen. If the setting was open and
    // the panel has since been hidden through set_tools_shown, applying open again returns false
    // and leaves it hidden.
    if (_tools_open_setting == settings.tools_open)
        return false;
    _tools_open_setting = settings.tools_open;
    _parts->drawing_controls.tools_panel.setVisible(settings.tools_open);
    return true;
}

bool NativeChartView::tools_shown() const {
    // isHidden asks about the panel's own state. isVisible would also be false while the chart
    // around it is not shown yet.
    return !_parts->drawing_controls.tools_panel.isHidden();
}

void NativeChartView::set_tools_shown(bool shown) {
    _parts->drawing_controls.tools_panel.setVisible(shown);
}

void NativeChartView::set_tools_panel_anchor(int left, int top, int width, int height) {
    _parts->drawing_controls.tools_panel.set_anchor({left, top, width, height});
}

void NativeChartView::set_tool_templates(std::shared_ptr<drawings::ToolThemeBridge> store) {
    _parts->drawing_controls.styler.set_store(std::move(store));
}

void NativeChartView::keep_drawing_panel_clear_of(QWidget& cover) {
    _parts->drawing_controls.focus_panel.keep_clear_of(cover);
}

void NativeChartView::set_price_scale_visible(bool visible) {
    canvas().plot().right_axis().setVisible(visible);
    // A drag cannot go on along a scale that is gone. Showing the scale again does not unlock
    // vertical panning; the next drag on it does.
    if (!visible)
        _parts->price_scale_drag.cancel();
}

void NativeChartView::set_perf_tuning(int crosshair_sync_rate) {
    // Starts from the current tuning, so the other values stay as they were.
    canvas().set_tuning(canvas().tuning().with_crosshair_sync_rate(crosshair_sync_rate));
}

void NativeChartView::apply_perf_config(const PerfConfig& config) {
    canvas().set_tuning(canvas().tuning().with(config));
}

CandleSpan NativeChartView::all_candles() const {
    return canvas().series().stored();
}

void NativeChartView::set_candles(const Bars& bars) {
    // Bars that come during a hold are dropped and not kept for later, so the host has to send
    // them again.
    if (canvas().holds().candle_updates)
        return;
    // The bars are parsed under the canvas's own rules before they replace the series, and the
    // timeframe goes with them.
    canvas().swap_series(
        {_parts->intake.parse(bars, canvas().sanitize_rules()), canvas().timeframe_seconds()});
    trace_new_series(canvas(), bars.size());
    const RenderTrace trace(canvas(), RenderTrace::View::Reset);
    // Must come before the framing. That may change the range and so ask for older bars, and the
    // mark that the previous series was exhausted would then still stand.
    _parts->history.start_over();
    _frame_new_series();
    // Hosts wait for `render_complete` even when nothing on the chart has changed.
    canvas().plot().viewport()->update();
}

void NativeChartView::update_candle(const CandlePayload& bar) {
    // A span of one over the caller's bar, so a single update and a batch share the same path.
    _store_live_bars({&bar, 1});
}

void NativeChartView::update_candles_batch(const Bars& bars) {
    // Stored one at a time, so a bar is added to a series that already holds the ones before it.
    // The camera is also asked to follow after every bar that changes something, not once for the
    // batch.
    for (const CandlePayload& bar : bars)
        update_candle(bar);
}

void NativeChartView::update_candles_live_tail(const Bars& bars) {
    // The first bars of a chart have only each other to be judged against.
    if (canvas().series().empty())
        update_candles_batch(bars);
    else
        _store_live_bars(bars);
}

void NativeChartView::prepend_candles(const Bars& bars, const QString& request_id, bool has_more) {
    _parts->history.prepend(bars, request_id, has_more);
}

void NativeChartView::lazy_load_error() {
    // Reopens the way for a request but sends none. The next one comes with a range change, a drag
    // along the time axis or the end of a pause.
    _parts->history.request_failed();
}

void NativeChartView::suspend_lazy_history_temporarily(Millis duration) {
    // Zero stands for the default pause and not for none. Other durations go to the pager, which
    // raises those that are too short.
    _parts->history.suspend(duration == 0ms ? DEFAULT_HISTORY_PAUSE : duration);
}

void NativeChartView::set_viewport_contract(int default_visible_bars, int right_margin_bars) {
    navigator().set_contract(ViewportContract::checked(default_visible_bars, right_margin_bars));
}

void NativeChartView::reset_view_to_chart_end(int visible_bars, int right_margin_bars) {
    if (canvas().candles().empty())
        return;
    // Paused before the window moves, as the range change would otherwise ask for older bars
    // straight away.
    suspend_lazy_history_temporarily();
    // Attaching also ends the stillness after a gesture, so the camera can follow the next bar
    // even if the user has just been dragging.
    _parts->camera.attach();
    navigator().reset_view_to_chart_end(visible_bars, right_margin_bars);
}

void NativeChartView::reset_view_to_last_zoom() {
    // Unlike the reset to the chart's end, this neither pauses the history nor needs candles to be
    // present.
    _parts->camera.attach();
    navigator().reset_view_to_last_zoom();
}

QString NativeChartView::get_view_state_json() const {
    return _parts->view_state.state_json();
}

void NativeChartView::set_view_state_persist_ms(Millis delay) {
    _parts->view_state.set_report_delay(delay);
}

void NativeChartView::set_pending_view_state(const QString& state_json) {
    _parts->view_state.set_pending(state_json);
    // The range is read here but not taken, so it is still pending when the next series arrives
    // and is framed by it. Restoring it now serves a chart that already has its bars.
    if (const auto range = _parts->view_state.pending_range())
        navigator().restore_window(*range);
}

void NativeChartView::set_sessions_config(const SessionsConfig& config) {
    _parts->sessions->set_sessions_config(config);
}

void NativeChartView::set_last_price_countdown_text(const QString& text) {
    _parts->last_price.set_countdown_text(text);
}

void NativeChartView::set_last_price_line_override(double price, const QString& text,
                                                   const QString& color) {
    // The text is trimmed and the colour parsed here, so the line gets values and not the host's
    // raw strings.
    _parts->last_price.set_override(LastPriceOverride{price, text.trimmed(), parse_color(color)});
}

void NativeChartView::clear_last_price_line_override() {
    // An empty override is what removes it; a price of zero would still be an override.
    _parts->last_price.set_override(std::nullopt);
}

void NativeChartView::set_ask_price_line_state(double price, const QString& color) {
    _parts->ask_price.set_state(price, color);
}

void NativeChartView::clear_ask_price_line() {
    _parts->ask_price.clear();
}

void NativeChartView::set_external_crosshair(EpochSeconds time, double price, bool visible) {
    _parts->crosshair.set_external_crosshair(time, price, visible);
}

void NativeChartView::set_drawings_state(const drawings::DrawingsPayload& payload,
                                         drawings::TradeLines trade_lines) {
    _parts->drawings_layer.document.install(payload, trade_lines);
}

const drawings::DrawingsPayload& NativeChartView::export_drawings_state() const {
    return _parts->drawings_layer.document.payload();
}

void NativeChartView::clear_all_drawings() {
    _parts->drawings_layer.document.clear_all_drawings();
}

void NativeChartView::set_price_alerts(const PriceAlerts& alerts) {
    _parts->alerts.set_price_alerts(alerts);
}

void NativeChartView::flash_price_alert(std::int64_t alert_id) {
    _parts->alerts.flash_price_alert(alert_id);
}

bool NativeChartView::has_active_chart_interaction() const {
    return canvas().interaction().has_active_chart_interaction();
}

bool NativeChartView::has_blocking_chart_interaction() const {
    return canvas().interaction().has_blocking_chart_interaction();
}

void NativeChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The plot inside has not been laid out to the new size yet, and the camera needs its width.
    // So it follows at the next turn of the event loop.
    _parts->camera.follow_later();
    _parts->replay.position_replay_controls();
}

void NativeChartView::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted so that Qt does not pass the event on to the parent, where a menu of the host could
    // open.
    event->accept();
}

void NativeChartView::_forward_signals() {
    using View = NativeChartView;
    // Tied to painting as such: a repaint for whatever reason is reported, not just one that
    // follows new candles.
    connect(&canvas().plot(), &plot::PlotWidget::painted, this, &View::render_complete);
    connect(&_parts->history, &HistoryPager::lazy_render_complete, this,
            &View::lazy_render_complete);
    connect(&_parts->history, &HistoryPager::history_before_requested, this,
            &View::history_before_requested);
    connect(&_parts->view_state, &ViewStateKeeper::view_state_changed, this,
            &View::view_state_changed);
    connect(&_parts->drawings_layer.document, &drawings::DrawingsDocument::edited, this, [this] {
        // Copies, since a receiver may give the chart another context or document.
        const PairKey pair = canvas().context();
        const drawings::DrawingsPayload payload = export_drawings_state();
        Q_EMIT drawings_changed(pair.symbol, pair.timeframe, payload);
    });
    connect(&_parts->quick_input, &TimeframeQuickInput::timeframe_minutes_requested, this,
            &View::timeframe_minutes_requested);
    connect(&_parts->price_alert_gesture, &PriceAlertGesture::price_alert_add_requested, this,
            &View::price_alert_add_requested);
    connect(&_parts->alerts, &AlertsLayer::price_alert_update_requested, this,
            &View::price_alert_update_requested);
    connect(&_parts->alerts, &AlertsLayer::price_alert_edit_requested, this,
            &View::price_alert_edit_requested);
    connect(&_parts->alerts, &AlertsLayer::price_alert_delete_requested, this,
            &View::price_alert_delete_requested);
    // The replay layer sends a name and a time, and the pair is added from the context at the
    // moment of the event.
    connect(&_parts->replay, &ChartReplayLayer::replay_event, this,
            [this](const QString& name, EpochSeconds time) {
                const PairKey pair = canvas().context();
                Q_EMIT replay_event(pair.symbol, pair.timeframe, name, time);
            });
    connect(&_parts->crosshair, &Crosshair::moved, this,
            [this](EpochSeconds time, double price, bool visible) {
                const PairKey& pair = canvas().context();
                Q_EMIT crosshair_moved(pair.symbol, pair.timeframe, time, price, visible);
            });
}

void NativeChartView::_store_live_bars(std::span<const CandlePayload> bars) {
    // Counted before the update, so the difference gives the bars that were added. If a batch of
    // three changes the last of 500 bars and adds two, the camera hears of 502 minus 500, which is
    // 2; a mere change of the forming bar gives 0.
    const std::size_t count_before = all_candles().size();
    // The hold is tested first, so held bars are not stored at all. An update that changes nothing
    // does not move the camera either.
    if (!canvas().holds().candle_updates && canvas().update_candles(bars) != SeriesChange::None)
        _parts->camera.follow(all_candles().size() - count_before);
}

void NativeChartView::_frame_new_series() {
    // Taken and not just read, so a saved window frames one series and the next falls back to the
    // last zoom.
    const auto saved = _parts->view_state.take_pending_range();
    if (!saved) {
        reset_view_to_last_zoom();
        return;
    }
    // Clears the stillness left by earlier gestures. Whether the camera stays attached is decided
    // below by the restored window: one far from the last bar detaches it.
    _parts->camera.attach();
    navigator().restore_window(*saved);
    // The window may be the one already shown, which is no range change.
    _parts->camera.update_attachment();
    // Needed for the same reason, since without a range change nothing else would place the layers
    // by the new bars.
    canvas().refresh_layers();
}

} // namespace morvane
