// One drawing. It is a plain value that is cheap to copy and safe to hand to another thread.
#pragma once

#include "chart/drawings/model/geometry.h"
#include "chart/drawings/model/shape_kind.h"
#include "chart/drawings/model/shape_style.h"
#include "chart/drawings/model/shared_record.h"

#include <QString>
#include <optional>

namespace morvane::drawings {

inline constexpr char DEFAULT_DRAWING_TEXT[] = "Text";

// The times of a box from before it was extended to the chart's edge.
struct BoxBaseTimes {
    EpochSeconds first = 0;
    EpochSeconds second = 0;

    bool operator==(const BoxBaseTimes&) const = default;
};

struct DrawingShape {
    QString id;
    ShapeKind kind = ShapeKind::Unknown;
    int owner_slot = 0; // The panel that made it; stored as "src".
    bool locked = false;
    ShapeStyle style;
    Geometry geometry;
    QString text; // Of a text drawing. The label of another kind is in its style.
    std::optional<BoxBaseTimes> box_base;
    SharedRecord other_fields; // What was read but not understood, to be written back.

    // The geometry by form. Asking for a form that the shape does not have gives zeros.
    double price() const { return _as<AtPrice>().price; }
    EpochSeconds time() const { return _as<AtTime>().time; }
    Anchor anchor() const { return _as<Anchor>(); }
    TwoPoints ends() const { return _as<TwoPoints>(); }
    QList<StrokePoint> points() const { return _as<PointList>().points; }

    bool operator==(const DrawingShape&) const = default;

private:
    template <class Form>
    Form _as() const {
        const Form* form = std::get_if<Form>(&geometry);
        return form ? *form : Form{};
    }
};

// The lower-case type as stored, also for an unknown kind; "shape" when there is none.
QString shape_type_name(const DrawingShape& shape);

// False for an unknown kind, missing geometry and a stroke of fewer than two points.
bool is_drawable(const DrawingShape& shape);

// The id of a drawing made on a chart: "native-<slot>-" and 32 random hexadecimal digits.
QString generate_shape_id(int panel_slot);

// The chart that a shape enters.
struct ShapeHome {
    int panel_slot = 0;
    EpochSeconds timeframe_seconds = SECONDS_PER_MINUTE;
};

// Gives a shape what every drawing must have: an id, a text if it is one, a ray's direction and a
// second point for a stroke of one.
DrawingShape normalize_shape(DrawingShape shape, ShapeHome home);

// A new, unlocked and normalised drawing owned by the chart.
DrawingShape make_shape(ShapeKind kind, Geometry geometry, ShapeStyle style, ShapeHome home);

} // namespace morvane::drawings
