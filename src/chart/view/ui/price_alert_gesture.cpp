/*
 * Turns a right click in the canvas's alert area into a signal with pair and price, and leaves the
 * click unclaimed when it cannot.
 */
#include "chart/view/ui/price_alert_gesture.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "data/market/price.h"

namespace morvane {

bool PriceAlertGesture::context_menu(QPointF scene_pos) {
    InteractionState& interaction = _canvas.interaction();
    // The path tool has its own use for the right button.
    const bool drawing =
        interaction.is_active(Activity::Draft) || _canvas.tool_mode() == ToolMode::Path;
    if (drawing || interaction.context_menu_guard_active() ||
        !_canvas.is_in_price_alert_trigger_area(scene_pos))
        return false;

    // A height without a price becomes 0.0 and meets the same test as the rest.
    const double price = _canvas.price_for_scene_y(scene_pos.y()).value_or(0.0);
    const PairKey pair = _canvas.context();
    if (!is_price(price) || !pair.is_valid())
        return false;
    // Armed before the signal, so a click arriving while a slot still runs is refused above.
    interaction.arm_context_menu_guard();
    Q_EMIT price_alert_add_requested(pair.symbol, pair.timeframe, price);
    return true;
}

} // namespace morvane
