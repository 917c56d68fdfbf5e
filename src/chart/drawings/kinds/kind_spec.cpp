/*
 * Maps each kind of drawing to its record, through a table that is filled on the first call and
 * never changed. Callers get references into it, so they can keep them without copying.
 */
#include "chart/drawings/kinds/kind_spec.h"

#include "chart/drawings/kinds/kind_records.h"

#include <map>

namespace morvane::drawings {

const KindSpec& kind_spec(ShapeKind kind) {
    static const std::map<ShapeKind, KindSpec> specs{
        {ShapeKind::HLine, kinds::hline()},     {ShapeKind::VLine, kinds::vline()},
        {ShapeKind::Trend, kinds::trend()},     {ShapeKind::Ray, kinds::ray()},
        {ShapeKind::Arrow, kinds::arrow()},     {ShapeKind::Box, kinds::box()},
        {ShapeKind::Circle, kinds::circle()},   {ShapeKind::Text, kinds::text()},
        {ShapeKind::Fib, kinds::fib()},         {ShapeKind::RiskReward, kinds::risk_reward()},
        {ShapeKind::Ruler, kinds::ruler()},     {ShapeKind::Marker, kinds::marker()},
        {ShapeKind::Pen, kinds::pen()},         {ShapeKind::Path, kinds::path()},
        {ShapeKind::Unknown, kinds::unknown()},
    };
    // `at` throws for a kind without an entry, so a new `ShapeKind` must be added to the table
    // too.
    return specs.at(kind);
}

} // namespace morvane::drawings
