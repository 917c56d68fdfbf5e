// The two axes as handles: a drag along one zooms it about the centre of the window.
#pragma once

#include "chart/canvas/input_handler.h"
#include "chart/series/view_range.h"

#include <QObject>

namespace morvane {

class ChartCanvas;
class ChartNavigator;
class HistoryPager;

class TimeAxisDrag : public QObject, public InputHandler {
public:
    TimeAxisDrag(ChartCanvas& canvas, ChartNavigator& navigator, HistoryPager& history);

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;
    void interrupt() override;

private:
    bool _running() const;

    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    HistoryPager& _history;
    double _press_x = 0.0;
    Range _start_range;
};

// Once the user has touched the price scale, the prices are theirs until the view is reset.
class PriceScaleDrag : public QObject, public InputHandler {
public:
    PriceScaleDrag(ChartCanvas& canvas, ChartNavigator& navigator);

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;
    void interrupt() override;

    // For when the scale is hidden: ends a drag and locks vertical panning again.
    void cancel();

private:
    bool _running() const;
    void _finish();
    void _set_hovering(bool hovering);

    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    double _press_y = 0.0;
    Range _start_range;
    bool _hovering = false;
};

} // namespace morvane
