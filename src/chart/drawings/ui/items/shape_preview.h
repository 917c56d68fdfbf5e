// A picture of a shape that is not in the document, such as a draft. It cannot be moved.
#pragma once

#include "chart/drawings/ui/items/drawing_item.h"

#include <QObject>
#include <memory>

namespace morvane::drawings {

// It keeps up with the chart by itself.
class ShapePreview : public QObject {
public:
    enum class Look { Plain, Selected };

    explicit ShapePreview(ChartCanvas& canvas);

    void show(DrawingShape shape, Look look = Look::Plain);
    void clear() { _item.reset(); }

private:
    ChartCanvas& _canvas;
    std::unique_ptr<DrawingItem> _item;
};

} // namespace morvane::drawings
