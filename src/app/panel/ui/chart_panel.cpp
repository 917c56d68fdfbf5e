/*
 * Joins a chart view, its header and its floating controls into one pane. Theme, ids, precision
 * and selection are kept by the panel and passed on if there is a view; `ensure_chart_body` makes
 * the view later, and `_brief_view` then tells it what it missed. Every change of pair ends in
 * `_select`, which resets what belonged to the old one. Every layout runs through `_arrange`,
 * which places the controls before the view, because the view's tools panel is anchored to them.
 */
#include "app/panel/ui/chart_panel.h"

#include "app/panel/candle_countdown.h"
#include "app/panel/live_feed_status.h"
#include "app/panel/panel_sessions.h"
#include "app/panel/ui/loadable_chart_view.h"
#include "app/panel/ui/pair_selectors.h"
#include "app/panel/ui/panel_controls.h"
#include "base/core/json.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/series/viewport_policy.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/symbol_precision.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <algorithm>

namespace morvane {
namespace {

// The header and the open trade panel still fit beside the price scale.
constexpr QSize SMALLEST_SIZE{236, 150};

// Lays the sections over each other key by key: `{"a": 1, "b": 2}` from the theme and `{"b": 3}`
// from the overrides give a 1 and b 3. Only top-level keys are joined, so a nested object replaces
// the earlier one whole.
Json merged_settings(const Json& settings, ThemeMode theme, const Json& overrides) {
    Json merged = Json::object();
    for (const Json* section : {&field(settings, theme_mode_name(theme).toStdString()),
                                &field(settings, "shared"), &overrides}) {
        // `update` accepts only objects, so any other value, such as overrides that were never
        // set, is passed over.
        if (section->is_object())
            merged.update(*section);
    }
    return merged;
}

} // namespace

// Members are built in the order they are declared and destroyed in reverse. `live_status` is
// built from `countdown`, so it has to stay below it.
struct ChartPanel::Parts {
    Parts(ChartPanel& panel, ThemeMode mode, const Clock& time, Scheduler& waits,
          SessionTimesSource& times)
        : clock(time),
          scheduler(waits),
          sessions(times),
          countdown(time, waits),
          live_status(countdown),
          controls(panel, mode, waits) {}

    const Clock& clock;
    Scheduler& scheduler;
    PanelSessions sessions;
    CandleCountdown countdown;
    LiveFeedStatus live_status;
    PanelControls controls;

    // What a view that is made later must be told.
    std::optional<ThemeMode> theme;
    // Also where `reset_view_to_default` takes its numbers from.
    ViewportContract reset_view;
    // Empty until the first `set_precision`; a new view then keeps its own precision.
    std::optional<PricePrecision> precision;
    Json overrides;

    // While the panel is narrow: whether the drawing tools were shown before it became so.
    std::optional<bool> tools_shown_when_wide;

