#include "chart/trade_marks/ui/pending_strip_item.h"

#include "chart/trade_marks/ui/trade_action_strip.h"

namespace morvane {

PendingStripItem::PendingStripItem(ChartCanvas& canvas, StripOwner& owner, const QString& shape_id)
    : DrawingItem(canvas),
      _owner(owner),
      _strip(add_part(new TradeActionStrip(canvas, owner, shape_id), Level::OnAxis)) {}

// A strip that goes in the middle of a click leaves no press or open menu behind.
PendingStripItem::~PendingStripItem() {
    _strip->cancel_press();
    if (_owner.strip_menu_is_open(_strip->shape_id()))
        _owner.set_strip_menu_open(_strip->shape_id(), false);
}

void PendingStripItem::place() {
    _strip->sync_geometry();
}

void PendingStripItem::place_in_view() {
    _strip->sync_geometry();
}

} // namespace morvane
