/*
 * Moves geometry between its typed form and the keys of a shape's JSON object. Reading first
 * builds the whole geometry while a flag records whether each number was acceptable, and only then
 * removes the keys, so a refusal leaves the object complete. Writing uses the same key names, but
 * just one layout where reading accepts several.
 */
#include "chart/drawings/model/geometry_json.h"

#include "base/core/json.h"
#include "base/core/numbers.h"

#include <cmath>

namespace morvane::drawings {
namespace {

// Far beyond any date or price, yet small enough that neither a sum of times nor a price in pixels
// can overflow.
constexpr double MAX_COORDINATE = 1e15;

// A text such as "inf" or "1e999" converts to infinity and is caught here. Text that is no number
// converts to 0, which is finite, so it passes and counts as zero.
bool spells_non_finite(const Json& value) {
    if (value.is_number())
        return !std::isfinite(value.get<double>());
    return value.is_string() && !std::isfinite(as_text(value).toDouble());
}

// Serves one `take` only: once `_is_sound` is false, nothing sets it back.
class GeometryReader {
public:
    explicit GeometryReader(Json& shape) : _shape(shape) {}

    Geometry take(GeometryForm form) {
        switch (form) {
        case GeometryForm::AtPrice:
            return _taken(AtPrice{_coordinate(field(_shape, "p"))}, {"p"});
        case GeometryForm::AtTime:
            return _taken(AtTime{_time(field(_shape, "t"))}, {"t"});
        case GeometryForm::Anchor:
            return _taken(_anchor(_shape, "t", "p"), {"t", "p"});
        case GeometryForm::TwoPoints:
            return _taken(_two_points(), {"t1", "p1", "t2", "p2"});
        case GeometryForm::PointList:
            return _taken(_point_list(), {"points"});
        case GeometryForm::None:
            break;
        }
        return NoGeometry{};
    }

private:
    Geometry _taken(Geometry geometry, JsonKeys keys) {
        // The geometry argument is complete before this body runs, so the flag already covers all
        // its numbers. One key of the form is enough: with only "t1" present, the other three
        // coordinates are zero.
        if (!_is_sound || first_present(_shape, keys).is_null())
            return NoGeometry{};
        for (const std::string_view key : keys)
            _shape.erase(std::string(key));
        return geometry;
    }

    double _coordinate(const Json& value) {
        const double number = as_number(value).value_or(0.0);
        // One bad number spoils the whole geometry, whatever follows it. A value of 1e15 still
        // passes, 2e15 does not, and NaN fails the comparison too.
        _is_sound = _is_sound && !spells_non_finite(value) && std::abs(number) <= MAX_COORDINATE;
        return number;
    }

    EpochSeconds _time(const Json& value) { return round_to_int(_coordinate(value)); }

    Anchor _anchor(const Json& record, std::string_view time_key, std::string_view price_key) {
        return {_time(field(record, time_key)), _coordinate(field(record, price_key))};
    }

    // "p1" and "p2" are either objects with their own "t" and "p", or plain prices beside "t1" and
    // "t2". The nested layout needs both to be objects. It is written back flat.
    TwoPoints _two_points() {
        const Json& first = field(_shape, "p1");
        const Json& second = field(_shape, "p2");
        if (first.is_object() && second.is_object())
            return {_anchor(first, "t", "p"), _anchor(second, "t", "p")};
        return {_anchor(_shape, "t1", "p1"), _anchor(_shape, "t2", "p2")};
    }

    PointList _point_list() {
        const Json& entries = field(_shape, "points");
        PointList list;
        if (!entries.is_array()) {
            _is_sound = false;
            return list;
        }
        for (const Json& entry : entries) {
            // An entry that is neither an object nor an array of at least two is skipped, and the
            // rest of the stroke is kept.
            if (entry.is_object())
                _add_point(list, field(entry, "t"), field(entry, "p"), true);
            else if (entry.is_array() && entry.size() >= 2)
                _add_point(list, entry[0], entry[1], false);
        }
        return list;
    }

    // In an object a missing coordinate counts as zero, in a pair a null drops the point: {"t": 5}
    // gives (5, 0), while [5, null] gives nothing.
    void _add_point(PointList& list, const Json& time, const Json& price, bool null_is_zero) {
        const auto reads = [&](const Json& value) {
            return as_number(value) || (null_is_zero && value.is_null());
        };
        // Both coordinates are checked before the point may be dropped, so an infinite number in a
        // skipped entry still rejects the whole list.
        const StrokePoint point{_coordinate(time), _coordinate(price)};
        if (reads(time) && reads(price))
            list.points.append(point);
    }

    Json& _shape;
    bool _is_sound = true;
};

// Writes nothing for `NoGeometry`, so keys that could not be read are left for the caller to
// restore from the shape's other fields.
struct GeometryWriter {
    Json& shape;

    void operator()(const NoGeometry&) const {}
    void operator()(const AtPrice& level) const { shape["p"] = level.price; }
    void operator()(const AtTime& mark) const { shape["t"] = mark.time; }
    void operator()(const Anchor& anchor) const {
        shape["t"] = anchor.time;
        shape["p"] = anchor.price;
    }
    void operator()(const TwoPoints& ends) const {
        shape["t1"] = ends.first.time;
        shape["p1"] = ends.first.price;
        shape["t2"] = ends.second.time;
        shape["p2"] = ends.second.price;
    }
    void operator()(const PointList& list) const {
        Json points = Json::array();
        for (const StrokePoint& point : list.points)
            points.push_back(Json::array({point.time, point.price}));
        shape["points"] = std::move(points);
    }
};

} // namespace

Geometry take_geometry(Json& shape, GeometryForm form) {
    return GeometryReader(shape).take(form);
}

void write_geometry(Json& shape, const Geometry& geometry) {
    std::visit(GeometryWriter{shape}, geometry);
}

} // namespace morvane::drawings
