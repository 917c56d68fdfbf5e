// Where a drawing lies, in chart time and price, so that it stays on its bars whatever is loaded.
#pragma once

#include "base/core/time_units.h"

#include <QList>
#include <variant>

namespace morvane::drawings {

// The geometry of a shape that is kept but cannot be drawn.
struct NoGeometry {
    bool operator==(const NoGeometry&) const = default;
};

struct AtPrice {
    double price = 0.0;

    bool operator==(const AtPrice&) const = default;
};

struct AtTime {
    EpochSeconds time = 0;

    bool operator==(const AtTime&) const = default;
};

struct Anchor {
    EpochSeconds time = 0;
    double price = 0.0;

    bool operator==(const Anchor&) const = default;
};

struct TwoPoints {
    Anchor first;
    Anchor second;

    bool operator==(const TwoPoints&) const = default;
};

// Unlike an anchor, it may lie at a fraction of a second.
struct StrokePoint {
    double time = 0.0;
    double price = 0.0;

    bool operator==(const StrokePoint&) const = default;
};

struct PointList {
    QList<StrokePoint> points;

    bool operator==(const PointList&) const = default;
};

using Geometry = std::variant<NoGeometry, AtPrice, AtTime, Anchor, TwoPoints, PointList>;

// Names the alternatives of `Geometry`, in the same order.
enum class GeometryForm { None, AtPrice, AtTime, Anchor, TwoPoints, PointList };

inline GeometryForm form_of(const Geometry& geometry) {
    return static_cast<GeometryForm>(geometry.index());
}

struct GeometryShift {
    EpochSeconds time = 0;
    double price = 0.0;

    bool operator==(const GeometryShift&) const = default;
};

Geometry shifted(Geometry geometry, GeometryShift shift);

// Every time and every price of a geometry, in a fixed order, for comparing and checking.
QList<double> coordinates(const Geometry& geometry);

// Whether it can be stored and read back: JSON has no infinities.
bool is_finite(const Geometry& geometry);

// A ray is horizontal and points right. Its second point only records the direction.
TwoPoints enforce_ray_geometry(TwoPoints ends, EpochSeconds timeframe_seconds);

} // namespace morvane::drawings
