#include "chart/drawings/ui/gestures/select_gesture.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/ui/drawing_renderer.h"

namespace morvane::drawings {

bool SelectGesture::press(const PointerEvent& event) {
    if (!event.is_left())
        return false;
    InteractionState& interaction = _canvas.interaction();
    const bool picking =
        is_navigation_tool(_canvas.tool_mode()) && !interaction.is_active(Activity::Draft);
    const QString id = picking ? _renderer.drawing_id_at_scene_pos(event.scene_pos) : QString();
    if (id.isEmpty())
        _document.clear_selection();
    else
        _document.select(id);
    _renderer.reserve_press_for(id);

    DrawingItem* item = _renderer.item(id);
    if (!item || !item->state().can_move)
        return false;
    interaction.mark_active();
    return event.modifiers.testFlag(Qt::ControlModifier) && item->insert_vertex(event.scene_pos);
}

// A vertex opens its own menu at the release. Near the price axis an alert would come first.
bool SelectGesture::context_menu(QPointF scene_pos) {
    const DrawingItem* item = _renderer.item(_document.focus().selected_id);
    return item && item->has_vertex_at(scene_pos);
}

} // namespace morvane::drawings
