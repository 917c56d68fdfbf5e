/*
 * Follows one press at a time from button down to release. A press starts undecided; a release
 * then makes it a click, and enough travel makes it a drag, which stays with one receiver until it
 * ends. Qt's own handling runs first in each mouse handler, so that `_note_press` can see whether
 * an item has grabbed the mouse. Handlers may cancel or discard items while they run, so `_press`
 * is cleared before final deliveries and items are held by weak pointers.
 */
#include "chart/plot/ui/plot_scene.h"

#include "chart/plot/ui/plot_item.h"
#include "chart/plot/ui/view_box.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>

#include <utility>

namespace morvane::plot {

PlotScene::PlotScene(ViewBox& view_box) : _view_box(view_box) {
    // Nearly every item moves with every pan, so an index would only ever be rebuilt.
    setItemIndexMethod(NoIndex);
}

PlotScene::~PlotScene() = default;

// A press that is still undecided is dropped without any event, and its release will not count as
// a click.
void PlotScene::cancel_drag() {
    if (_press)
        _end_drag(DragPhase::Cancel, _press->last_pos, {});
}

void PlotScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mousePressEvent(event);
    _note_press(*event, false);
}

void PlotScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mouseDoubleClickEvent(event);
    _note_press(*event, true);
}

void PlotScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mouseMoveEvent(event);
    if (_press)
        _follow(*event);
    Q_EMIT pointer_moved(event->scenePos());
}

void PlotScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mouseReleaseEvent(event);
    if (!_press || event->button() != _press->click.button)
        return;
    if (_press->receiver == Receiver::Undecided)
        _deliver_click();
    else
        _end_drag(DragPhase::Finish, event->scenePos(), event->modifiers());
}

void PlotScene::_note_press(const QGraphicsSceneMouseEvent& event, bool double_click) {
    if (_press) {
        const Qt::MouseButton first = _press->click.button;
        // A second button is ignored while the first is held. If the first is no longer down, or
        // is pressed again, its release was missed, and the old press is finished at its last
        // known position.
        if (first != event.button() && event.buttons().testFlag(first))
            return;
        _end_drag(DragPhase::Finish, _press->last_pos, event.modifiers());
    }
    if (mouseGrabberItem())
        return;

    Press press;
    press.click = {event.button(), event.modifiers(), event.scenePos(), double_click};
    press.last_pos = event.scenePos();
    for (QGraphicsItem* item : items(event.scenePos())) {
        if (auto* plot_item = qobject_cast<PlotItem*>(item->toGraphicsObject()))
            press.items_below.emplace_back(plot_item);
    }
    _press = std::move(press);
}

void PlotScene::_follow(const QGraphicsSceneMouseEvent& event) {
    // An event filter or a popup has swallowed the release.
    if (!event.buttons().testFlag(_press->click.button)) {
        _end_drag(DragPhase::Finish, _press->last_pos, event.modifiers());
        return;
    }
    const bool starting = _press->receiver == Receiver::Undecided;
    // From (10, 10), a move to (12, 12) is 2.8 px and does nothing; (13, 13) is 4.2 px and starts
    // the drag. Short moves leave `last_pos` at the press, so the start event covers the whole
    // way.
    if (starting && QLineF(_press->click.scene_pos, event.scenePos()).length() < DRAG_THRESHOLD_PX)
        return;

    // Built before `last_pos` is overwritten, because the event carries the previous position as
    // well.
    const DragEvent drag = _drag_event(starting ? DragPhase::Start : DragPhase::Move,
                                       event.scenePos(), event.modifiers());
    _press->last_pos = event.scenePos();
    if (starting)
        _start_drag(drag);
    else
        _deliver(_press->receiver, _press->dragged_item, drag);
}

// A handler may cancel the drag, so the press is recorded before each call and checked after it.
void PlotScene::_start_drag(const DragEvent& event) {
    _press->receiver = Receiver::Item;
    // The list is moved out first: a handler that cancels destroys `_press`, and with it a list
    // still being walked.
    for (const QPointer<PlotItem>& item : std::exchange(_press->items_below, {})) {
        if (!item || item->scene() != this)
            continue;
        // Set before the call, so that a cancel from inside the handler reaches this very item.
        _press->dragged_item = item;
        if (item->mouse_drag(event) || !_press)
            return;
    }
    _press->receiver = Receiver::ViewBox;
    _deliver(Receiver::ViewBox, nullptr, event);
}

void PlotScene::_end_drag(DragPhase phase, QPointF scene_pos, Qt::KeyboardModifiers modifiers) {
    // Reads `_press`, so it must come before the exchange. Once that has emptied `_press`, a
    // handler that calls `cancel_drag` finds nothing to end twice.
    const DragEvent event = _drag_event(phase, scene_pos, modifiers);
    const Press press = *std::exchange(_press, std::nullopt);
    _deliver(press.receiver, press.dragged_item, event);
}

void PlotScene::_deliver(Receiver receiver, PlotItem* item, const DragEvent& event) {
    if (receiver == Receiver::ViewBox)
        Q_EMIT _view_box.dragged(event);
    else if (receiver == Receiver::Item && item && item->scene() == this)
        item->mouse_drag(event);
}

void PlotScene::_deliver_click() {
    const Press press = *std::exchange(_press, std::nullopt);
    for (const QPointer<PlotItem>& item : press.items_below) {
        if (item && item->scene() == this && item->mouse_click(press.click))
            break;
    }
    Q_EMIT clicked(press.click);
}

DragEvent PlotScene::_drag_event(DragPhase phase, QPointF scene_pos,
                                 Qt::KeyboardModifiers modifiers) const {
    return {phase,    _press->click.button, modifiers, _press->click.scene_pos, _press->last_pos,
            scene_pos};
}

} // namespace morvane::plot
