// Everything that differs by type of drawing, gathered in one record per type.
#pragma once

#include "chart/drawings/model/geometry.h"
#include "chart/drawings/model/shape_kind.h"

namespace morvane::drawings {

struct KindSpec {
    QString name;
    QString title;
    GeometryForm form = GeometryForm::None;
};

const KindSpec& kind_spec(ShapeKind kind);

} // namespace morvane::drawings
