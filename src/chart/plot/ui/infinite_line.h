// A line across the whole data area at one x or y, which the user can drag when it is movable.
#pragma once

#include "chart/plot/ui/crisp_line.h"
#include "chart/plot/ui/stroked_item.h"

#include <optional>

namespace morvane::plot {

// Only the user's drags raise its signals; `set_value` raises none.
class InfiniteLine : public StrokedItem {
    Q_OBJECT

public:
    InfiniteLine(PlotWidget& plot, Qt::Orientation orientation);

    Qt::Orientation orientation() const { return _orientation; }
    // The y of a horizontal line, the x of a vertical one. A value that is not finite is ignored.
    double value() const { return _value; }
    void set_value(double value);

    void sync_geometry() override;
    bool mouse_drag(const DragEvent& event) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void position_changed();
    void position_change_finished();

private:
    QRectF _pick_band() const;
    double _scene_value() const;

    Qt::Orientation _orientation;
    double _value = 0.0;
    std::optional<double> _value_at_press;
    CrispLine _line;
};

} // namespace morvane::plot
