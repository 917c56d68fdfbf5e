// The scene of a plot: tells clicks from drags and hands each to the item that wants it.
#pragma once

#include "chart/plot/ui/pointer_events.h"

#include <QGraphicsScene>
#include <QPointer>

#include <optional>
#include <vector>

namespace morvane::plot {

class PlotItem;
class ViewBox;

// Event filters come first, then items that accept Qt's own press. Only a press that none of them
// took becomes a click or a drag. These are offered to the plot items under the press, topmost
// first; a drag that no item takes goes to the view box.
class PlotScene : public QGraphicsScene {
    Q_OBJECT

public:
    // How far the pointer must travel for a press to become a drag.
    static constexpr double DRAG_THRESHOLD_PX = 4.0;

    explicit PlotScene(ViewBox& view_box);
    ~PlotScene() override;

    // Forgets the press in progress; a running drag ends with DragPhase::Cancel.
    void cancel_drag();

Q_SIGNALS:
    // Every click, after the items have had it.
    void clicked(const morvane::plot::ClickEvent& event);
    // Every move that no event filter consumed.
    void pointer_moved(QPointF scene_pos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    enum class Receiver { Undecided, Item, ViewBox };

    struct Press {
        ClickEvent click;
        QPointF last_pos;
        std::vector<QPointer<PlotItem>> items_below;
        Receiver receiver = Receiver::Undecided;
        QPointer<PlotItem> dragged_item;
    };

    void _note_press(const QGraphicsSceneMouseEvent& event, bool double_click);
    void _follow(const QGraphicsSceneMouseEvent& event);
    void _start_drag(const DragEvent& event);
    void _end_drag(DragPhase phase, QPointF scene_pos, Qt::KeyboardModifiers modifiers);
    void _deliver(Receiver receiver, PlotItem* item, const DragEvent& event);
    void _deliver_click();
    DragEvent _drag_event(DragPhase phase, QPointF scene_pos,
                          Qt::KeyboardModifiers modifiers) const;

    ViewBox& _view_box;
    std::optional<Press> _press;
};

} // namespace morvane::plot
