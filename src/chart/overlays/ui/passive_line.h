// Makes a line across a chart that takes no input and is hidden until its owner shows it.
#pragma once

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/plot/ui/guide_line_item.h"

namespace morvane {

inline plot::GuideLineItem* new_passive_line(ChartCanvas& canvas, Qt::Orientation orientation,
                                             double z) {
    auto* line =
        new plot::GuideLineItem(canvas.plot(), orientation, plot::GuideLineItem::Interactive::No);
    line->setZValue(z);
    return line;
}

} // namespace morvane
