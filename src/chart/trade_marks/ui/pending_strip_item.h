// The strip of a pending order's line, as the drawings show it beside the line.
#pragma once

#include "chart/drawings/ui/items/drawing_item.h"

namespace morvane {

class StripOwner;
class ManagedTradeActionOverlayItem;

class PendingStripItem : public drawings::DrawingItem {
    Q_OBJECT

public:
    PendingStripItem(ChartCanvas& canvas, StripOwner& owner, const QString& shape_id);
    ~PendingStripItem() override;

    ManagedTradeActionOverlayItem& strip() const { return *_strip; }

protected:
    void restyle() override {}
    void place() override;
    void place_in_view() override;
    QPainterPath outline() const override { return {}; }

private:
    StripOwner& _owner;
    ManagedTradeActionOverlayItem* _strip;
};

} // namespace morvane
