// A box dragged with Control and Shift held, to which the chart then zooms.
#pragma once

#include "chart/canvas/input_handler.h"

#include <QFrame>

namespace morvane {

class ChartCanvas;
class ChartNavigator;

class ZoomBox : public InputHandler {
public:
    ZoomBox(ChartCanvas& canvas, ChartNavigator& navigator);

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;
    void interrupt() override;

private:
    bool _running() const;
    QRect _box_to(QPointF scene_pos) const;

    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    QFrame _band;
    QPoint _origin;
};

} // namespace morvane
