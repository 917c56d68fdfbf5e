// The strip at the right end of a trade line: its label with the running profit, its buttons and,
// for an entry line, a menu of further actions. It holds no trading logic: its owner says what it
// shows and what a click means.
#pragma once

#include "chart/canvas/chart_appearance.h"
#include "chart/plot/ui/plot_item.h"
#include "chart/trade_marks/strip_layout_policy.h"

#include <QFont>
#include <QHash>
#include <QPixmap>

#include <optional>

namespace morvane {

class ChartCanvas;
class ManagedTradeActionOverlayItem;

// The strips' owner keeps which of them are pressed and which have their menu open, so that a menu
// stays open while the strip is rebuilt, and the lines under the hand are not.
class StripOwner {
public:
    virtual StripState managed_trade_overlay_state(const QString& shape_id) const = 0;
    virtual bool managed_trade_menu_is_open(const QString& shape_id) const = 0;
    virtual void set_managed_trade_action_active(const QString& shape_id, bool pressed) = 0;
    virtual void set_managed_trade_menu_open(const QString& shape_id, bool open) = 0;
    // The strips laid out before this one, in the owner's order.
    virtual std::vector<StripNeighbour>
    sibling_overlay_items(const ManagedTradeActionOverlayItem& strip) const = 0;

protected:
    ~StripOwner() = default;
};

class ManagedTradeActionOverlayItem : public plot::PlotItem {
    Q_OBJECT

public:
    static constexpr double Z = 205.0;
    // A strip whose menu is open lies above the others, which would otherwise take the clicks
    // meant for its entries.
    static constexpr double MENU_Z = Z + 0.5;

    ManagedTradeActionOverlayItem(ChartCanvas& canvas, StripOwner& owner, QString shape_id);

    const QString& shape_id() const { return _shape_id; }
    const StripLayout& layout() const { return _layout; }
    const QString& role() const { return _role; }

    void set_theme(ThemeMode theme);
    // One layout pass among the strips as the owner has them.
    void sync_geometry() override;
    // The same among the given strips, which may include this one.
    // The owner that lays the strips out winners first knows the key of the winners laid out
    // before this one; without it the strip works it out from `others`.
    void lay_out_among(const std::vector<StripNeighbour>& others,
                       std::optional<std::size_t> winners_key = std::nullopt);
    StripNeighbour as_neighbour() const;
    void hide_menu();
    bool contains_scene_pos(QPointF scene_pos) const;
    // Forgets a press whose release will not come, and tells the owner that it ended.
    void cancel_press();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void action_requested(const QString& shape_id, const QString& action_id);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // A press whose release will not come, as when the item is hidden under the button.
    bool sceneEvent(QEvent* event) override;
    // Strips lie above every trade line, whoever stacks them, and an open menu above the strips.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void _paint_button(QPainter& painter, const QRectF& rect, const StripAction& action,
                       bool hovered) const;
    void _paint_label(QPainter& painter) const;
    const StripAction* _action(const QString& id) const;
    void _paint_strip(QPainter& painter) const;
    double _text_width(const QString& text);

    ChartCanvas& _canvas;
    StripOwner& _owner;
    QString _shape_id;
    ThemeMode _theme;
    QFont _font;
    StripState _state;
    StripLayout _layout;
    QString _role;
    QString _hover;
    std::optional<QString> _pressed;
    bool _press_reported = false;
    // The strip as last painted, in device pixels: a pan leaves it as it is.
    QPixmap _picture;
    StripLayout _picture_layout; // the layout painted, moved to the origin
    bool _picture_stale = true;
    // Whether the layout was made again since the last paint, and where that paint put it.
    bool _layout_unpainted = true;
    QPointF _picture_origin;
    QHash<QString, double> _text_widths;
    // What the last pass was given: the same again gives the same layout.
    struct Inputs {
        StripState state;
        QRectF plot;
        QRectF axis;
        std::optional<double> y;
        std::optional<double> floor;
        bool menu_open = false;
        std::size_t neighbours = 0;

        bool operator==(const Inputs&) const = default;
    };
    std::optional<Inputs> _inputs;
};

} // namespace morvane
