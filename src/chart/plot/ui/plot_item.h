// The base of scene items that follow a plot's mapping and can take its clicks and drags.
#pragma once

#include "chart/plot/mapping.h"
#include "chart/plot/ui/pointer_events.h"

#include <QGraphicsObject>

namespace morvane::plot {

class PlotWidget;

// An item keeps its values in plot units but stays at the scene's origin, so its bounds, shape and
// painting are in pixels, and pens and text keep their size at every zoom. It is made with `new`,
// belongs to the plot from then on, and takes no mouse button or hover unless it asks for them.
class PlotItem : public QGraphicsObject {
    Q_OBJECT

public:
    explicit PlotItem(PlotWidget& plot);

    // Takes the item off the plot at once and deletes it later: its handler may be running.
    void discard();

    // Recomputes what depends on the mapping. Runs by itself whenever the mapping changes.
    virtual void sync_geometry() = 0;

    // True takes the click from the items below.
    virtual bool mouse_click(const ClickEvent&) { return false; }
    // True at DragPhase::Start takes the whole drag, even if the item is hidden meanwhile.
    virtual bool mouse_drag(const DragEvent&) { return false; }

    QRectF boundingRect() const final { return _bounds; }

Q_SIGNALS:
    void bounds_changed(const QRectF& previous);

protected:
    // A child, which its parent keeps in step with the mapping.
    explicit PlotItem(PlotItem* parent);

    PlotWidget& plot() const { return _plot; }
    const Mapping& mapping() const;

    // Also asks for a repaint. An item with empty bounds is neither painted nor hit.
    void set_bounds(const QRectF& bounds);
    // The same, for an item that paints inside the data area only.
    void set_bounds_within_area(const QRectF& bounds);
    void clip_to_area(QPainter& painter) const;

private:
    // What to repaint of the place where the item was, when it moves to `next`.
    QRectF _repainted_with(const QRectF& next) const;

    PlotWidget& _plot;
    QRectF _bounds;
};

} // namespace morvane::plot
