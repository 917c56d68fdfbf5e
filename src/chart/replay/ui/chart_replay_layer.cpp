/*
 * Runs a bar-by-bar replay on one chart: the trader picks a start bar, the series is cut there,
 * and a cursor then moves through the stored bars by button, timer or session delegate. `stored()`
 * keeps the whole series and `candles()` holds the bars up to the cursor, so
 * `_replay.current_index` always counts in the stored bars. Steps and syncs only move the cursor
 * and ask for a frame; the frame then cuts the series, moves the camera and refreshes the candle
 * items, in that order. A dataset replay swaps its own bars in and keeps the live series in
 * `_live_snapshot` until the stop puts it back. With a delegate set, the bar's buttons are passed
 * on to it and leave the state here alone.
 */
#include "chart/replay/ui/chart_replay_layer.h"

#include "chart/canvas/ui/candle_item.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"
#include "chart/overlays/ui/axis_badges.h"
#include "chart/overlays/ui/overlay_item.h"
#include "chart/replay/replay_camera_policy.h"
#include "chart/replay/ui/replay_controls.h"
#include "chart/series/candle_normalization_policy.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace morvane {

// The vertical line that marks the bar under the pointer while the trader picks a start.
class ReplaySelectionLine : public OverlayItem {
public:
    static constexpr double Z = 204.5;

    // Hidden at first, because there is no bar to mark until `set_bar` gets a position.
    explicit ReplaySelectionLine(ChartCanvas& canvas) : OverlayItem(canvas, Z) { hide(); }

    // The position is stored before the geometry is worked out from it. An empty position hides
    // the line and also shrinks its bounds to an empty rectangle.
    void set_bar(std::optional<double> plot_x, const QColor& color) {
        _plot_x = plot_x;
        _color = color;
        setVisible(plot_x.has_value());
        sync_geometry();
    }

    // Works from the stored plot position and the current mapping, so calling it again after a pan
    // or zoom puts the line back on its bar. The strip is one unit wide around the bar's centre: a
    // scene x of 120 gives 119.5 to 120.5.
    void sync_geometry() override {
        const QRectF area = canvas().plot_data_scene_rect();
        set_bounds_within_area(_plot_x ? QRectF(canvas().mapping().scene_x(*_plot_x) - 0.5,
                                                area.top(), 1.0, area.height())
                                       : QRectF());
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->fillRect(boundingRect(), _color);
    }

private:
    std::optional<double> _plot_x;
    QColor _color;
};

namespace {

// The wait between two playback steps, never under 60 ms. Speed 1 gives 700 ms, speed 4 gives 175
// ms, and speed 12 would give 58 ms and is raised to 60. A speed of zero or less counts as 1,
// which also keeps the division valid.
Millis play_interval(int speed) {
    return Millis(std::max(60, 700 / std::max(1, speed)));
}

QColor selection_color(ThemeMode theme) {
    return theme == ThemeMode::Light ? QColor("#2563eb") : QColor("#38bdf8");
}

// `nearbyint` follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int round_half_even(double x) {
    return static_cast<int>(std::nearbyint(x));
}