    // Last, so that nothing it emits while it is destroyed reaches a part that is gone.
    std::optional<NativeChartView> view;
    // Made over `view`, so it stands after it and is destroyed first.
    std::optional<LoadableChartView> loadable_view;
};

ChartPanel::ChartPanel(const QStringList& symbols, ThemeMode theme, const Clock& clock,
                       Scheduler& scheduler, SessionTimesSource& session_times, QWidget* parent)
    : QWidget(parent),
      _parts(std::make_unique<Parts>(*this, theme, clock, scheduler, session_times)) {
    setObjectName("chartPanelRoot");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Before anything measures the controls, which would style them under the sheets without it.
    apply_theme(theme);
    // Wired before the first selection, so that whatever `set_symbols` changes below already
    // reaches its receivers.
    _wire_header();
    _wire_trade_panel();
    _wire_status();
    _wire_bottom_bar();
    // No pair is selected at this point; `set_symbols` then selects the one that the selectors
    // show.
    _parts->live_status.reset(_selection, false);
    set_symbols(symbols);
}

// Stands here because `Parts` must be complete where it is deleted. The parts go before the
// QWidget base deletes its children, so a part held by value leaves the parent's list in its own
// destructor and is not deleted twice.
ChartPanel::~ChartPanel() = default;

NativeChartView* ChartPanel::view() const {
    return _parts->view ? &*_parts->view : nullptr;
}

PanelHeader& ChartPanel::header() {
    return _parts->controls.header;
}

TradePanel& ChartPanel::trade_panel() {
    return _parts->controls.trade_panel;
}

LoadingOverlay& ChartPanel::loading_overlay() {
    return _parts->controls.loading;
}

StatusToast& ChartPanel::toast() {
    return _parts->controls.toast;
}

GatewayMonitor& ChartPanel::gateway_monitor() {
    return _parts->controls.gateway_monitor;
}

CandleCountdown& ChartPanel::countdown() {
    return _parts->countdown;
}

PanelSessions& ChartPanel::sessions() {
    return _parts->sessions;
}

const LiveFeedStatus& ChartPanel::live_status() const {
    return _parts->live_status;
}

void ChartPanel::set_panel_id(int panel_id) {
    _panel_id = panel_id;
    if (view())
        view()->set_panel_id(panel_id);
}

void ChartPanel::set_chart_id(int chart_id) {
    // Zero and negative ids become 1, and the view is given the corrected number.
    _chart_id = std::max(1, chart_id);
    if (view())
        view()->set_chart_id(_chart_id);
}

void ChartPanel::set_symbols(const QStringList& symbols) {
    header().selectors().set_symbols(symbols);
    // A valid selection is kept even if the new list lacks its symbol. Only a panel without one
    // takes the pair that the selectors show.
    if (!_selection.is_valid())
        _select(header().selectors().shown_pair());
}

void ChartPanel::set_symbol_tooltips(const QHash<QString, QString>& tooltips) {
    header().selectors().set_symbol_tooltips(tooltips);
}

void ChartPanel::set_selection(const QString& symbol, const QString& timeframe) {
    _select(_completed(symbol, timeframe));
}

void ChartPanel::pick(const QString& symbol, const QString& timeframe) {
    const PairKey pair = _completed(symbol, timeframe);
    // The pair that is already selected does not trouble the guard and emits nothing.
    if (pair == _selection)
        return;
    // The workspace may be replaced while the guard's question is open.
    const QPointer<ChartPanel> alive(this);
    // A copy, because `set_change_guard` may replace the member, or the panel may be destroyed,
    // while the guard is still running.
    const ChangeGuard guard = _change_guard;
    const bool allowed = !guard || guard();
    if (!alive)
        return;
    // After a refusal this selects the current pair again. The selectors may still show what the
    // user picked, and `_select` puts them back before it stops at the unchanged pair.
    _select(allowed ? pair : _selection);
    // Emitted last, so a receiver that asks the panel for its symbol gets the new one.
    if (allowed)
        Q_EMIT selection_changed(pair.symbol, pair.timeframe);
}

bool ChartPanel::sync_tools_enabled() const {
    return _parts->controls.header.action(PanelCommand::SyncTools).isChecked();
}

void ChartPanel::set_sync_tools_enabled(bool enabled) {
    // `setChecked` does not raise `triggered`, the signal that `_wire_header` listens to, so this
    // stays silent.
    header().action(PanelCommand::SyncTools).setChecked(enabled);
}

void ChartPanel::apply_theme(ThemeMode theme) {
    // `Parts::theme` is empty at first, so the constructor's call gets through and leaves the
    // theme that `ensure_chart_body` reads without a check.
    if (_parts->theme == theme)
        return;
    _parts->theme = theme;
    _parts->controls.apply_theme(theme);
    if (view())
        view()->set_theme(theme);
}

void ChartPanel::apply_chart_panel_settings(const Json& settings, ThemeMode theme) {
    const auto appearance =
        PanelAppearance::from_json(merged_settings(settings, theme, _parts->overrides));
    // Also true without a view, when no state of the drawing tools has been remembered that could
    // be lost.
    const bool tools_said = !view() || view()->apply_chart_panel_settings(appearance);
    // A panel's own choice reaches its view, but the switch shows what all charts share.
    if (const Json& shared = field(settings, "shared"); shared.contains("showPriceTimeBar"))
        _parts->controls.bottom_bar.show_price_scale(is_truthy(field(shared, "showPriceTimeBar")));
    // The settings may have just said whether the drawing tools are shown.
    if (tools_said)
        _parts->tools_shown_when_wide.reset();
    // If the memory was cleared in a narrow panel, this remembers the tools' new state as the one
    // to bring back, and hides them again.
    _arrange();
}

void ChartPanel::set_panel_overrides(const Json& overrides) {
    _parts->overrides = overrides;
}

void ChartPanel::set_reset_view_defaults(int visible_bars, int right_margin_bars) {
    _parts->reset_view = ViewportContract::checked(visible_bars, right_margin_bars);
    if (view())
        view()->set_viewport_contract(visible_bars, right_margin_bars);
}

void ChartPanel::set_global_live_line_state(LiveLineState state) {
    _parts->live_status.set_line_state(_selection, state);
}

void ChartPanel::set_live_feed_error(const QString& message) {
    _parts->live_status.set_error(_selection, message);
}

QPoint ChartPanel::replay_default_position() const {
    const PanelControls& controls = _parts->controls;
    // Works from the trade panel's size hint, not its geometry, so the answer does not depend on
    // the trade panel having been placed.
    return replay_controls_position(
        controls.frame(), trade_panel_rect(controls.frame(), controls.trade_panel.sizeHint()));
}

QSize ChartPanel::minimumSizeHint() const {
    return SMALLEST_SIZE;
}

LoadableView* ChartPanel::loadable_view() {
    return _parts->loadable_view ? &*_parts->loadable_view : nullptr;
}

bool ChartPanel::ensure_chart_body() {
    if (view())
        return true;
    // The panel has a theme from its construction on.
    NativeChartView& body =
        _parts->view.emplace(_parts->clock, _parts->scheduler, this, *_parts->theme);
    // The steps from here on keep an order: wired first, so that signals raised while the view is
    // briefed and placed find their receivers, and shown last, once it has its state and geometry.
    _parts->loadable_view.emplace(body);
    _wire_view(body);
    _brief_view(body);
    _place_view(body);
    // A new child widget is stacked above its older siblings and would cover the header and the
    // floating controls.
    body.lower();
    body.show();
    // Until now the keyboard could only go to the header, where an arrow key changes the symbol.
    const QWidget* focused = window()->focusWidget();
    // The view takes the keyboard if nothing in the window has it, or if it lies within this panel
    // or with a widget around it. Focus in another pane stays there.
    if (!focused || isAncestorOf(focused) || focused->isAncestorOf(this))
        body.setFocus();
    return true;
}

bool ChartPanel::set_bars(const Bars& bars) {
    // Comes before the check for a view, so the price is remembered even by a panel that has none
    // yet.
    _remember_last_price(bars);
    if (!view())
        return false;
    // Empty bars do not count as arrived, though the view is still given them.
    if (!bars.empty())
        loading_overlay().on_bars_arrived();
    // Lives to the end of the method, so it spans both the new context and the new bars.
    const PanelControls::Hold placing(_parts->controls);
    // The context goes first, so the view is on the right pair when the bars come.
    view()->set_context(symbol(), timeframe());
    view()->set_candles(bars);
    return true;
}

void ChartPanel::apply_live_tail_updates(const Bars& bars) {
    _remember_last_price(bars);
    if (view())
        view()->update_candles_live_tail(bars);
}

void ChartPanel::set_precision(int digits, double min_move) {
    _parts->precision = PricePrecision{digits, min_move};
    if (view())
        view()->set_price_precision(digits, min_move);
}

void ChartPanel::reset_view_to_default() {
    const PanelControls::Hold placing(_parts->controls);
    if (view())
        view()->reset_view_to_chart_end(_parts->reset_view.default_visible_bars,
                                        _parts->reset_view.right_margin_bars);
}

void ChartPanel::set_loading(bool loading) {
    loading_overlay().set_loading(loading);
}

void ChartPanel::set_loading_message(const QString& message) {
    loading_overlay().set_message(message);
}

void ChartPanel::arm_loading_until_render(const QString& message, const QString& request_id) {
    loading_overlay().arm_until_render(message, request_id);
}

bool ChartPanel::release_loading_until_render(const QString& request_id, RenderRelease how) {
    return loading_overlay().release(request_id, how);
}

void ChartPanel::set_error_overlay(const QString& message) {
    loading_overlay().show_error(message);
}

void ChartPanel::set_reload_in_progress(bool busy, const QString&, const QString&) {
    // The flag belongs to the panel as a whole, whichever pair is being reloaded.
    _reload_in_progress = busy;
    header().set_reload_in_progress(busy);
}

void ChartPanel::reset_live_feed_status(const QString& symbol, const QString& timeframe,
                                        AcceptLive accept_live, const QString& message) {
    _parts->live_status.reset(_completed(symbol, timeframe), accept_live == AcceptLive::Yes,
                              message);
}

bool ChartPanel::accepts_live_feed_packets() const {
    return _parts->live_status.accepts_live_bars();
}

void ChartPanel::set_live_feed_status(const QString& symbol, const QString& timeframe,
                                      const CandlePayload& bar) {
    _parts->live_status.show_bar(_completed(symbol, timeframe), bar);
}

void ChartPanel::seed_live_countdown(const QString& symbol, const QString& timeframe,
                                     const CandlePayload& bar) {
    // `_select` resets the status without accepting live bars, so a seed that comes right after a
    // change of pair does not start the countdown.
    if (accepts_live_feed_packets())
        countdown().seed(_completed(symbol, timeframe).timeframe, bar);
}

void ChartPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _arrange();
}

