#include "chart/drawings/kinds/kind_spec.h"

namespace morvane::drawings {

const KindSpec& kind_spec(ShapeKind kind) {
    using enum GeometryForm;
    static const std::array<KindSpec, DRAWING_KINDS.size() + 1> specs{{
        {"hline", "Horizontal Line", AtPrice},
        {"vline", "Vertical Line", AtTime},
        {"trend", "Trend Line", TwoPoints},
        {"ray", "Ray", TwoPoints},
        {"arrow", "Arrow", TwoPoints},
        {"box", "Rectangle", TwoPoints},
        {"circle", "Circle", TwoPoints},
        {"text", "Text", Anchor},
        {"fib", "Fibonacci", TwoPoints},
        {"rr", "Risk / Reward", TwoPoints},
        {"ruler", "Ruler", TwoPoints},
        {"marker", "Marker", PointList},
        {"pen", "Pen", PointList},
        {"path", "Path", PointList},
        {"", "Drawing", None},
    }};
    return specs[static_cast<std::size_t>(kind)];
}

} // namespace morvane::drawings
