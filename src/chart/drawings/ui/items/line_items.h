// The lines that run to the edge of the plot and mark their value on an axis.
#pragma once

#include "chart/drawings/ui/items/labelled_item.h"

namespace morvane {
// Declares the drawings that pair a line on the plot with a badge on an axis. A common base turns
// the line's drags into edit signals and colours the badge, while each subclass converts between
// its shape and its plot item. The part pointers are set once in the constructors, from
// add_part(), and are used without a null check, so the parts have to live as long as the drawing.
class LastPriceOverlayItem;
class TimeAxisOverlayItem;
} // namespace morvane

namespace morvane::plot {
class GuideLineItem;
class HorizontalRayItem;
} // namespace morvane::plot

namespace morvane::drawings {

// A subclass has to pass its draggable item to report_drags_of() in its constructor, or its drags
// raise no edit signals.
class AxisLineItem : public LabelledItem {
public:
    using LabelledItem::LabelledItem;

    void set_takes_press(bool takes) override;

protected:
    // Defined in the .cpp, so it can be instantiated only there. Line needs the signals pressed,
    // position_changed and position_change_finished.
    template <class Line>
    void report_drags_of(Line& line);
    void show_price(LastPriceOverlayItem& badge, std::optional<double> price) const;
    QColor badge_color() const;

private:
    // True from the first move after a press until the next press.
    bool _dragged = false;
};

class HLineItem : public AxisLineItem {
public:
    explicit HLineItem(ChartCanvas& canvas);

    Geometry live_geometry() const override;
    void cancel_drag() override;

protected:
    void restyle() override;
    void place() override;
    QPainterPath outline() const override;
    QString label_text() const override;
    LabelPlace label_place() const override;

private:
    // No value hides both the badge and the label.
    std::optional<double> _marked_price() const;

    plot::GuideLineItem* _line;
    LastPriceOverlayItem* _badge;
};

class VLineItem : public AxisLineItem {
public:
    explicit VLineItem(ChartCanvas& canvas);

    Geometry live_geometry() const override;
    void cancel_drag() override;

protected:
    void restyle() override;
    void place() override;
    QPainterPath outline() const override;
    LabelPlace label_place() const override;

private:
    void _show_time();

    plot::GuideLineItem* _line;
    TimeAxisOverlayItem* _badge;
};

class RayItem : public AxisLineItem {
public:
    explicit RayItem(ChartCanvas& canvas);

    Geometry live_geometry() const override;
    void shift_drag(double bars) override;
    void cancel_drag() override;
    bool is_handle(const QGraphicsItem& part) const override;

protected:
    void restyle() override;
    void place() override;
    QPainterPath outline() const override;
    QString label_text() const override;
    LabelPlace label_place() const override;

private:
    std::optional<double> _marked_price() const;

    plot::HorizontalRayItem* _ray;
    LastPriceOverlayItem* _badge;
};

} // namespace morvane::drawings
