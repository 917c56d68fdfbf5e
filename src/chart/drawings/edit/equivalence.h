// Whether an edit changed a drawing by more than floating-point noise.
#pragma once

#include "chart/drawings/model/shape.h"

namespace morvane::drawings {

// Within a twentieth of the symbol's minimum move.
bool geometry_equivalent(const Geometry& left, const Geometry& right, double price_min_move);

// A null counts as an absent key. The price tolerance does not apply here: on a symbol that moves
// in whole points it would swallow a step of opacity.
bool styles_equivalent(const ShapeStyle& left, const ShapeStyle& right);

bool values_equivalent(const DrawingShape& left, const DrawingShape& right, double price_min_move);

} // namespace morvane::drawings