void ChartPanel::_wire_header() {
    connect(&header().selectors(), &PairSelectors::picked, this,
            [this](const PairKey& pair) { pick(pair.symbol, pair.timeframe); });

    // The receiver may be a slot or a signal of the panel; a signal is emitted in turn.
    // ToggleTools and ClearAll need a view and are connected in `_wire_view`.
    const auto on = [this](PanelCommand command, auto receiver) {
        connect(&header().action(command), &QAction::triggered, this, receiver);
    };
    on(PanelCommand::ResetView, &ChartPanel::reset_view_to_default);
    on(PanelCommand::ReloadData, &ChartPanel::load_data_requested);
    on(PanelCommand::SyncTools, &ChartPanel::sync_tools_toggled);
    on(PanelCommand::Alerts, &ChartPanel::alerts_requested);
    on(PanelCommand::Properties, &ChartPanel::properties_requested);
}

void ChartPanel::_wire_trade_panel() {
    TradePanel* trade = &trade_panel();
    connect(trade, &TradePanel::size_hint_changed, this, &ChartPanel::_arrange);
    connect(trade, &TradePanel::trade_ui_changed, this, &ChartPanel::trade_ui_changed);
    connect(trade, &TradePanel::order_clicked, this, [this, trade](Side side, double volume) {
        // The action is put together at the moment of the click: the trade type is the one the
        // trade panel has now, and the price is the newest one remembered. Without a valid pair
        // the click does nothing.
        if (_selection.is_valid())
            Q_EMIT trade_action_requested(
                {symbol(), side, volume, trade->trade_ui_state().trade_type, _last_price});
    });
}

