// The base of drawings that can carry the label in their style.
#pragma once

#include "chart/drawings/layout/label_layout.h"
#include "chart/drawings/ui/items/drawing_item.h"

namespace morvane::drawings {

class AnnotationLabelItem;

class LabelledItem : public DrawingItem {
public:
    using DrawingItem::DrawingItem;

protected:
    virtual QString label_text() const;
    // Asked only while there is a text.
    virtual LabelPlace label_place() const = 0;

    void restyle() override;
    void place_in_view() override;

private:
    AnnotationLabelItem* _label = nullptr; // Most drawings never need one.
};

} // namespace morvane::drawings
