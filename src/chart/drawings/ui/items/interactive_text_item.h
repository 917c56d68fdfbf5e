// A text drawing. Its text is shown as typed, never as markup.
#pragma once

#include "chart/drawings/ui/items/drawing_item.h"

namespace morvane::plot {
class TextItem;
}

namespace morvane::drawings {

class InteractiveTextItem : public DrawingItem {
public:
    explicit InteractiveTextItem(ChartCanvas& canvas);

    Geometry live_geometry() const override;
    void shift_drag(double bars) override;

protected:
    void restyle() override;
    void place() override;
    QPainterPath outline() const override;

private:
    plot::TextItem* _text;
};

} // namespace morvane::drawings
