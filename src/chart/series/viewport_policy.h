// Decides how far a chart's window may reach, and where framing, zooming and panning put it.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/view_range.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace morvane {

inline constexpr int MIN_VISIBLE_BARS = 24;

// The user's default zoom and right margin, which also set the widest zoom-out.
struct ViewportContract {
    int default_visible_bars = 200;
    int right_margin_bars = 20;

    // At least 10 bars, 0 reading as the default, and no negative margin.
    static ViewportContract checked(int default_visible_bars, int right_margin_bars);

    int max_visible_bars() const;
};

struct XLimits {
    Range reach; // no window leaves it
    Range span;  // the narrowest and the widest window
};
XLimits x_zoom_limits_plan(std::size_t bar_count, const ViewportContract& contract);

// A window onto the newest bars, with the bars that its prices are fitted to.
struct Framing {
    Range x;
    CandleSpan candles;
};
std::optional<Framing> reset_view_edge_window_plan(CandleSpan candles, int visible_bars,
                                                   int right_margin_bars);
std::optional<Framing> reset_view_last_zoom_plan(CandleSpan candles, int zoom);

// One wheel notch or key press, about the centre of the window.
enum class Zoom { In, Out };
Range zoom_step_range(Range x, Zoom direction, double speed, const ViewportContract& contract);

// From two opposite corners in plot units; nothing for a box narrower than a bar.
std::optional<ViewRange> zoom_box_range_plan(QPointF corner, QPointF opposite, double price_step);

// The window after a drag by `pixels`. At a speed of 1 a drag across the whole `viewport`, axes
// included, moves the window by its span, so the candles move a little less far than the pointer;
// a speed of 0 holds an axis still.
ViewRange panned_range(const ViewRange& view, QPointF pixels, QSizeF viewport, QPointF speed,
                       double price_step);

// Dragging the time axis to the right, or the price axis upwards, zooms in about the centre of
// `start`.
Range time_axis_drag_range(Range start, double dx, double width, const ViewportContract& contract);
Range price_scale_drag_range(Range start, double dy, double height, double price_step);

} // namespace morvane
