// The chart's everyday gestures: drag to pan, wheel or plus and minus to zoom, middle button for
// the crosshair.
#pragma once

#include "chart/canvas/input_handler.h"
#include "chart/plot/ui/pointer_events.h"

#include <QObject>

namespace morvane {

class ChartCanvas;
class ChartNavigator;
class HistoryPager;

class PanAndZoom : public QObject, public InputHandler {
public:
    PanAndZoom(ChartCanvas& canvas, ChartNavigator& navigator, HistoryPager& history);

    bool press(const PointerEvent& event) override;
    bool key_press(const QKeyEvent& event) override;

private:
    void _on_dragged(const plot::DragEvent& drag);
    void _on_wheel_turned(int delta);

    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    HistoryPager& _history;
};

} // namespace morvane