void ChartPanel::_wire_status() {
    connect(&loading_overlay(), &LoadingOverlay::reload_requested, this,
            &ChartPanel::load_data_requested);
    connect(&_parts->live_status, &LiveFeedStatus::changed, this, &ChartPanel::_show_live_status);
    connect(&countdown(), &CandleCountdown::changed, this, [this] {
        BadgeContent content{.kind = BadgeKind::Live};
        // Each piece between separators becomes one part of the badge. Empty pieces are dropped,
        // so an empty label gives a badge without parts.
        for (const QString& part :
             countdown().label_text().split(BADGE_SEPARATOR, Qt::SkipEmptyParts))
            content.parts.push_back({part});
        _parts->controls.countdown_badge.set_content(content);
        // New text can change the badge's width, so the badges are placed again.
        _parts->controls.place_badges();
        if (view())
            view()->set_last_price_countdown_text(countdown().short_text());
    });
}

void ChartPanel::_wire_bottom_bar() {
    BottomBar* bar = &_parts->controls.bottom_bar;
    // A click goes to the sessions, and their `switched` signal sets the button. That cannot run
    // in a circle, because `show_switch` raises no click.
    connect(bar, &BottomBar::switch_clicked, &sessions(), &PanelSessions::set_switch);
    connect(&sessions(), &PanelSessions::switched, bar, &BottomBar::show_switch);
    // Here the button itself holds the state. Without a view the click is not lost: `_brief_view`
    // reads the button later.
    connect(bar, &BottomBar::price_scale_clicked, this, [this](bool on) {
        if (view())
            view()->set_price_scale_visible(on);
        _parts->controls.place_all();
    });
    // Watched from the start, while the view and its plot are added to the filter in `_wire_view`.
    bar->installEventFilter(this);
}

