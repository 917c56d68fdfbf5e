/*
 * Holds at most one drawing item for a shape outside the document, updating it in place or
 * building another in show(), while signals of the chart have the held item follow.
 */
#include "chart/drawings/ui/items/shape_preview.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/drawings/ui/items/item_factory.h"

namespace morvane::drawings {

ShapePreview::ShapePreview(ChartCanvas& canvas) : _canvas(canvas) {
    // The slots look up the item when the signal comes, so it may be replaced or cleared at any
    // time between signals; with none held they do nothing.
    const auto forward = [this](void (DrawingItem::*follow)()) {
        return [this, follow] {
            if (_item)
                (*_item.*follow)();
        };
    };
    connect(&canvas.plot().view_box(), &plot::ViewBox::mapping_changed, this,
            forward(&DrawingItem::follow_view));
    connect(&canvas, &ChartCanvas::candles_changed, this, forward(&DrawingItem::follow_bars));
    connect(&canvas, &ChartCanvas::appearance_changed, this,
            forward(&DrawingItem::follow_appearance));
}

void ShapePreview::show(DrawingShape shape, Look look) {
    // Without an id no press takes it for the drawing that it pictures.
    shape.id.clear();
    const bool selected = look == Look::Selected;
    const ItemStatePlan state{
        .selected = selected, .pen_selected = selected, .opacity = shape_render_opacity(shape)};
    // An item is kept for the same kind and a drawable shape. A Fib after a Text gets a new item,
    // and the assignment drops the old one.
    if (_item && _item->shape().kind == shape.kind && is_drawable(shape))
        _item->show(shape, state);
    else
        _item = create_drawing_item(_canvas, shape, state);
}

} // namespace morvane::drawings
