// The linear map between plot units (x grows rightwards, y upwards) and scene pixels.
#pragma once

#include <QPointF>
#include <QRectF>

namespace morvane::plot {

// A stretch of one axis, in plot units.
struct Range {
    double low = 0.0;
    double high = 1.0;

    static Range between(double a, double b) { return a <= b ? Range{a, b} : Range{b, a}; }
    static Range around(double center, double span) {
        return {center - span / 2.0, center + span / 2.0};
    }

    Range shifted(double by) const { return {low + by, high + by}; }
    Range widened(double margin) const { return {low - margin, high + margin}; }
    double span() const { return high - low; }
    double center() const { return (low + high) / 2.0; }
    bool operator==(const Range&) const = default;
};

// Works in doubles, not with a QTransform, which counts as singular at the scales of small prices.
// Both spans must be positive. An empty area maps every pixel to a corner of the ranges.
struct Mapping {
    Range x;
    Range y;
    QRectF area;

    double pixels_per_x() const { return area.width() / x.span(); }
    double pixels_per_y() const { return area.height() / y.span(); }
    double x_per_pixel() const { return area.width() > 0.0 ? x.span() / area.width() : 0.0; }
    double y_per_pixel() const { return area.height() > 0.0 ? y.span() / area.height() : 0.0; }

    double scene_x(double plot_x) const { return area.left() + (plot_x - x.low) * pixels_per_x(); }
    double scene_y(double plot_y) const { return area.top() + (y.high - plot_y) * pixels_per_y(); }
    double plot_x(double scene_x) const { return x.low + (scene_x - area.left()) * x_per_pixel(); }
    double plot_y(double scene_y) const { return y.high - (scene_y - area.top()) * y_per_pixel(); }

    QPointF to_scene(QPointF point) const { return {scene_x(point.x()), scene_y(point.y())}; }
    QPointF to_plot(QPointF point) const { return {plot_x(point.x()), plot_y(point.y())}; }

    // How far a pointer movement of so many pixels goes in plot units.
    QPointF to_plot_offset(QPointF pixels) const {
        return {pixels.x() * x_per_pixel(), -pixels.y() * y_per_pixel()};
    }

    // The visible ranges as a rectangle in plot units; its top() is the lowest y.
    QRectF visible_rect() const { return {x.low, y.low, x.span(), y.span()}; }
};

} // namespace morvane::plot
