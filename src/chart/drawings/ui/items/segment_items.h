// The drawings that are a line between two handles: trend line, arrow, ruler, and those with
// levels.
#pragma once

#include "chart/drawings/layout/level_layout.h"
#include "chart/drawings/ui/items/labelled_item.h"

namespace morvane::plot {
class PolygonItem;
class SegmentRegion;
} // namespace morvane::plot

namespace morvane::drawings {

class LevelBandOverlayItem;

// As it stands, this is the trend line.
class SegmentItem : public LabelledItem {
public:
    explicit SegmentItem(ChartCanvas& canvas);

    Geometry live_geometry() const override;
    void shift_drag(double bars) override;

protected:
    void restyle() override;
    void place() override;
    QPainterPath outline() const override;
    LabelPlace label_place() const override;

    plot::SegmentRegion& segment() const { return *_segment; }
    QLineF scene_line() const;

private:
    plot::SegmentRegion* _segment;
};

class ArrowItem : public SegmentItem {
public:
    explicit ArrowItem(ChartCanvas& canvas);

protected:
    void restyle() override;
    void place_in_view() override;
    QString label_text() const override { return {}; }

private:
    plot::PolygonItem* _head;
};

class RulerItem : public SegmentItem {
public:
    explicit RulerItem(ChartCanvas& canvas);

protected:
    void restyle() override;
    void place() override;
    QString label_text() const override { return {}; }

private:
    void _show_measurement();

    AnnotationLabelItem* _measurement;
};

// A Fibonacci or a risk/reward drawing, by the two functions that it is given.
class LevelsItem : public SegmentItem {
public:
    using Layout = LevelBandLayout (*)(const DrawingShape&, const ChartFrame&,
                                       const LevelBandLook&);
    using Extent = LevelExtent (*)(const DrawingShape&, const ChartFrame&);

    LevelsItem(ChartCanvas& canvas, Layout layout, Extent extent);

protected:
    void place_in_view() override;
    QPainterPath outline() const override;
    QString label_text() const override { return {}; }

private:
    Layout _layout;
    Extent _extent;
    LevelBandOverlayItem* _band;
};

} // namespace morvane::drawings
