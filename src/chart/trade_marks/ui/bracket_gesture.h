// The drag out of a position's entry line, or a placed order's line, that sets the trade's stop or
// target: which of the two follows from the trade's side and the side of the entry pointed at.
#pragma once

#include "chart/canvas/input_handler.h"

#include <QString>
#include <optional>

namespace morvane {

class ChartCanvas;
class TradeMarksLayer;

namespace drawings {
class Magnet;
}
namespace plot {
class GuideLineItem;
}

class BracketGesture : public InputHandler {
public:
    // Only vertical movement starts it.
    static constexpr double START_DISTANCE = 3.0;

    BracketGesture(ChartCanvas& canvas, const drawings::Magnet& magnet, TradeMarksLayer& layer);

    bool held() const { return _drag.has_value(); }
    void cancel(bool notify);

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;
    void interrupt() override;

private:
    struct Drag {
        QString source_id;
        QString side;
        double entry = 0.0;
        double price = 0.0;
        QString role;
        QPointF start_scene;
        bool started = false;
    };

    void _show_preview(std::optional<double> price, const QString& role);

    ChartCanvas& _canvas;
    const drawings::Magnet& _magnet;
    TradeMarksLayer& _layer;
    plot::GuideLineItem* _preview;
    std::optional<Drag> _drag;
};

} // namespace morvane
