// A drawing as it stands in the database and on the clipboard.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"
#include "chart/drawings/model/shape.h"

#include <optional>

namespace morvane::drawings {

// Reads any object as a normalised shape, and nothing else. A shape that names no owner belongs to
// `home`, and one without an id gets "<type>-<random number>".
std::optional<DrawingShape> shape_from_json(Json value, ShapeHome home);

// Fails for geometry that is not finite, which would read back as other geometry.
Result<Json> shape_to_json(const DrawingShape& shape);

} // namespace morvane::drawings