void ChartPanel::_wire_view(NativeChartView& view) {
    connect(&header().action(PanelCommand::ToggleTools), &QAction::triggered, &view,
            &NativeChartView::toggle_tools);
    connect(&header().action(PanelCommand::ClearAll), &QAction::triggered, &view,
            &NativeChartView::clear_all_drawings);
    connect(&view, &NativeChartView::timeframe_minutes_requested, this,
            &ChartPanel::_on_timeframe_minutes_requested);
    connect(&view, &NativeChartView::render_complete, &loading_overlay(),
            &LoadingOverlay::on_render_complete);
    connect(&view, &NativeChartView::lazy_render_complete, &loading_overlay(),
            &LoadingOverlay::on_lazy_render_complete);
    connect(&sessions(), &PanelSessions::config_changed, &view,
            &NativeChartView::set_sessions_config);
    trade_panel().cancel_magic_drops_from(*view.canvas().plot().viewport());
    _wire_trade_tools(view);
    for (QWidget* control : _parts->controls.lasting_controls())
        view.keep_drawing_panel_clear_of(*control);
    view.installEventFilter(this);
    view.canvas().plot().installEventFilter(this);

    const plot::AxisItem* price_axis = &view.canvas().plot().right_axis();
    const auto keep_clear_of_axis = [this, price_axis] {
        _parts->controls.set_price_scale_width(price_axis->thickness());
    };
    connect(price_axis, &plot::AxisItem::thickness_changed, this, keep_clear_of_axis);
    // The signal tells only of later changes, so the present width is taken over once by hand.
    keep_clear_of_axis();
}

// The tools of the trade box arm the chart, and show what the chart reports back.
void ChartPanel::_wire_trade_tools(NativeChartView& view) {
    // The view takes the trade type by name, hence the lambda. With the view as the receiver, the
    // connection ends with it and the captured reference cannot outlive it.
    connect(&trade_panel(), &TradePanel::magic_trade_mode_requested, &view,
            [&view](bool enabled, TradeType type) {
                view.set_magic_trade_mode(enabled, trade_type_name(type));
            });
    connect(&trade_panel(), &TradePanel::parallel_trade_mode_requested, &view,
            &NativeChartView::set_parallel_trade_mode);
    connect(&view, &NativeChartView::trade_tool_mode_changed, this,
            [this](const QString& tool, bool active) {
                // The buttons follow what the chart reports, so one also goes off when the chart
                // reports its mode as ended. Any other tool name changes nothing.
                if (tool == "magic")
                    trade_panel().show_tool_state(TradeTool::Magic, active);
                else if (tool == "parallel")
                    trade_panel().show_tool_state(TradeTool::Parallel, active);
            });
}

void ChartPanel::clear_parallel_trade_draft() {
    if (view())
        view()->clear_parallel_trade_draft();
    trade_panel().show_tool_state(TradeTool::Parallel, false);
}

// The counterpart of the setters that pass a value on only if there is a view. A new setter of
// that kind needs its line here too, or a value set before the view exists never reaches it.
void ChartPanel::_brief_view(NativeChartView& view) {
    view.set_theme(*_parts->theme);
    view.set_price_scale_visible(_parts->controls.bottom_bar.price_scale_on());
    view.set_chart_id(_chart_id);
    view.set_panel_id(_panel_id);
    view.set_context(symbol(), timeframe());
    view.set_viewport_contract(_parts->reset_view.default_visible_bars,
                               _parts->reset_view.right_margin_bars);
    view.set_sessions_config(sessions().config());
    if (const auto precision = _parts->precision)
        view.set_price_precision(precision->digits, precision->min_move);
}

void ChartPanel::_arrange() {
    // The controls go first: `_place_view` reads the trade panel's geometry and
    // `_show_switches_to_view` that of the bottom bar, and both would otherwise work with the old
    // places.
    _parts->controls.place_all();
    _show_live_status();
    if (view()) {
        _place_view(*view());
        _show_switches_to_view();
    }
}

// The switches move with the price axis and the panel's size, and the plot within the panel as
// the view lays itself out; whichever moves, the chart learns where the switches now stand.
bool ChartPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        _show_switches_to_view();
    // The event is only watched; the base returns false, so it still reaches its receiver.
    return QWidget::eventFilter(watched, event);
}

