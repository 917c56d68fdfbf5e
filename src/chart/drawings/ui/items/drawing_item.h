// One drawing on a chart: the scene items that show its shape and that the trader drags.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/state/render_policy.h"

#include <QObject>
#include <QPainterPath>
#include <QPen>
#include <vector>

class QGraphicsItem;

namespace morvane {
class ChartCanvas;
}

namespace morvane::plot {
class PlotItem;
class RegionItem;
class StrokedItem;
} // namespace morvane::plot

namespace morvane::drawings {

class SelectionGlowItem;

// An item shows the shape that it is given and never changes the document: it only tells of an
// edit, and whoever listens hands it the edited shape back. It may be destroyed from within its
// signals.
class DrawingItem : public QObject {
    Q_OBJECT

public:
    explicit DrawingItem(ChartCanvas& canvas) : _canvas(canvas) {}
    ~DrawingItem() override;

    // The id of the drawing that a scene item is a part of; empty for any other item.
    static QString shape_id_of(const QGraphicsItem& item);

    const DrawingShape& shape() const { return _shape; }
    const ItemStatePlan& state() const { return _state; }
    // What its main part covers of the plot, in pixels.
    QRectF scene_rect() const;

    // The first call must be this one. The shape's kind never changes.
    void show(const DrawingShape& shape, const ItemStatePlan& state);
    // Leaves the item where the pointer has dragged it.
    void set_state(const ItemStatePlan& state);
    // Of two drawings at one depth, the one at the higher position lies on top.
    void set_stack_position(std::size_t position);

    // For when the chart's look, its bars, or its window has changed.
    void follow_appearance();
    void follow_bars();
    void follow_view();

    // Where the pointer has put it, on the chart's bars.
    virtual Geometry live_geometry() const { return _shape.geometry; }
    // Keeps the start of a drag on its bars when these are renumbered.
    virtual void shift_drag(double /*bars*/) {}
    // Ends a drag of the item's own without a signal. One that the scene delivers is the scene's to
    // cancel.
    virtual void cancel_drag() {}
    // A line takes a press before every other item under it, unless it is told to leave it.
    virtual void set_takes_press(bool /*takes*/) {}
    virtual bool is_handle(const QGraphicsItem& part) const;
    // Whether a vertex that can be edited lies there.
    virtual bool has_vertex_at(QPointF /*scene_pos*/) const { return false; }
    // Counts as an edit, and tells whether there was one.
    virtual bool insert_vertex(QPointF /*scene_pos*/) { return false; }

Q_SIGNALS:
    // A drag raises these in order; so does the insertion or removal of a vertex.
    void edit_started(bool by_drag);
    void edit_moved();
    void edit_finished();

protected:
    // Where a part lies among those of its drawing.
    enum class Level {
        Under,
        Main,
        Over, // Yet below the handles.
        OnAxis,
    };

    // Takes pens, fonts, texts and movability from the shape and the state.
    virtual void restyle() = 0;
    // Puts the main part on the shape's geometry.
    virtual void place() = 0;
    // Places what depends on the window as well, such as labels.
    virtual void place_in_view() {}
    // The line that glows while the drawing is selected, in pixels.
    virtual QPainterPath outline() const = 0;

    // The item takes its parts off the plot when it goes. The first is its main part.
    template <class Part>
    Part* add_part(Part* part, Level level) {
        _add_part(part, level);
        return part;
    }
    plot::PlotItem& main_part() const { return *_parts.front().item; }
    void style_line(plot::StrokedItem& line) const;
    void style_region(plot::RegionItem& region) const;
    void report_edits_of(plot::RegionItem& region);

    ChartCanvas& canvas() const { return _canvas; }
    ChartFrame frame() const;
    // As the drawing shows now.
    QPen pen() const;

private:
    struct Part {
        plot::PlotItem* item;
        Level level;
    };

    void _add_part(plot::PlotItem* item, Level level);
    void _restyle();
    void _stack_parts();

    ChartCanvas& _canvas;
    DrawingShape _shape;
    ItemStatePlan _state;
    std::size_t _stack_position = 0;
    std::vector<Part> _parts;
    SelectionGlowItem* _glow = nullptr;
};

} // namespace morvane::drawings
