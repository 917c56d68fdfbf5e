// The Magic trade drag, from the entry price pressed to the stop price let go, and the measuring
// ruler that it shows; the cursor tool shows the same ruler while the button is held.
#pragma once

#include "chart/canvas/input_handler.h"
#include "chart/drawings/model/shape.h"

#include <QCursor>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsPixmapItem;

namespace morvane {

class ChartCanvas;
class TradeMarksLayer;

namespace drawings {
class DrawingItem;
class Magnet;
} // namespace drawings

class MagicGesture : public InputHandler {
public:
    // A Magic drag counts once the pointer has gone this far on either axis.
    static constexpr double START_DISTANCE = 3.0;

    MagicGesture(ChartCanvas& canvas, const drawings::Magnet& magnet, TradeMarksLayer& layer);
    ~MagicGesture() override;

    bool armed() const { return _armed; }
    bool held() const { return _drag.has_value(); }
    const QString& order_type() const { return _order_type; }
    // Any word but "limit" and "stop" is a market order.
    void set_armed(bool armed, const QString& order_type);
    // Ends a held drag; the tool stays armed.
    void cancel(bool notify);
    // The chart's crosshair stands aside while a ruler measures, and comes back after.
    void set_crosshair(std::function<void()> hide, std::function<void()> show) {
        _hide_crosshair = std::move(hide);
        _show_crosshair = std::move(show);
    }
    // Shows the cursor that the tool and the pointer call for.
    void refresh_cursor();

    bool press(const PointerEvent& event) override;
    bool move(const PointerEvent& event) override;
    bool release(const PointerEvent& event) override;
    bool claims(QPointF scene_pos) const override;
    void interrupt() override;

private:
    struct Drag {
        QPointF start_scene;
        double entry = 0.0;
        double stop = 0.0;
        bool started = false;
    };
    struct Ruler {
        bool magic = false;
        drawings::DrawingShape shape;
        std::unique_ptr<drawings::DrawingItem> item;
    };

    bool _can_start_at(QPointF scene_pos) const;
    std::optional<double> _price_at(QPointF scene_pos) const;
    void _finish();
    void _start_ruler(QPointF scene_pos, bool magic);
    void _move_ruler(QPointF scene_pos);
    void _end_ruler(bool restore_cursor);
    std::optional<drawings::Anchor> _ruler_point(QPointF scene_pos, bool magic) const;
    void _render_ruler();
    void _show_icon(std::optional<QPointF> scene_pos);
    QCursor _magic_cursor();

    ChartCanvas& _canvas;
    const drawings::Magnet& _magnet;
    TradeMarksLayer& _layer;
    bool _armed = false;
    QString _order_type = "market";
    std::optional<Drag> _drag;
    std::optional<Ruler> _ruler;
    QGraphicsPixmapItem* _icon = nullptr;
    QHash<QString, QCursor> _cursors;
    std::function<void()> _hide_crosshair;
    std::function<void()> _show_crosshair;
};

} // namespace morvane
