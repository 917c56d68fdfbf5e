// The geometry keys of a stored shape.
#pragma once

#include "base/core/json_fwd.h"
#include "chart/drawings/model/geometry.h"

namespace morvane::drawings {

// Reads the keys of the form and takes them out of the shape's object. A missing or unreadable
// number counts as zero. When none of the keys is there, or one is infinite or beyond any date, the
// answer is `NoGeometry` and the object is left as it was.
Geometry take_geometry(Json& shape, GeometryForm form);

void write_geometry(Json& shape, const Geometry& geometry);

} // namespace morvane::drawings
