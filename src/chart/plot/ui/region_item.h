// The base of figures that the user drags by their body and reshapes by round handles.
#pragma once

#include "chart/plot/ui/stroked_item.h"

#include <QPolygonF>
#include <optional>
#include <vector>

namespace morvane::plot {

class RegionHandle;

// Only the user's edits raise the signals; geometry set from code raises none. The body moves while
// the region is movable, and a handle while it is shown. A drag of a body that cannot move goes on
// to whatever lies below.
class RegionItem : public StrokedItem {
    Q_OBJECT

public:
    explicit RegionItem(PlotWidget& plot);

    // The points that define the figure, in plot units.
    const QPolygonF& points() const { return _points; }
    // Moves the figure and the start of its drag, for when the x axis is renumbered.
    void shift_x(double offset);

    // In plot units. Drags stop at these; geometry set from code is not held to them.
    void set_max_bounds(std::optional<QRectF> bounds) { _max_bounds = bounds; }
    // The width of the band around a line within which the pointer is on it.
    void set_pick_band(double pixels);

    const std::vector<RegionHandle*>& handles() const { return _handles; }
    void set_handles_visible(bool visible);
    void set_handle_style(double diameter, const QColor& color);

    bool dragging() const { return _drag.has_value(); }

    void sync_geometry() override;
    bool mouse_click(const ClickEvent& event) override;
    bool mouse_drag(const DragEvent& event) override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void clicked();
    // A drag, or the insertion or removal of a vertex, raises these three in order. A cancelled
    // drag puts the figure back and raises no `change_finished`.
    void change_started();
    void changed();
    void change_finished();

protected:
    void store_points(const QPolygonF& points);
    // The same as an edit by the user.
    void edit_points(const QPolygonF& points);
    QPainterPath band_around(const QPainterPath& line) const;

    // By default the figure is a line through its points with a handle on each.
    virtual QPolygonF handle_points(const QPolygonF& points) const { return points; }
    virtual QPolygonF with_handle_at(QPolygonF points, int handle, QPointF position) const;
    virtual void draw(QPainter& painter);
    virtual bool handle_click(int handle, const ClickEvent& event);

private:
    friend class RegionHandle;

    struct Drag {
        QPolygonF points_at_press;
        // In plot units, so that what was grabbed stays under the pointer through a zoom.
        QPointF press;
        std::optional<int> handle;
    };

    bool follow_drag(const DragEvent& event, std::optional<int> handle);
    QPolygonF _dragged_points(QPointF offset) const;
    void _match_handles_to_points();

    QPolygonF _points;
    QRectF _extent;
    std::optional<QRectF> _max_bounds;
    std::optional<Drag> _drag;
    double _pick_band = 8.0;
    std::vector<RegionHandle*> _handles;
    bool _handles_visible = true;
    double _handle_diameter = 12.0;
    QColor _handle_color = Qt::white;
};

} // namespace morvane::plot
