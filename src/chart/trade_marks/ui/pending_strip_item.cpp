#include "chart/trade_marks/ui/pending_strip_item.h"

#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"

namespace morvane {

PendingStripItem::PendingStripItem(ChartCanvas& canvas, StripOwner& owner, const QString& shape_id)
    : DrawingItem(canvas),
      _owner(owner),
      _strip(add_part(new ManagedTradeActionOverlayItem(canvas, owner, shape_id), Level::OnAxis)) {}

// A strip that goes in the middle of a click leaves no press or open menu behind. It asks the owner
// nothing: at shutdown the owner goes first, having closed what was open.
PendingStripItem::~PendingStripItem() {
    _strip->cancel_press();
    if (_strip->layout().menu_open)
        _owner.set_managed_trade_menu_open(_strip->shape_id(), false);
}

void PendingStripItem::place() {
    _strip->sync_geometry();
}

void PendingStripItem::place_in_view() {
    _strip->sync_geometry();
}

} // namespace morvane