// The top left corner that puts a box of that size inside the area; its left and top edges win
// when it cannot fit.
QPoint kept_inside(QPoint corner, QSize size, const QRect& area) {
    // `QRect::right()` is the last pixel inside, hence the + 1. In an area from 0 with width 800,
    // a box 300 wide may start at 799 + 1 - 300 = 500 at most. The outer `max` comes last so that
    // the left edge wins for a box that is too wide.
    const int x = std::max(area.left(), std::min(corner.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace

ChartReplayLayer::ChartReplayLayer(ChartCanvas& canvas, ChartNavigator& navigator,
                                   const Clock& clock, Scheduler& scheduler, QWidget& host)
    : _canvas(canvas),
      _navigator(navigator),
      _clock(clock),
      _host(host),
      _line(new ReplaySelectionLine(canvas)),
      _badge(new TimeAxisOverlayItem(canvas, OutsidePlot::Hide)),
      _play_timer(scheduler),
      _frame_timer(scheduler) {
    connect(&_canvas, &ChartCanvas::appearance_changed, this, &ChartReplayLayer::_recolor);
    connect(&_canvas, &ChartCanvas::time_zone_changed, this, [this] { _update_replay_ui(); });
    // Each sign of activity pushes the camera hold further out, so the follow camera does not pull
    // the view away while the trader works on the chart.
    connect(&_canvas.interaction(), &InteractionState::marked_active, this, [this] {
        if (_replay.active)
            suppress_follow_camera();
    });
    // A frame put off during an interaction may still have most of its longer wait ahead. Asking
    // for it with no delay brings it forward, since the earlier deadline wins.
    connect(&_canvas.interaction(), &InteractionState::became_idle, this, [this] {
        if (_frame_pending && _replay.active)
            _schedule_frame(0ms);
    });
}

ChartReplayLayer::~ChartReplayLayer() {
    // Null when the bar was never asked for, and deleting null does nothing.
    delete _controls;
}

// Makes the bar on the first call and returns the same one afterwards. Speed and play state may
// have been set while there was no bar, so they are copied from `_replay` once the signals are
// connected.
ReplayControls& ChartReplayLayer::controls() {
    if (_controls != nullptr)
        return *_controls;
    // A window of its own that never takes the keyboard from the chart.
    _controls = new ReplayControls(&_host, Qt::Tool | Qt::FramelessWindowHint |
                                               Qt::WindowDoesNotAcceptFocus);
    _controls->setAttribute(Qt::WA_ShowWithoutActivating);
    // The rounded corners show the chart behind, not a square of black.
    _controls->setAttribute(Qt::WA_TranslucentBackground);
    _controls->hide();

    connect(_controls, &ReplayControls::prev_requested, this, &ChartReplayLayer::step_back);
    connect(_controls, &ReplayControls::next_requested, this, [this] { step_forward(); });
    connect(_controls, &ReplayControls::play_pause_requested, this, &ChartReplayLayer::toggle_play);
    connect(_controls, &ReplayControls::close_requested, this, &ChartReplayLayer::request_close);
    connect(_controls, &ReplayControls::speed_requested, this, &ChartReplayLayer::set_speed);
    _controls->set_playing(_replay.playing);
    _controls->set_speed(_replay.speed);
    return *_controls;
}

void ChartReplayLayer::_hide_controls() {
    if (_controls != nullptr)
        _controls->hide();
}

int ChartReplayLayer::_bar_count() const {
    return static_cast<int>(_canvas.series().stored().size());
}

// A delegate does the stepping itself, so the local play timer must not run beside it. Only the
// timer stops; `_replay.playing` keeps its value.
void ChartReplayLayer::set_chart_replay_delegate(ChartReplayDelegate* delegate) {
    _delegate = delegate;
    if (delegate)
        _play_timer.stop();
}

void ChartReplayLayer::set_replay_live_render_suspended(bool suspended) {
    _live_render_suspended = suspended;
    _apply_holds();
}

// What the live side may still do to the chart while the replay owns it.
void ChartReplayLayer::_apply_holds() {
    // Bar updates are held only when a replay is active and suspension was asked for. Older
    // history is held in more cases, because bars put in front would shift every index and
    // `current_index` would then mean another bar. The result depends on `_replay`, the suspend
    // flag and the snapshot, so this has to run again after a change to them.
    _canvas.set_holds(
        {.candle_updates = _replay.active && _live_render_suspended,
         .older_history = _replay.active || _live_render_suspended || _live_snapshot.has_value(),
         .camera = _replay.active});
}

void ChartReplayLayer::enter_chart_replay_select_mode() {
    if (_bar_count() == 0)
        return;
    // Everything but the speed starts afresh. `active` becomes false here, so the holds are worked
    // out again right after.
    _replay = ReplayState{.selecting = true, .speed = _replay.speed};
    _apply_holds();
    _clear_preview();
    _hide_controls();
    // Gives a first preview before the pointer moves: the bar under the last known pointer
    // position, or the one at the centre of the visible range when there is none.
    const std::optional<double> x = _pointer_plot_x();
    _preview_index = x ? _index_for_plot_x(*x) : -1;
    _preview_time = _preview_index >= 0 ? _canvas.series().stored()[_preview_index].time : 0;
    refresh_marks();
}

void ChartReplayLayer::refresh_marks() {
    _refresh_selection_marks();
    // Without a cut there is no cursor bar to draw apart, and the candle item needs no split.
    if (_replay.active && _canvas.series().is_cut())
        _refresh_replay_candle_render_window();
}

void ChartReplayLayer::_refresh_selection_marks() {
    const CandleSpan bars = _canvas.series().stored();
    // The preview index can outlive the series it was taken from. After a swap to fewer bars it
    // may lie past the end, and then both marks are cleared.
    if (bars.empty() || !_replay.selecting || _preview_index < 0 ||
        _preview_index >= static_cast<int>(bars.size())) {
        _line->set_bar(std::nullopt, selection_color(_canvas.theme()));
        _badge->set_state(std::nullopt);
        return;
    }
    const QColor color = selection_color(_canvas.theme());
    _line->set_bar(static_cast<double>(_preview_index), color);
    // The colour for the last price may be unset, which shows as an invalid colour; the general
    // price text colour then stands in.
    QColor text = _canvas.appearance().last_price_text_color();
    if (!text.isValid())
        text = _canvas.appearance().price_text_color();
    _badge->set_state(TimeBadge{.time = _preview_time,
                                .time_text = _canvas.display_time().crosshair_text(_preview_time),
                                .fill_color = color,
                                .text_color = text});
}

void ChartReplayLayer::_recolor() {
    _refresh_selection_marks();
    // Forced, because the render key holds only the chart type and the two candle colours. A
    // change to another part of the look would leave the key equal and the closed bars unpainted.
    if (_replay.active && _canvas.series().is_cut())
        _refresh_replay_candle_render_window(true);
}

// The pointer is kept as a scene position and mapped anew on each call, so the answer fits the
// current pan and zoom. A range that is not finite has no centre to offer.
std::optional<double> ChartReplayLayer::_pointer_plot_x() const {
    if (_last_pointer)
        return _canvas.mapping().plot_x(_last_pointer->x());
    const Range x = _canvas.mapping().x;
    if (!std::isfinite(x.low) || !std::isfinite(x.high))
        return std::nullopt;
    return x.center();
}

// Bars sit at whole plot positions, so rounding finds the nearest one. With 200 bars, 7.4 gives 7,
// -3 gives 0 and 1000 gives 199. Without bars, or for a position that is not finite, the result is
// -1, which callers must check before indexing.
int ChartReplayLayer::_index_for_plot_x(double x) const {
    const int count = _bar_count();
    if (count == 0 || !std::isfinite(x))
        return -1;
    return std::clamp(round_half_even(x), 0, count - 1);
}

bool ChartReplayLayer::press(const PointerEvent& event) {
    // Set anew on each press and read by `claims`, so a press outside select mode or with another
    // button clears it.
    _start_press = _replay.selecting && event.is_left();
    return false;
}

bool ChartReplayLayer::claims(QPointF /*scene_pos*/) const {
    return _start_press;
}

bool ChartReplayLayer::move(const PointerEvent& event) {
    // Remembered even outside select mode, so that select mode can open with the bar under the
    // pointer already marked.
    _last_pointer = event.scene_pos;
    if (!_replay.selecting)
        return false;
    const int index = _index_for_plot_x(_canvas.mapping().plot_x(event.scene_pos.x()));
    if (index >= 0) {
        _preview_index = index;
        _preview_time = _canvas.series().stored()[index].time;
    }
    refresh_marks();
    return false;
}

// Takes the bar that the preview marks, so the start is the one the trader saw. In select mode a
// left click is always consumed, even when there is no bar to start from.
bool ChartReplayLayer::click(const PointerEvent& event) {
    if (!_replay.selecting || !event.is_left())
        return false;
    int index = _preview_index;
    // The chart may have been loaded with fewer bars since the pointer last moved.
    if (index < 0 || index >= _bar_count())
        index = _index_for_plot_x(_canvas.mapping().plot_x(event.scene_pos.x()));
    if (index < 0)
        return true;
    const EpochSeconds time = _canvas.series().stored()[index].time;
    // The delegate is asked first. If it declines, or there is none, the chart starts a replay on
    // its own bars, with the controls shown, the view kept and the event sent.
    if (_delegate && _delegate->select_replay_start_from_view(*this, time)) {
        _replay.selecting = false;
        _preview_index = -1;
        _preview_time = 0;
        // The badge keeps the chosen time until the marks are next refreshed.
        _line->set_bar(std::nullopt, selection_color(_canvas.theme()));
        return true;
    }
    start_chart_replay_at_index(index, true, true, true);
    return true;
}

void ChartReplayLayer::_clear_preview() {
    _preview_index = -1;
    _preview_time = 0;
}

// Parses the dataset, swaps it in for the live series and starts at the given time. Both checks
// for an empty list come before the swap, so a refused dataset leaves the chart's series as it
// was.
bool ChartReplayLayer::enter_chart_replay_dataset(const Bars& bars, EpochSeconds replay_time,
                                                  bool show_controls, bool preserve_view,
                                                  bool emit_event) {
    if (bars.empty())
        return false;
    const Candles& parsed = _intake.parse(bars, _canvas.sanitize_rules());
    if (parsed.empty())
        return false;
    CandleSeries replay =
        CandleSeries::spaced(parsed, _intake.spacing(_canvas.timeframe_seconds()));
    CandleSeries live = _canvas.swap_series(std::move(replay));
    // Only the first swap hands back live bars. Entering another dataset during a replay gets the
    // previous replay bars back, and storing those would lose the live series for good.
    if (!_live_snapshot)
        _live_snapshot = std::move(live);
    start_chart_replay_at_time(replay_time, show_controls, preserve_view, emit_event);
    // Starting can return early without a usable bar, so the state itself tells whether the replay
    // runs.
    return _replay.active;
}

// Replaces the bars of a running replay while the cursor keeps its time, or takes the one given.
// `unchanged` is handed to the intake along with the bars, so that a list grown at its end need
// not be parsed whole.
bool ChartReplayLayer::update_chart_replay_dataset(const Bars& bars,
                                                   std::optional<EpochSeconds> replay_time,
                                                   std::size_t unchanged) {
    if (!_replay.active || bars.empty()) {
        // A list not taken is not the one that the next grows from.
        _intake = {};
        return false;
    }
    _intake.grow(bars, unchanged, _canvas.sanitize_rules());
    const Candles& parsed = _intake.candles();
    if (parsed.empty())
        return false;
    const EpochSeconds cursor = replay_time.value_or(_cursor_time);
    _canvas.swap_series(CandleSeries::spaced(parsed, _intake.spacing(_canvas.series().spacing())));
    // The index is looked up again by time, because the same time can sit at another index in the
    // new list. The `max` covers the -1 that comes back for no bars.
    _replay.current_index = std::max(0, replay_index_for_time(cursor));
    _cursor_time = cursor > 0 ? cursor : _canvas.series().stored()[_replay.current_index].time;
    // The new bars may differ from those last painted, so nothing remembered about the closed bars
    // may be reused.
    _static_render_key.reset();
    _show_cursor();
    _refresh_replay_candle_render_window(true);
    _request_frame();
    return true;
}

void ChartReplayLayer::start_chart_replay_at_time(EpochSeconds time, bool show_controls,
                                                  bool preserve_view, bool emit_event) {
    const int index = replay_index_for_time(time);
    if (index < 0)
        return;
    start_chart_replay_at_index(index, show_controls, preserve_view, emit_event);
}

void ChartReplayLayer::start_chart_replay_at_index(int index, bool show_controls,
                                                   bool preserve_view, bool emit_event) {
    const int count = _bar_count();
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    // Read before the cut, so that it is the view the trader had and not one adjusted to fewer
    // bars.
    const ViewRange remembered = _canvas.view_range();
    // `playing` falls back to false and the speed to 1. A play timer still running from before
    // finds `playing` false at its next tick and stops itself.
    _replay = ReplayState{.active = true, .current_index = index};
    _live_render_suspended = true;
    _apply_holds();

    const EpochSeconds bar_time = _canvas.series().stored()[index].time;
    _follow_suppressed_until = 0ms;
    // Counts the start bar as already followed, so the camera stays where the start puts it until
    // the cursor reaches another bar or a bar in progress arrives.
    _follow_last_camera_time = bar_time;
    _cursor_time = bar_time;
    _partial.reset();
    _frame_pending = false;
    _last_frame.reset();
    _frame_timer.stop();
    _static_render_key.reset();
    _clear_preview();
    _refresh_selection_marks();

    _show_cursor();
    // The view is set only after the cut, in one of three ways: kept as it was, framed on the
    // cursor for a swapped-in dataset, or reset to the chart's end for the chart's own bars.
    if (preserve_view) {
        _canvas.set_view_range(remembered, RangeChange::Quiet);
    } else if (_live_snapshot) {
        const int visible = std::max(300, _navigator.contract().default_visible_bars);
        if (!frame_chart_replay_cursor(visible, _navigator.contract().right_margin_bars))
            _restore_view_after_cut(index, remembered);
    } else {
        _navigator.reset_view_to_chart_end(_navigator.contract().default_visible_bars,
                                           _navigator.contract().right_margin_bars);
    }
    // Comes after the view is settled, since the window of bars is worked out from the visible
    // range.
    _refresh_replay_candle_render_window(true);
    _update_replay_ui(show_controls);
    // Sent last, so that a receiver finds the cursor, view and controls already in their new
    // state.
    if (emit_event)
        Q_EMIT replay_event("started", bar_time);
}

// Slides the old view left until it ends 3 bars after the cursor, keeping its width but at least 8
// bars. With the cursor at 100, a view of 150 to 250 becomes 3 to 103. With the cursor at 50 that
// would be -47 to 53, so it becomes 0 to 100 instead.
void ChartReplayLayer::_restore_view_after_cut(int index, const ViewRange& remembered) {
    const double span = std::max(remembered.x.span(), 8.0);
    Range x = remembered.x;
    const double right_limit = index + 3.0;
    if (x.high > right_limit)
        x = {right_limit - span, right_limit};
    if (x.low < 0)
        x = {0, span};
    _canvas.set_view_range({x, remembered.y}, RangeChange::Quiet);
}

// Shows the last bars up to the cursor plus a margin on the right. With 500 bars shown, 300 wanted
// and a margin of 20, the first is 200 and the range runs from 199.5 to 519.5; the halves keep the
// outer bars whole. Returns false and moves nothing without an active replay or bars.
bool ChartReplayLayer::frame_chart_replay_cursor(int visible_bars, int right_margin_bars) {
    const CandleSpan shown = _canvas.candles();
    if (shown.empty() || !_replay.active)
        return false;
    const auto count = static_cast<int>(shown.size());
    const int framed = std::min(std::max(2, visible_bars), count);
    const int first = count - framed;
    const Range x{first - 0.5, (count - 1) + std::max(0, right_margin_bars) + 0.5};
    _navigator.reset_auto_fit_tracking();
    _navigator.set_view_window(x, shown.subspan(first));
    _refresh_replay_candle_render_window(true);
    return true;
}

int ChartReplayLayer::replay_index_for_time(EpochSeconds time) const {
    const CandleSpan bars = _canvas.series().stored();
    if (bars.empty())
        return -1;
    // A binary search, so the bars must be in ascending time order. With bars at 100, 200 and 300,
    // time 250 finds the bar at 300 and steps back to index 1. Time 50 would step back to -1 and
    // is held at 0.
    const auto after = std::ranges::upper_bound(bars, time, {}, &Candle::time);
    return std::max(0, static_cast<int>(after - bars.begin()) - 1);
}

// Moves the cursor to a time set from outside and makes the replay active if it was not, without a
// "started" or "tick" event. The chart is cut in the frame and not here, so of several syncs in
// quick succession only the last need be drawn.
void ChartReplayLayer::sync_chart_replay_to_time(EpochSeconds time,
                                                 const std::optional<CandlePayload>& partial) {
    const int count = _bar_count();
    if (count == 0)
        return;
    const int index = replay_index_for_time(time);
    _replay.active = true;
    _replay.selecting = false;
    _replay.current_index = index;
    _cursor_time = time;
    _apply_holds();
    // Dropped before the new one is checked, so that a refused bar does not leave the previous one
    // in its place.
    _partial.reset();
    const EpochSeconds bar_time = _canvas.series().stored()[index].time;
    // A malformed bar, or one of another time, is not the cursor bar in progress.
    if (partial && partial->time > 0 && bar_time > 0 && partial->time == bar_time) {
        const Candles parsed = parse_candles(BarSpan(&*partial, 1), _canvas.sanitize_rules());
        // Checked again because the sanitize rules apply in the parse: the bar counts only if
        // exactly one comes out and it still has the cursor bar's time.
        if (parsed.size() == 1 && parsed.front().time == bar_time)
            _partial = parsed.front();
    }
    _request_frame();
    _update_replay_ui();
}

void ChartReplayLayer::_show_cursor() {
    if (!_replay.active || _replay.current_index < 0)
        return;
    // An index is one less than the number of bars to show: cursor index 4 shows 5 bars. An index
    // past the stored bars leaves the cut as it is.
    const auto count = static_cast<std::size_t>(_replay.current_index) + 1;
    if (count > _canvas.series().stored().size())
        return;
    std::optional<Candle> forming;
    // The partial bar may be left from another cursor position, so it is used only while its time
    // matches the bar at the cut.
    if (_partial && _partial->time == _canvas.series().stored()[count - 1].time)
        forming = _partial;
    _canvas.cut_series(count, forming, false);
}

// Records and displays the state without starting or stopping the play timer; `toggle_play` does
// that for a replay that runs alone. An empty argument leaves its value as it was.
void ChartReplayLayer::set_chart_replay_playback_state(std::optional<bool> playing,
                                                       std::optional<int> speed) {
    if (playing) {
        _replay.playing = *playing;
        if (*playing)
            _follow_suppressed_until = 0ms;
        if (_controls != nullptr)
            _controls->set_playing(*playing);
    }
    if (speed) {
        _replay.speed = std::max(1, *speed);
        if (_controls != nullptr)
            _controls->set_speed(_replay.speed);
    }
}

void ChartReplayLayer::stop_chart_replay(bool restore_full_view, bool emit_event) {
    _play_timer.stop();
    _frame_timer.stop();
    const CandleSpan bars = _canvas.series().stored();
    const bool was_active = _replay.active;
    // Read now, because putting the live series back replaces the bars this span looks at, and the
    // reset below clears the index. A stop without an active replay reports time 0.
    const EpochSeconds stop_time = was_active && _replay.current_index >= 0 &&
                                           _replay.current_index < static_cast<int>(bars.size())
                                       ? bars[_replay.current_index].time
                                       : 0;
    const bool reset_view = restore_full_view && was_active;
    const bool put_back = _live_snapshot.has_value();
    _put_live_back();
    _intake = {};
    _live_render_suspended = false;
    _replay = ReplayState{};
    _cursor_time = 0;
    _partial.reset();
    _follow_suppressed_until = 0ms;
    _follow_last_camera_time = 0;
    _frame_pending = false;
    _last_frame.reset();
    _clear_preview();
    // Must follow the reset of the replay state, the suspend flag and the snapshot, for any of
    // them would keep a hold in place.
    _apply_holds();
    _hide_controls();
    _hide_replay_live_candle_item(true);
    // A replay on the chart's own bars leaves its cut behind, and it is lifted here. Otherwise the
    // item just needs painting again, now without its bar limit.
    if (_canvas.series().is_cut())
        _canvas.uncut_series();
    else
        _canvas.candle_item().refresh();
    // Leaving select mode without a replay changes neither series nor view, so the trader's view
    // is then left alone.
    if (put_back || reset_view)
        _navigator.reset_view_to_last_zoom();
    refresh_marks();
    if (emit_event)
        Q_EMIT replay_event("stopped", stop_time);
}

void ChartReplayLayer::_put_live_back() {
    if (!_live_snapshot)
        return;
    // The snapshot is emptied before the swap, so `holds_live_snapshot` is already false while the
    // live bars go in. The replay bars that the swap hands back are dropped.
    CandleSeries live = std::move(*_live_snapshot);
    _live_snapshot.reset();
    _canvas.swap_series(std::move(live));
}

std::vector<EpochSeconds> ChartReplayLayer::replay_available_times() const {
    const CandleSpan bars = _canvas.series().stored();
    std::vector<EpochSeconds> times;
    times.reserve(bars.size());
    for (const Candle& candle : bars)
        if (candle.time > 0)
            times.push_back(candle.time);
    return times;
}

std::vector<EpochSeconds> ChartReplayLayer::replay_times_between(EpochSeconds from,
                                                                 EpochSeconds to) const {
    const CandleSpan bars = _canvas.series().stored();
    const auto first =
        std::ranges::lower_bound(bars, std::max<EpochSeconds>(from, 1), {}, &Candle::time);
    const auto last = std::ranges::upper_bound(bars, to, {}, &Candle::time);
    std::vector<EpochSeconds> times;
    // When `from` lies after `to`, `first` can be past `last`. The difference would then be
    // negative and turn into a huge size to reserve; the loop compares with `<` for the same
    // reason.
    if (first < last)
        times.reserve(static_cast<std::size_t>(last - first));
    for (auto bar = first; bar < last; ++bar)
        times.push_back(bar->time);
    return times;
}

// Answers with the bar at or before the time, not only on an exact match, and with the first bar
// for a time before it.
std::optional<CandlePayload>
ChartReplayLayer::replay_candle_payload_for_time(EpochSeconds time) const {
    const int index = replay_index_for_time(time);
    if (index < 0)
        return std::nullopt;
    return payload_of(_canvas.series().stored()[index]);
}

int ChartReplayLayer::default_visible_candles() const {
    return _navigator.contract().default_visible_bars;
}

int ChartReplayLayer::default_right_margin_bars() const {
    return _navigator.contract().right_margin_bars;
}

// Needs a valid `current_index`, which both step methods ensure. The partial bar goes, because a
// step by hand lands on a stored bar as it stands.
void ChartReplayLayer::_cut_at_cursor_bar() {
    const EpochSeconds time = _canvas.series().stored()[_replay.current_index].time;
    _cursor_time = time;
    _partial.reset();
    _request_frame();
    _update_replay_ui();
    Q_EMIT replay_event("tick", time);
}

void ChartReplayLayer::step_back() {
    if (_delegate) {
        _delegate->step_back_from_view();
        return;
    }
    if (!_replay.active)
        return;
    // At the first bar the cursor stays put, yet the frame request and the "tick" still follow.
    _replay.current_index = std::max(0, _replay.current_index - 1);
    _cut_at_cursor_bar();
}

// False means that the cursor did not move, and the play timer takes that as the end of playback.
// With a delegate the answer is the delegate's.
bool ChartReplayLayer::step_forward() {
    if (_delegate)
        return _delegate->step_forward_from_view();
    if (!_replay.active || _replay.current_index + 1 >= _bar_count())
        return false;
    ++_replay.current_index;
    _cut_at_cursor_bar();
    return true;
}

void ChartReplayLayer::toggle_play() {
    if (_delegate) {
        _delegate->toggle_play_from_view();
        return;
    }
    if (!_replay.active)
        return;
    _replay.playing = !_replay.playing;
    if (_controls != nullptr)
        _controls->set_playing(_replay.playing);
    if (_replay.playing) {
        // Pressing play ends any camera hold, so the view follows from the next frame.
        _follow_suppressed_until = 0ms;
        _arm_play_timer();
    } else {
        _play_timer.stop();
    }
}

void ChartReplayLayer::set_speed(int speed) {
    if (_delegate) {
        _delegate->set_speed_from_view(speed);
        return;
    }
    _replay.speed = std::max(1, speed);
    if (_controls != nullptr)
        _controls->set_speed(_replay.speed);
    // Armed again so that the new interval counts at once. While paused this is skipped, because
    // arming would start playback.
    if (_replay.playing)
        _arm_play_timer();
}

void ChartReplayLayer::request_close() {
    if (_delegate) {
        _delegate->request_stop_from_view();
        return;
    }
    stop_chart_replay(true, true);
}

void ChartReplayLayer::_arm_play_timer() {
    _play_timer.start_repeating(play_interval(_replay.speed), [this] { _on_play_timer(); });
}

void ChartReplayLayer::_on_play_timer() {
    if (!_replay.active || !_replay.playing) {
        _play_timer.stop();
        return;
    }
    // The last bar has been reached: the state and the button go back to paused, so that the next
    // press means play again.
    if (!step_forward()) {
        _replay.playing = false;
        if (_controls != nullptr)
            _controls->set_playing(false);
        _play_timer.stop();
    }
}

void ChartReplayLayer::suppress_follow_camera(std::optional<Millis> duration) {
    const Millis hold = std::max(0ms, duration.value_or(FOLLOW_SUPPRESSION));
    // The later deadline wins, so a short hold cannot cut a longer one. A default hold at 10000 ms
    // lasts until 13500; one of 1000 ms asked for at 11000 would end at 12000 and changes nothing.
    // A negative duration counts as zero.
    _follow_suppressed_until = std::max(_follow_suppressed_until, _now() + hold);
}

// Limits how often the chart is drawn. An idle chart draws at once if 40 ms have passed since the
// last frame; after only 15 ms it waits the other 25. During an interaction the frame is put off
// by up to 140 ms.
void ChartReplayLayer::_request_frame() {
    if (!_replay.active)
        return;
    if (_canvas.interaction().busy() || _canvas.interaction().has_blocking_chart_interaction()) {
        _schedule_frame(BUSY_FRAME_INTERVAL);
        return;
    }
    // Before the first frame there is no last one, and the full interval is assumed so that it is
    // drawn without a wait.
    const Millis elapsed = _last_frame ? _now() - *_last_frame : IDLE_FRAME_INTERVAL;
    if (elapsed < IDLE_FRAME_INTERVAL) {
        _schedule_frame(IDLE_FRAME_INTERVAL - elapsed);
        return;
    }
    // This frame shows the newest cursor, so one still waiting has nothing left to add.
    _frame_pending = false;
    _frame_timer.stop();
    _render_frame();
}

// An earlier deadline always wins.
void ChartReplayLayer::_schedule_frame(Millis delay) {
    _frame_pending = true;
    delay = std::max(0ms, delay);
    const Millis due = _now() + delay;
    // With a frame due in 20 ms, a request for 140 ms is already met and one for 0 ms restarts the
    // timer. Without this check, a steady stream of requests would push the frame back each time
    // and it might never run. A deadline already past does not count.
    if (_frame_timer.is_active() && _frame_due >= _now() && _frame_due <= due)
        return;
    _frame_due = due;
    _frame_timer.start(delay, [this] { _flush_frame(); });
}

// Draws whether or not the chart is still busy, so a long drag slows the replay but does not
// freeze it.
void ChartReplayLayer::_flush_frame() {
    if (!_frame_pending)
        return;
    _frame_pending = false;
    _frame_timer.stop();
    if (!_replay.active)
        return;
    _render_frame();
    _update_replay_ui();
}

// The order matters: the cut decides which bars the camera and the candle items see, and the
// camera decides which of them are in the window. The time is taken after drawing, so the interval
// runs from the end of one frame.
void ChartReplayLayer::_render_frame() {
    _show_cursor();
    _refresh_selection_marks();
    _apply_follow_camera();
    _refresh_replay_candle_render_window();
    _last_frame = _now();
}

void ChartReplayLayer::_hide_replay_live_candle_item(bool reset_key) {
    _canvas.cursor_candle_item().hide();
    _canvas.cursor_candle_item().clear_bar_limit();
    _canvas.candle_item().clear_bar_limit();
    if (reset_key)
        _static_render_key.reset();
}

// Splits the shown bars between two items: the main one gets those before the cursor, the other
// the cursor bar alone. An update within the cursor bar then leaves the main item untouched, while
// a step changes the number of bars shown and so the key.
void ChartReplayLayer::_refresh_replay_candle_render_window(bool force) {
    CandleItem& closed_item = _canvas.candle_item();
    CandleItem& cursor_item = _canvas.cursor_candle_item();
    const ChartAppearance& look = _canvas.appearance();
    // A line runs through the cursor bar's close like through every other.
    if (look.panel.chart_type == ChartType::Line) {
        _hide_replay_live_candle_item(true);
        closed_item.refresh();
        return;
    }
    const CandleSpan shown = _canvas.candles();
    const std::size_t count = shown.size();
    if (count == 0) {
        closed_item.set_bar_limit(0, 0);
        closed_item.refresh();
        cursor_item.hide();
        _static_render_key.reset();
        return;
    }

    const Range x = _canvas.mapping().x;
    // Clamped while still a double, because converting a negative or too large value to an
    // unsigned size is undefined. A position that is not finite counts as 0.
    const auto clipped = [count](double position) {
        if (!std::isfinite(position))
            return std::size_t{0};
        return static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(count)));
    };
    // With 1101 bars and a view of 1000.3 to 1100.7, the window starts at 1000 - 180 = 820. Its
    // end would be 1101 + 180 + 1 = 1282 and is held at 1101. The cursor is 1100, and so is
    // `closed_end`.
    const std::size_t start = clipped(std::floor(x.low) - RENDER_BUFFER_BARS);
    const std::size_t end = clipped(std::ceil(x.high) + RENDER_BUFFER_BARS + 1.0);
    const std::size_t cursor = count - 1;
    // Panned far past the cursor, the window can start after it. The `max` then makes the closed
    // part empty rather than reversed, and both times in the key become 0.
    const std::size_t closed_end = std::max(start, std::min(end, cursor));

    const ReplayStaticRenderKey key{
        .window_start = start,
        .closed_end = closed_end,
        .displayed = count,
        .chart_type = look.panel.chart_type,
        .up_color = look.up_color().name(),
        .down_color = look.down_color().name(),
        .candle_width = CandleItem::BODY_SHARE_OF_BAR,
        .bar_step = 1.0,
        .flat_body_epsilon = std::max(_canvas.price_format().step() * 0.1, 1e-12),
        .first_closed_time = closed_end > start ? shown[start].time : 0,
        .last_closed_time = closed_end > start ? shown[closed_end - 1].time : 0};
    // An empty key differs from any key, so resetting it elsewhere forces this branch on the next
    // call.
    if (force || key != _static_render_key) {
        // All closed bars: the item paints the visible ones itself, also after a pan that the
        // window has not caught up with yet.
        closed_item.set_bar_limit(0, cursor);
        closed_item.refresh();
        _static_render_key = key;
    }
    if (start <= cursor && cursor < end) {
        // A step within the cursor's bar changes that bar alone: only where it looks different is
        // painted again, not the whole chart.
        if (cursor_item.set_bar_limit(cursor, count) || !cursor_item.isVisible())
            cursor_item.refresh();
        else
            cursor_item.refresh_changed();
        cursor_item.show();
    } else {
        cursor_item.hide();
    }
}

void ChartReplayLayer::_apply_follow_camera() {
    // A held camera leaves `_follow_last_camera_time` as it is, so the first frame after the hold
    // can still catch up with the cursor.
    if (!_replay.active || !_follow_enabled || _now() < _follow_suppressed_until)
        return;
    const CandleSpan shown = _canvas.candles();
    if (shown.empty())
        return;
    const Candle& cursor = shown.back();
    // The same closed bar gives the camera nothing new. A bar in progress passes, because its high
    // and low can change while its time does not.
    if (cursor.time == _follow_last_camera_time && !_partial)
        return;
    ReplayCameraInput in;
    in.replay_active = true;
    in.view_range = _canvas.view_range();
    in.cursor_x = static_cast<double>(shown.size() - 1);
    in.current_low = cursor.low;
    in.current_high = cursor.high;
    in.visible_candles = visible_candles_for_range(shown, in.view_range.x);
    in.plot_bar_step = 1.0;
    in.right_margin_bars = _navigator.contract().right_margin_bars;
    in.price_min_move = _canvas.price_format().step() > 0 ? _canvas.price_format().step() : 0.01;
    const ReplayCameraPlan plan = replay_follow_camera_plan(in);
    // Noted even when the plan is to skip, so the same closed bar is not planned for again on
    // every frame.
    _follow_last_camera_time = cursor.time;
    if (plan.action == ReplayCameraPlan::Action::Skip)
        return;
    // An axis that the plan leaves empty keeps its present range.
    _canvas.set_view_range(
        {plan.x_range.value_or(in.view_range.x), plan.y_range.value_or(in.view_range.y)},
        RangeChange::Quiet);
    // At the end of the bars the limits hold the camera where it was, and nothing moved.
    if (_canvas.view_range() != in.view_range)
        _static_render_key.reset();
}

// Where the bar opens, it is whole: inside the chart's window and its screen when it floats,
// inside the chart when it does not. The trader may still drag it anywhere.
QPoint ChartReplayLayer::_controls_target(std::optional<QPoint> point) const {
    // Needs the bar to exist. The place comes from the argument, else the default position, else
    // 20, 20, all in the host's coordinates. A bar that is a window is placed on the desktop,
    // hence the mapping to global coordinates at the end.
    const QPoint local = point.value_or(_controls_default_position.value_or(QPoint(20, 20)));
    if (!_controls->isWindow())
        return kept_inside(local, _controls->size(), _host.rect());
    QRect area = _host.window()->geometry();
    if (const QScreen* screen = _host.screen()) {
        const QRect shown = area & screen->availableGeometry();
        // When no part of the chart's window lies in the screen's available area, the whole of
        // that area is used instead.
        area = shown.isEmpty() ? screen->availableGeometry() : shown;
    }
    return kept_inside(_host.mapToGlobal(local), _controls->size(), area);
}

void ChartReplayLayer::set_replay_controls_default_position(QPoint position) {
    _controls_default_position = position;
    if (_controls != nullptr && _controls->isHidden())
        _controls->move(_controls_target(position));
}

// A shown bar keeps the place that the trader gave it.
void ChartReplayLayer::position_replay_controls() {
    if (_controls == nullptr)
        return;
    if (_controls->isHidden()) {
        if (_controls_default_position)
            _controls->move(_controls_target(_controls_default_position));
    } else if (_controls->pos() == QPoint(0, 0)) {
        _controls->move(_controls_target(std::nullopt));
    }
    _controls->raise();
}

// Brings the bar's texts and buttons in line with the replay. An empty argument leaves its
// visibility alone, true shows it and false hides it; without a valid cursor it is hidden in any
// case.
void ChartReplayLayer::_update_replay_ui(std::optional<bool> show_controls) {
    const int count = _bar_count();
    if (!_replay.active || _replay.current_index < 0 || _replay.current_index >= count) {
        _hide_controls();
        return;
    }
    // A plain update does not create the bar; only a request to show it does.
    if (_controls == nullptr && !show_controls.value_or(false))
        return;
    controls();
    const EpochSeconds time =
        _cursor_time > 0 ? _cursor_time : _canvas.series().stored()[_replay.current_index].time;
    _controls->set_playing(_replay.playing);
    _controls->set_speed(_replay.speed);
    _controls->set_status_text(_canvas.display_time().crosshair_text(time));
    // The texts come first: they give the bar the width that its placement keeps on the screen.
    if (show_controls) {
        if (*show_controls) {
            // Moved before it is shown, so that it does not appear in one place and jump to
            // another. The call after `show` finds it visible, and so only raises it unless it
            // sits at the origin.
            if (_controls->isHidden())
                _controls->move(_controls_target(std::nullopt));
            _controls->show();
            position_replay_controls();
        } else {
            _controls->hide();
        }
    }
}

} // namespace morvane
