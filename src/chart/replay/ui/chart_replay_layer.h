// A chart's replay: the start selection line, the bars cut at a cursor that moves bar by bar, and
// the floating bar that steers it. A session of several charts drives it as a `ReplayChart`;
// without one it replays its own bars.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "chart/canvas/chart_appearance.h"
#include "chart/canvas/input_handler.h"
#include "chart/replay/replay_chart.h"
#include "chart/series/candle_series.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace morvane {

class ChartCanvas;
class ChartNavigator;
class ReplayControls;
class ReplaySelectionLine;
class TimeAxisOverlayItem;

struct ReplayState {
    bool active = false;
    bool selecting = false;
    bool playing = false;
    int current_index = -1;
    int speed = 1;
};

// What the main candle item was last given during a replay. While it stays the same, a frame
// repaints the cursor bar alone.
struct ReplayStaticRenderKey {
    std::size_t window_start = 0;
    std::size_t closed_end = 0;
    std::size_t displayed = 0;
    ChartType chart_type = ChartType::Candlestick;
    QString up_color;
    QString down_color;
    double candle_width = 0.0;
    double bar_step = 1.0;
    double flat_body_epsilon = 0.0;
    EpochSeconds first_closed_time = 0;
    EpochSeconds last_closed_time = 0;

    bool operator==(const ReplayStaticRenderKey&) const = default;
};

class ChartReplayLayer : public QObject, public InputHandler, public ReplayChart {
    Q_OBJECT

public:
    static constexpr Millis IDLE_FRAME_INTERVAL = 40ms;
    static constexpr Millis BUSY_FRAME_INTERVAL = 140ms;
    static constexpr Millis FOLLOW_SUPPRESSION = 3500ms;
    // Bars beyond each edge of the visible window that still count as in it.
    static constexpr int RENDER_BUFFER_BARS = 180;

    // The bar floats over `host` as a window of its own.
    ChartReplayLayer(ChartCanvas& canvas, ChartNavigator& navigator, const Clock& clock,
                     Scheduler& scheduler, QWidget& host);
    ~ChartReplayLayer() override;

    const ReplayState& state() const { return _replay; }
    EpochSeconds cursor_time() const { return _cursor_time; }
    int preview_index() const { return _preview_index; }
    // Made when first shown, or asked for.
    ReplayControls& controls();
    bool holds_live_snapshot() const { return _live_snapshot.has_value(); }
    const std::optional<ReplayStaticRenderKey>& static_render_key() const {
        return _static_render_key;
    }

    // ReplayChart.
    QObject* life() override { return this; }
    void set_chart_replay_delegate(ChartReplayDelegate* delegate) override;
    void set_replay_live_render_suspended(bool suspended) override;
    void enter_chart_replay_select_mode() override;
    bool enter_chart_replay_dataset(const Bars& bars, EpochSeconds replay_time, bool show_controls,
                                    bool preserve_view, bool emit_event) override;
    bool update_chart_replay_dataset(const Bars& bars, std::optional<EpochSeconds> replay_time,
                                     std::size_t unchanged) override;
    void start_chart_replay_at_time(EpochSeconds time, bool show_controls, bool preserve_view,
                                    bool emit_event) override;
    void sync_chart_replay_to_time(EpochSeconds time,
                                   const std::optional<CandlePayload>& partial) override;
    void set_chart_replay_playback_state(std::optional<bool> playing,
                                         std::optional<int> speed) override;
    void stop_chart_replay(bool restore_full_view = true, bool emit_event = true) override;
    std::vector<EpochSeconds> replay_available_times() const override;
    std::vector<EpochSeconds> replay_times_between(EpochSeconds from,
                                                   EpochSeconds to) const override;
    std::optional<CandlePayload> replay_candle_payload_for_time(EpochSeconds time) const override;
    int default_visible_candles() const override;
    int default_right_margin_bars() const override;

    void start_chart_replay_at_index(int index, bool show_controls = true,
                                     bool preserve_view = false, bool emit_event = true);
    bool frame_chart_replay_cursor(int visible_bars = 300, int right_margin_bars = 20);
    // The last bar at or before the time, 0 before the first; -1 without bars.
    int replay_index_for_time(EpochSeconds time) const;

    // The replay bar's buttons.
    void step_back();
    bool step_forward();
    void toggle_play();
    void set_speed(int speed);
    void request_close();

    // In the view's coordinates; placed at once while the bar is hidden.
    void set_replay_controls_default_position(QPoint position);
    void position_replay_controls();
    // The trader touched the chart: the camera holds still for a while.
    void suppress_follow_camera(std::optional<Millis> duration = std::nullopt);
    // After the view's range-change refresh, a resize or a change of look.
    void refresh_marks();

    // InputHandler: the selection line follows the pointer, and a click picks the start. While
    // it is picked, a left press selects no drawing and grips no line, though it still pans.
    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool click(const PointerEvent& event) override;
    bool claims(QPointF scene_pos) const override;

Q_SIGNALS:
    // "started", "tick" or "stopped", with the cursor bar's time.
    void replay_event(const QString& name, morvane::EpochSeconds time);

private:
    int _bar_count() const;
    int _index_for_plot_x(double x) const;
    std::optional<double> _pointer_plot_x() const;
    void _apply_holds();
    void _clear_preview();
    // The cursor moved to the bar at its index: the chart is cut there and says so.
    void _cut_at_cursor_bar();
    void _put_live_back();
    void _show_cursor();
    void _request_frame();
    void _schedule_frame(Millis delay);
    void _flush_frame();
    void _render_frame();
    void _refresh_selection_marks();
    // The closed bars go to the canvas's candle item only when they change; the cursor bar goes to
    // its own item on every call.
    void _refresh_replay_candle_render_window(bool force = false);
    void _hide_replay_live_candle_item(bool reset_key);
    void _apply_follow_camera();
    void _restore_view_after_cut(int index, const ViewRange& remembered);
    void _update_replay_ui(std::optional<bool> show_controls = std::nullopt);
    QPoint _controls_target(std::optional<QPoint> point) const;
    void _hide_controls();
    void _arm_play_timer();
    void _on_play_timer();
    void _recolor();
    Millis _now() const { return _clock.monotonic(); }

    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    const Clock& _clock;
    QWidget& _host;
    // None until the bar is first shown: most charts never replay.
    ReplayControls* _controls = nullptr;
    ReplaySelectionLine* _line;
    TimeAxisOverlayItem* _badge;
    Timer _play_timer;
    Timer _frame_timer;

    ReplayState _replay;
    EpochSeconds _cursor_time = 0;
    std::optional<Candle> _partial;
    ChartReplayDelegate* _delegate = nullptr;
    bool _live_render_suspended = false;
    std::optional<CandleSeries> _live_snapshot;
    // The session's bars as they were parsed, so that a dataset grown at its end is parsed only
    // there.
    GrowingCandleIntake _intake;
    int _preview_index = -1;
    EpochSeconds _preview_time = 0;
    std::optional<QPointF> _last_pointer;
    bool _start_press = false;
    std::optional<QPoint> _controls_default_position;

    bool _follow_enabled = true;
    Millis _follow_suppressed_until{0};
    EpochSeconds _follow_last_camera_time = 0;

    bool _frame_pending = false;
    Millis _frame_due{0};
    std::optional<Millis> _last_frame;
    std::optional<ReplayStaticRenderKey> _static_render_key;
};

} // namespace morvane
