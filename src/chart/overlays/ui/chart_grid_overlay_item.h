// The dotted grid behind a chart's candles.
#pragma once

#include "chart/overlays/ui/overlay_item.h"
#include "chart/plot/ui/crisp_line.h"

namespace morvane {

class ChartGridOverlayItem : public OverlayItem {
    Q_OBJECT

public:
    explicit ChartGridOverlayItem(ChartCanvas& canvas);

    // Empties the bounds when the grid is off.
    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void _restyle();

    // Keeps the pen from _restyle(); paint() does not look at the appearance's pen itself.
    plot::CrispLine _line{plot::CrispLine::Edges::Soft};
};

} // namespace morvane
