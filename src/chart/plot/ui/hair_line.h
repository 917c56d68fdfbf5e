// A thin line across the data area that moves at nearly every turn, as a crosshair's does.
#pragma once

#include "chart/plot/ui/crisp_line.h"
#include "chart/plot/ui/plot_item.h"

#include <QPainterPath>

namespace morvane::plot {

// It repaints only the pixels that it leaves and those that it takes. A scene item's own repaint
// takes a pixel more on each side of its bounds, four columns for a line of one, and showing or
// hiding an item repaints all of its bounds; so its bounds are the data area, Qt never shows or
// hides it, and whether it is shown is its own.
class HairLine : public PlotItem {
    Q_OBJECT

public:
    HairLine(PlotWidget& plot, Qt::Orientation orientation);

    Qt::Orientation orientation() const { return _orientation; }
    // The y of a horizontal line, the x of a vertical one. A value that is not finite is ignored.
    double value() const { return _value; }
    void set_value(double value);
    // The width counts scene pixels.
    const QPen& pen() const { return _line.pen(); }
    void set_pen(const QPen& pen);
    bool shown() const { return _shown; }
    void set_shown(bool shown);

    // Empty, so that a search for the item under the pointer passes over it.
    QPainterPath shape() const override { return {}; }
    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    // The viewport's pixels that hold the line's device pixels.
    QRect _pixels() const;
    void _repaint_pixels() const;

    Qt::Orientation _orientation;
    double _value = 0.0;
    bool _shown = false;
    CrispLine _line;
};

} // namespace morvane::plot
