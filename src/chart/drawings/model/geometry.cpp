/*
 * Works on a geometry of whatever form through two visitors, one that moves it and one that lists
 * its numbers. The finiteness check runs on that list, so it covers exactly the numbers that the
 * reader reports. Rays get their own rule at the end.
 */
#include "chart/drawings/model/geometry.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

// Changes the alternative in place and never switches to another form. `shifted` owns the copy it
// works on, so the caller's geometry stays as it was.
struct Shifter {
    GeometryShift by;

    void operator()(NoGeometry&) const {}
    void operator()(AtPrice& level) const { level.price += by.price; }
    void operator()(AtTime& mark) const { mark.time += by.time; }
    void operator()(Anchor& anchor) const {
        anchor.time += by.time;
        anchor.price += by.price;
    }
    void operator()(TwoPoints& ends) const {
        (*this)(ends.first);
        (*this)(ends.second);
    }
    void operator()(PointList& list) const {
        for (StrokePoint& point : list.points) {
            point.time += static_cast<double>(by.time);
            point.price += by.price;
        }
    }
};

struct CoordinateReader {
    QList<double>& values;

    void operator()(const NoGeometry&) const {}
    void operator()(const AtPrice& level) const { values << level.price; }
    void operator()(const AtTime& mark) const { values << static_cast<double>(mark.time); }
    void operator()(const Anchor& anchor) const {
        values << static_cast<double>(anchor.time) << anchor.price;
    }
    void operator()(const TwoPoints& ends) const {
        (*this)(ends.first);
        (*this)(ends.second);
    }
    void operator()(const PointList& list) const {
        for (const StrokePoint& point : list.points)
            values << point.time << point.price;
    }
};

} // namespace

Geometry shifted(Geometry geometry, GeometryShift shift) {
    std::visit(Shifter{shift}, geometry);
    return geometry;
}

// Two points give first time, first price, second time, second price. `NoGeometry` gives an empty
// list, and so counts as finite.
QList<double> coordinates(const Geometry& geometry) {
    QList<double> values;
    std::visit(CoordinateReader{values}, geometry);
    return values;
}

bool is_finite(const Geometry& geometry) {
    return std::ranges::all_of(coordinates(geometry),
                               [](double value) { return std::isfinite(value); });
}

TwoPoints enforce_ray_geometry(TwoPoints ends, EpochSeconds timeframe_seconds) {
    // Only the times are swapped, so the first point's price decides. Points (300, 1.5) and (100,
    // 2.0) become (100, 1.5) and (300, 1.5).
    if (ends.second.time < ends.first.time)
        std::swap(ends.first.time, ends.second.time);
    // Equal times would leave no direction. The second moves one bar later, or one minute when the
    // timeframe is zero or negative.
    if (ends.second.time == ends.first.time)
        ends.second.time += timeframe_seconds > 0 ? timeframe_seconds : SECONDS_PER_MINUTE;
    ends.second.price = ends.first.price;
    return ends;
}

} // namespace morvane::drawings
