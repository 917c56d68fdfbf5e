// The base of items that are drawn on a chart and take no input.
#pragma once

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/overlays/overlay_geometry_policy.h"
#include "chart/plot/ui/plot_item.h"

#include <QPainterPath>

namespace morvane {

inline PlotRects plot_rects(const ChartCanvas& canvas) {
    return {canvas.plot_data_scene_rect(), canvas.right_axis_scene_rect(),
            canvas.bottom_axis_scene_rect()};
}

class OverlayItem : public plot::PlotItem {
public:
    OverlayItem(ChartCanvas& canvas, double z) : PlotItem(canvas.plot()), _canvas(canvas) {
        setZValue(z);
    }

    // Empty, so that a search for the item under the pointer passes over it.
    QPainterPath shape() const override { return {}; }

protected:
    const ChartCanvas& canvas() const { return _canvas; }

private:
    const ChartCanvas& _canvas;
};

} // namespace morvane
