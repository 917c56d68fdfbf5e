// The clicks and drags that a plot makes out of raw mouse events. Positions are scene pixels.
#pragma once

#include <QPointF>
#include <Qt>

namespace morvane::plot {

struct ClickEvent {
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPointF scene_pos;
    bool double_click = false;
};

// A drag is one Start, any number of Moves, and one Finish or Cancel.
enum class DragPhase { Start, Move, Finish, Cancel };

struct DragEvent {
    DragPhase phase = DragPhase::Start;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPointF press_pos;
    QPointF last_pos; // of the previous event of this drag; the press for the first
    QPointF scene_pos;

    QPointF step() const { return scene_pos - last_pos; }
    QPointF travel() const { return scene_pos - press_pos; }
};

} // namespace morvane::plot
