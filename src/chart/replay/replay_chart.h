// What a replay session needs of one chart and of the panel around it, and what a chart hands back
// to the session that drives it. The chart's side is a layer of the chart view; the panel's is the
// window's.
#pragma once

#include "base/core/time_units.h"
#include "data/market/candle_payload.h"

#include <QPointer>
#include <optional>
#include <vector>

namespace morvane {

class ReplayChart;

// The buttons of a chart's replay bar and the click that picks the start, as the chart passes them
// to the session that drives it.
class ChartReplayDelegate {
public:
    virtual ~ChartReplayDelegate() = default;

    virtual bool select_replay_start_from_view(ReplayChart& chart, EpochSeconds time) = 0;
    virtual void request_stop_from_view() = 0;
    virtual void set_speed_from_view(int speed) = 0;
    virtual void toggle_play_from_view() = 0;
    virtual bool step_forward_from_view() = 0;
    virtual bool step_back_from_view() = 0;
};

class ReplayChart {
public:
    virtual ~ReplayChart() = default;

    // Gone with the chart.
    virtual QObject* life() = 0;

    virtual void set_chart_replay_delegate(ChartReplayDelegate* delegate) = 0;
    virtual void set_replay_live_render_suspended(bool suspended) = 0;
    virtual void enter_chart_replay_select_mode() = 0;
    virtual bool enter_chart_replay_dataset(const Bars& bars, EpochSeconds replay_time,
                                            bool show_controls, bool preserve_view,
                                            bool emit_event) = 0;
    // The first `unchanged` bars are those of the list the chart was given last.
    virtual bool update_chart_replay_dataset(const Bars& bars,
                                             std::optional<EpochSeconds> replay_time,
                                             std::size_t unchanged) = 0;
    virtual void start_chart_replay_at_time(EpochSeconds time, bool show_controls,
                                            bool preserve_view, bool emit_event) = 0;
    virtual void sync_chart_replay_to_time(EpochSeconds time,
                                           const std::optional<CandlePayload>& partial) = 0;
    virtual void set_chart_replay_playback_state(std::optional<bool> playing,
                                                 std::optional<int> speed) = 0;
    virtual void stop_chart_replay(bool restore_full_view, bool emit_event) = 0;

    // The positive times of the bars that the chart holds, ascending.
    virtual std::vector<EpochSeconds> replay_available_times() const = 0;
    // Of those, the times from `from` to `to`, both included.
    virtual std::vector<EpochSeconds> replay_times_between(EpochSeconds from,
                                                           EpochSeconds to) const = 0;
    // The last bar at or before the time, the first for an earlier one; none without bars.
    virtual std::optional<CandlePayload>
    replay_candle_payload_for_time(EpochSeconds time) const = 0;
    virtual int default_visible_candles() const = 0;
    virtual int default_right_margin_bars() const = 0;
};

class ReplayPanel {
public:
    virtual ~ReplayPanel() = default;

    virtual QObject* life() = 0;
    virtual QString symbol() const = 0;
    virtual QString timeframe() const = 0;
    // Null until the panel has its chart.
    virtual ReplayChart* replay_chart() = 0;
    virtual void apply_replay_default_position() = 0;
};

// A chart or a panel that the session does not own: null once it is gone.
template <class T>
class ReplayRef {
public:
    ReplayRef() = default;
    explicit ReplayRef(T* target) : _life(target ? target->life() : nullptr), _target(target) {}

    T* get() const { return _life ? _target : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool is(const T* other) const { return get() != nullptr && get() == other; }

private:
    QPointer<QObject> _life;
    T* _target = nullptr;
};

} // namespace morvane
