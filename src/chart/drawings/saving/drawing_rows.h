// A drawing as a row of the drawings table: its geometry in one column and the rest in another.
#pragma once

#include "base/core/result.h"
#include "chart/drawings/model/shape.h"
#include "data/storage/drawing_repository.h"

namespace morvane::drawings {

inline int chart_id_of_slot(int slot) {
    return slot + 1;
}

// The row belongs to the chart of the shape's owner.
Result<DrawingRow> split_shape_for_db(const DrawingShape& shape, const QString& symbol);

// Fails for a row without an id, or with a column that is no JSON object: saving what could be
// made of it would overwrite what it holds.
Result<DrawingShape> shape_from_db_parts(const DrawingRow& row);

} // namespace morvane::drawings
