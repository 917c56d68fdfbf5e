// Makes the item that shows a drawing of each kind.
#pragma once

#include "chart/drawings/ui/items/drawing_item.h"

#include <memory>

namespace morvane::drawings {

// Null for a shape that cannot be drawn.
std::unique_ptr<DrawingItem> create_drawing_item(ChartCanvas& canvas, const DrawingShape& shape,
                                                 const ItemStatePlan& state);

} // namespace morvane::drawings
