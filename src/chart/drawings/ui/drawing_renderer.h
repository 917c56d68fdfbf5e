// Keeps the items on a chart in step with its drawings, its bars and its window.
#pragma once

#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/layout/drawing_reach.h"
#include "chart/drawings/ui/items/drawing_item.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace morvane::drawings {

// An item is changed in place, and only when its own drawing has changed. Drawings far out of sight
// have no items; neither has any while the chart waits for the bars of its symbol and timeframe.
class DrawingRenderer : public QObject {
    Q_OBJECT

public:
    // Makes the buttons of a trade line, or null. They are shown the line's shape and state
    // whenever the line is, and live as long as its item.
    using ActionItemFactory = std::function<std::unique_ptr<DrawingItem>(const DrawingShape&)>;

    DrawingRenderer(ChartCanvas& canvas, const DrawingsDocument& document);

    // To be set before there are trade lines.
    void set_action_item_factory(ActionItemFactory factory) { _action_items = std::move(factory); }

    // Null for a drawing that has none. The pointer holds until the document or the chart changes.
    DrawingItem* item(const QString& id) const;
    // Empty where there is none.
    QString drawing_id_at_scene_pos(QPointF scene_pos) const;
    // Keeps the coming press from every other drawing, such as an order's line under a handle.
    void reserve_press_for(const QString& id) const;

    // Shows a drawing as it is being dragged, until it is shown as stored again.
    void show_live(const DrawingShape& shape);
    void show_stored(const QString& id);

Q_SIGNALS:
    // Items have come, gone or changed, other than by following the window.
    void rendered();
    // The edits of every item.
    void edit_started(const QString& id, bool by_drag);
    void edit_moved(const QString& id);
    void edit_finished(const QString& id);

private:
    struct Entry {
        DrawingShape shape;
        Reach reach;
        bool is_trade_line = false;
        std::unique_ptr<DrawingItem> item;
        std::unique_ptr<DrawingItem> action_item;

        void show(const DrawingShape& shown, const ItemStatePlan& state) const;
    };
    // The newest bar when the items were last placed.
    struct Landmark {
        EpochSeconds time = 0;
        double x = 0.0;
    };

    void _render_drawings();
    void _take_shapes();
    void _take_shape(Entry& entry, const DrawingShape& shape);
    void _take_focus();
    void _on_candles_changed();
    void _follow_bars();
    void _follow_view();
    void _build_items_in_sight();
    void _build_item(Entry& entry, std::size_t position);
    bool _always_shown(const Entry& entry) const;
    const Entry* _find(const QString& id) const;
    Landmark _newest_bar() const;
    template <class Action>
    void _for_each_item(Action action);

    ChartCanvas& _canvas;
    const DrawingsDocument& _document;
    ActionItemFactory _action_items;
    // The document as last rendered.
    ShapeList _shapes;
    DrawingFocus _focus;
    std::vector<Entry> _entries;
    QHash<QString, std::size_t> _positions;
    std::optional<Landmark> _landmark;
};

} // namespace morvane::drawings
