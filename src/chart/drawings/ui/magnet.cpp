/*
 * Turns plot points into anchors, on candle prices while the switch is on, with the mode and radii
 * read from the canvas's tuning at each call.
 */
#include "chart/drawings/ui/magnet.h"

#include "chart/drawings/pointer/snap_policy.h"
#include "chart/drawings/ui/canvas_frame.h"

namespace morvane::drawings {

Magnet::Magnet(ChartCanvas& canvas) : _canvas(canvas) {
    // set_state() does not emit changed() itself; the signal comes by way of the canvas.
    connect(&canvas, &ChartCanvas::tuning_changed, this, &Magnet::changed);
}

MagnetMode Magnet::mode() const {
    return _canvas.tuning().magnet_mode;
}

double Magnet::radius_px(MagnetMode mode) const {
    const RenderTuning& tuning = _canvas.tuning();
    return mode == MagnetMode::Hard ? tuning.magnet_hard_px : tuning.magnet_soft_px;
}

// The change of tuning also has the crosshair look again.
void Magnet::set_state(bool enabled, std::optional<MagnetMode> mode) {
    // Set before the tuning, so that whatever runs on the change of tuning already reads the new
    // switch.
    _enabled = enabled;
    _canvas.set_tuning(_canvas.tuning().with({.magnet_mode = mode}));
}

Anchor Magnet::snap_point(QPointF plot_point) const {
    const ChartFrame frame = frame_of(_canvas);
    return _enabled ? magnet_snap_point(plot_point, _canvas.candles(), frame, radius_px(mode()))
                    : frame.anchor_at(plot_point);
}

QPointF Magnet::hover_point(QPointF plot_point) const {
    // The anchor is turned back into plot units. While off, the point returns as it came, not even
    // moved onto a bar.
    return _enabled ? frame_of(_canvas).plot_point(snap_point(plot_point)) : plot_point;
}

} // namespace morvane::drawings
