// Moves a chart's window within its limits, and fits the prices to it until the user takes them
// over.
#pragma once

#include "base/core/scheduler.h"
#include "chart/series/viewport_policy.h"

#include <QObject>
#include <optional>

namespace morvane {

class ChartCanvas;

class ChartNavigator : public QObject {
    Q_OBJECT

public:
    ChartNavigator(ChartCanvas& canvas, Scheduler& scheduler);

    const ViewportContract& contract() const { return _contract; }
    void set_contract(const ViewportContract& contract);

    // The resets do nothing without bars, and otherwise hand the prices back to the autofit.
    void reset_view_to_chart_end(int visible_bars, int right_margin_bars);
    void reset_view_to_last_zoom();
    // Shows `x` with the prices fitted to `candles`, or to all shown bars when there are none.
    void set_view_window(Range x, CandleSpan candles = {});
    // Shows a saved window with its own prices; the autofit resumes once the user moves on.
    void restore_window(const ViewRange& range);

    void zoom_step(Zoom direction);
    void zoom_to_box(QPointF scene_corner, QPointF opposite_corner);
    void pan_by(QPointF pixels);
    void set_x_range(Range x);
    void set_x_range_keeping_prices(Range x);
    void set_y_range(Range y);

    // While this holds, neither the autofit nor the live camera moves the window.
    bool user_owns_prices() const;
    void set_vertical_pan_enabled(bool enabled) { _vertical_pan_unlocked = enabled; }
    void maybe_autofit_visible_y();
    void reset_auto_fit_tracking() { _last_fit_x.reset(); }
    // The first move of the live camera after a framing can take bars out of sight that the fit
    // of the framing took in, so the prices are fitted once more after it.
    void live_camera_moved();

Q_SIGNALS:
    // A reset has ended any drag of an axis.
    void axis_gestures_reset();

private:
    void _apply_x_zoom_limits();
    void _reset_to(const Framing& framing);
    void _release_prices();
    void _fit_visible_prices();

    ChartCanvas& _canvas;
    ViewportContract _contract;
    bool _vertical_pan_unlocked = false;
    bool _manual_y_zoom_locked = false;
    std::optional<Range> _last_fit_x;
    Timer _fit_after_reset;
    bool _refit_after_camera = false;
};

} // namespace morvane
