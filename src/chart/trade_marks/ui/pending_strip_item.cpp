#include "chart/trade_marks/ui/pending_strip_item.h"

#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"

namespace morvane {

PendingStripItem::PendingStripItem(ChartCanvas& canvas, StripOwner& owner, const QString& shape_id)
    : DrawingItem(canvas),
      _owner(owner),
      _strip(add_part(new ManagedTradeActionOverlayItem(canvas, owner, shape_id), Level::OnAxis)) {}

// A strip that goes in the middle of a click leaves no press or open menu behind.
PendingStripItem::~PendingStripItem() {
    _strip->cancel_press();
    if (_owner.managed_trade_menu_is_open(_strip->shape_id()))
        _owner.set_managed_trade_menu_open(_strip->shape_id(), false);
}

void PendingStripItem::place() {
    _strip->sync_geometry();
}

void PendingStripItem::place_in_view() {
    _strip->sync_geometry();
}

} // namespace morvane
