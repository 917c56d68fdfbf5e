/*
 * Compares two versions of a drawing while ignoring tiny numeric differences. `values_equivalent`
 * is the full test: it hands geometry and style to their own tolerant comparisons and checks the
 * rest exactly. Styles are walked recursively as JSON.
 */
#include "chart/drawings/edit/equivalence.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "chart/drawings/layout/chart_frame.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

constexpr double TOLERANCE_PER_PRICE_STEP = 0.05;
constexpr double MIN_GEOMETRY_TOLERANCE = 1e-6 * BAR_STEP;
constexpr double STYLE_TOLERANCE = 1e-9;

bool json_equivalent(const Json& left, const Json& right);

bool is_numeric(const Json& value) {
    return value.is_number() || value.is_boolean();
}

// A key that `other` lacks is compared as null, so a null entry here matches an absent one.
bool fields_found_in(const Json& record, const Json& other) {
    for (const auto& entry : record.items()) {
        if (!json_equivalent(entry.value(), field(other, entry.key())))
            return false;
    }
    return true;
}

// Covers the direction that `fields_found_in` cannot see: a key with a value that only the second
// record has.
bool has_field_beyond(const Json& record, const Json& other) {
    for (const auto& entry : record.items()) {
        if (!entry.value().is_null() && field(other, entry.key()).is_null())
            return true;
    }
    return false;
}

bool json_equivalent(const Json& left, const Json& right) {
    // Numbers come first, so that 0.3 and 0.1 + 0.2 match instead of reaching the exact comparison
    // at the end.
    if (is_numeric(left) && is_numeric(right))
        return std::abs(as_number(left).value_or(0.0) - as_number(right).value_or(0.0)) <=
               STYLE_TOLERANCE;
    if (left.is_object() && right.is_object())
        return fields_found_in(left, right) && !has_field_beyond(right, left);
    if (left.is_array() && right.is_array())
        return std::equal(left.begin(), left.end(), right.begin(), right.end(), json_equivalent);
    return left == right;
}

} // namespace

bool geometry_equivalent(const Geometry& left, const Geometry& right, double price_min_move) {
    const double tolerance =
        std::max(TOLERANCE_PER_PRICE_STEP * price_step(price_min_move), MIN_GEOMETRY_TOLERANCE);
    // The form is checked as well, since two forms could hold the same numbers. Lists of different
    // length are unequal.
    return form_of(left) == form_of(right) &&
           std::ranges::equal(coordinates(left), coordinates(right),
                              [&](double a, double b) { return std::abs(a - b) <= tolerance; });
}

bool styles_equivalent(const ShapeStyle& left, const ShapeStyle& right) {
    return json_equivalent(left.json(), right.json());
}

bool values_equivalent(const DrawingShape& left, const DrawingShape& right, double price_min_move) {
    // With geometry and style taken from `right`, the exact comparison is left with only the other
    // fields.
    DrawingShape rest = left;
    rest.geometry = right.geometry;
    rest.style = right.style;
    return rest == right && styles_equivalent(left.style, right.style) &&
           geometry_equivalent(left.geometry, right.geometry, price_min_move);
}

} // namespace morvane::drawings
