#include "chart/drawings/ui/items/item_factory.h"

#include "chart/drawings/ui/items/interactive_text_item.h"
#include "chart/drawings/ui/items/line_items.h"
#include "chart/drawings/ui/items/segment_items.h"
#include "chart/drawings/ui/items/stroke_items.h"
#include "chart/drawings/ui/items/zone_items.h"

namespace morvane::drawings {
namespace {

std::unique_ptr<DrawingItem> blank_item(ChartCanvas& canvas, ShapeKind kind) {
    switch (kind) {
    case ShapeKind::HLine:
        return std::make_unique<HLineItem>(canvas);
    case ShapeKind::VLine:
        return std::make_unique<VLineItem>(canvas);
    case ShapeKind::Ray:
        return std::make_unique<RayItem>(canvas);
    case ShapeKind::Trend:
        return std::make_unique<SegmentItem>(canvas);
    case ShapeKind::Arrow:
        return std::make_unique<ArrowItem>(canvas);
    case ShapeKind::Ruler:
        return std::make_unique<RulerItem>(canvas);
    case ShapeKind::Fib:
        return std::make_unique<LevelsItem>(canvas, fib_level_band_layout, fib_level_extent);
    case ShapeKind::RiskReward:
        return std::make_unique<LevelsItem>(canvas, rr_level_band_layout, rr_level_extent);
    case ShapeKind::Box:
        return std::make_unique<BoxItem>(canvas);
    case ShapeKind::Circle:
        return std::make_unique<CircleItem>(canvas);
    case ShapeKind::Text:
        return std::make_unique<InteractiveTextItem>(canvas);
    case ShapeKind::Marker:
    case ShapeKind::Pen:
        return std::make_unique<StrokeItem>(canvas);
    case ShapeKind::Path:
        return std::make_unique<EditablePathROI>(canvas);
    case ShapeKind::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<DrawingItem> create_drawing_item(ChartCanvas& canvas, const DrawingShape& shape,
                                                 const ItemStatePlan& state) {
    if (!is_drawable(shape))
        return nullptr;
    std::unique_ptr<DrawingItem> item = blank_item(canvas, shape.kind);
    item->show(shape, state);
    return item;
}

} // namespace morvane::drawings