// Trade line badges and line labels stay clear of the S, D and W switches.
void ChartPanel::_show_switches_to_view() {
    // The bottom bar is watched from the constructor on, so its moves can arrive here before there
    // is a view.
    if (!view())
        return;
    const BottomBar& bar = _parts->controls.bottom_bar;
    plot::PlotWidget& plot = view()->canvas().plot();
    const QRect switches = bar.geometry();
    // The bar's geometry is in the panel's coordinates and the chart wants the plot's. With the
    // plot at (0, 40) in the panel, switches at (300, 400) become (300, 360), and their size
    // stays. A hidden bar gives no area, so nothing is kept clear for it.
    view()->canvas().set_controls_area(
        bar.isHidden() ? std::nullopt
                       : std::optional<QRectF>(QRectF(plot.mapFrom(this, switches.topLeft()),
                                                      QSizeF(switches.size()))));
}

void ChartPanel::_place_view(NativeChartView& view) {
    const PanelFrame frame = _parts->controls.frame();
    view.setGeometry(chart_area(frame));
    const QRect anchor =
        tools_panel_anchor(frame, trade_panel().geometry(), header().tools_button_position());
    view.set_tools_panel_anchor(anchor.x(), anchor.y(), anchor.width(), anchor.height());

    std::optional<bool>& shown_when_wide = _parts->tools_shown_when_wide;
    const bool narrow = panel_room(frame) == PanelRoom::Narrow;
    // Only the step from wide to narrow hides the tools. Later calls in a narrow panel find the
    // memory filled and leave them alone, so the user can open them again.
    if (narrow && !shown_when_wide) {
        shown_when_wide = view.tools_shown();
        view.set_tools_shown(false);
    } else if (!narrow && shown_when_wide) {
        // The tools come back if they were shown before, and stay if they were opened while
        // narrow: remembered false and now shown true gives true.
        view.set_tools_shown(*shown_when_wide || view.tools_shown());
        shown_when_wide.reset();
    }
}

void ChartPanel::_show_live_status() {
    PanelControls& controls = _parts->controls;
    // The width decides the wording, which is why `_arrange` calls this after each change of size
    // and not only when the status changes.
    const bool narrow = panel_room(controls.frame()) == PanelRoom::Narrow;
    controls.live_badge.set_content(narrow ? live_status().brief_content()
                                           : live_status().content());
    controls.place_badges();
}

PairKey ChartPanel::_completed(const QString& symbol, const QString& timeframe) const {
    return {normalized_symbol(symbol, _selection.symbol),
            normalized_timeframe(timeframe, _selection.timeframe)};
}

void ChartPanel::_select(const PairKey& pair) {
    // Done even for an unchanged pair, since after a refused pick the selectors have to return to
    // it.
    header().selectors().show_pair(pair);
    if (pair == _selection)
        return;
    // Price and spread belong to the symbol, not the timeframe: a change from M1 to another
    // timeframe keeps both, while another symbol must not inherit them.
    if (pair.symbol != _selection.symbol) {
        _last_price.reset();
        countdown().clear_real_server_spread_text();
    }
    // Set before the tools are cleared and the status is reset, so whatever those calls set off
    // already sees the new pair.
    _selection = pair;
    trade_panel().clear_trade_tools();
    // Live bars are not accepted for the new pair until `reset_live_feed_status` allows them.
    _parts->live_status.reset(pair, false);
}

void ChartPanel::_on_timeframe_minutes_requested(int minutes) {
    for (const QString& code : SUPPORTED_TIMEFRAMES) {
        // The empty symbol stands for the current one, and `pick` asks the guard as for any other
        // choice. Minutes that match no supported code change nothing.
        if (timeframe_minutes(code) == minutes)
            return pick({}, code);
    }
}

void ChartPanel::_remember_last_price(const Bars& bars) {
    // An empty update keeps the price remembered earlier.
    if (bars.empty())
        return;
    const CandlePayload& newest = bars.back();
    // A bar without a close falls back to its last price, and one without a time to
    // `broker_open_ts`: close 0, last 1.085, time 0 and `broker_open_ts` 600 are remembered as
    // 1.085 at 600. If neither price is above zero, the earlier one stays.
    const double price = newest.close > 0.0 ? newest.close : newest.last;
    if (price > 0.0)
        _last_price = LastPrice{price, newest.time > 0 ? newest.time : newest.broker_open_ts};
}

} // namespace morvane
