/*
 * Keeps one entry for each drawable shape, in the document's order, and gives it a graphics item
 * once it comes near the window, is selected or is a trade line. A document change takes the
 * focus, then the shapes, then builds the items that are lacking. Changes of bars or window adjust
 * the existing items before building more. Nothing is built until the chart's time index is ready.
 * Edits made on an item are passed on with the drawing's id.
 */
#include "chart/drawings/ui/drawing_renderer.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/pointer/hit_policy.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/items/item_factory.h"

namespace morvane::drawings {
namespace {

// In views beyond each edge. The first leaves room for labels; the second is wider, so that rocking
// the chart to and fro builds nothing twice.
constexpr double BUILD_MARGIN = 0.5;
constexpr double KEEP_MARGIN = 1.0;

} // namespace

void DrawingRenderer::Entry::show(const DrawingShape& shown, const ItemStatePlan& state) const {
    for (DrawingItem* each : {item.get(), action_item.get()}) {
        if (each)
            each->show(shown, state);
    }
}

// Calls through std::invoke, so an action may be a lambda or a pointer to a member such as
// &DrawingItem::follow_view.
template <class Action>
void DrawingRenderer::_for_each_item(Action action) {
    for (const Entry& entry : _entries) {
        if (entry.item)
            std::invoke(action, *entry.item);
        if (entry.action_item)
            std::invoke(action, *entry.action_item);
    }
}

DrawingRenderer::DrawingRenderer(ChartCanvas& canvas, const DrawingsDocument& document)
    : _canvas(canvas), _document(document) {
    connect(&document, &DrawingsDocument::changed, this, &DrawingRenderer::_render_drawings);
    connect(&canvas, &ChartCanvas::context_set, this, &DrawingRenderer::_follow_bars);
    connect(&canvas, &ChartCanvas::index_rebuilt, this, &DrawingRenderer::_follow_bars);
    connect(&canvas, &ChartCanvas::candles_changed, this, &DrawingRenderer::_on_candles_changed);
    connect(&canvas.plot().view_box(), &plot::ViewBox::mapping_changed, this,
            &DrawingRenderer::_follow_view);
    connect(&canvas, &ChartCanvas::controls_area_changed, this, &DrawingRenderer::_follow_view);
    for (const auto signal : {&ChartCanvas::appearance_changed, &ChartCanvas::price_format_changed,
                              &ChartCanvas::time_zone_changed})
        connect(&canvas, signal, this, [this] { _for_each_item(&DrawingItem::follow_appearance); });
}

DrawingItem* DrawingRenderer::item(const QString& id) const {
    const Entry* entry = _find(id);
    return entry ? entry->item.get() : nullptr;
}

QString DrawingRenderer::drawing_id_at_scene_pos(QPointF scene_pos) const {
    if (!_canvas.time_index_ready())
        return {};

    QList<ItemHit> hits;
    // The scene may hold parts that belong to no drawing here, so a part counts only if its id
    // leads to an item. The choice among several hits is left to the hit policy.
    for (const QGraphicsItem* part : _canvas.plot().plot_scene().items(scene_pos)) {
        const QString id = DrawingItem::shape_id_of(*part);
        if (const DrawingItem* owner = item(id))
            hits.append({id, owner->is_handle(*part)});
    }
    return drawings::drawing_id_at_scene_pos(_document.payload(), hits, frame_of(_canvas),
                                             scene_pos);
}

// An id that no entry has makes every item refuse the press; DrawingDrag::interrupt passes an
// empty one for this.
void DrawingRenderer::reserve_press_for(const QString& id) const {
    for (const Entry& entry : _entries) {
        if (entry.item)
            entry.item->set_takes_press(entry.shape.id == id);
    }
}

// The entry keeps its stored shape, which is what show_stored later goes back to.
void DrawingRenderer::show_live(const DrawingShape& shape) {
    if (const Entry* entry = _find(shape.id))
        entry->show(shape, drawing_item_state_plan(shape, _focus));
}

void DrawingRenderer::show_stored(const QString& id) {
    if (const Entry* entry = _find(id))
        show_live(entry->shape);
}

void DrawingRenderer::_render_drawings() {
    // The focus comes first, because the steps after it ask which drawing is moving and which is
    // selected.
    _take_focus();
    // While both lists share one buffer the shapes cannot have changed, so a change of focus alone
    // skips the comparison of every shape.
    if (!_shapes.isSharedWith(_document.payload().shapes))
        _take_shapes();
    _build_items_in_sight();
    Q_EMIT rendered();
}

void DrawingRenderer::_take_focus() {
    const DrawingFocus before = std::exchange(_focus, _document.focus());
    // Only drawings that were or now are selected or moving can look different, so no others are
    // visited.
    for (const QString& id :
         {before.selected_id, before.moving_id, _focus.selected_id, _focus.moving_id}) {
        const Entry* entry = _find(id);
        if (!entry || !entry->item)
            continue;
        // Only the state is passed, not the stored shape, as one of these drawings may be in the
        // middle of a drag.
        const ItemStatePlan state = drawing_item_state_plan(entry->shape, _focus);
        entry->item->set_state(state);
        if (entry->action_item)
            entry->action_item->set_state(state);
    }
}

// Of shapes that share an id the first is shown, being the one that edits find.
void DrawingRenderer::_take_shapes() {
    _shapes = _document.payload().shapes;
    std::vector<Entry> previous = std::exchange(_entries, {});
    const QHash<QString, std::size_t> previous_positions = std::exchange(_positions, {});
    _entries.reserve(static_cast<std::size_t>(_shapes.size()));

    for (const DrawingShape& shape : std::as_const(_shapes)) {
        if (!is_drawable(shape) || _positions.contains(shape.id))
            continue;
        // Positions count entries, not shapes: if the second of three shapes is not drawable, the
        // third gets position 1.
        const std::size_t position = _entries.size();
        _positions.insert(shape.id, position);

        const auto known = previous_positions.find(shape.id);
        Entry& entry = _entries.emplace_back();
        // Moving the old entry over keeps its item alive. A drawing that has changed kind under
        // the same id starts without one and gets a new item when it is next built. Entries not
        // moved over are destroyed with the old list, and their items with them.
        if (known != previous_positions.end() && previous[*known].shape.kind == shape.kind)
            entry = std::move(previous[*known]);
        if (entry.shape != shape)
            _take_shape(entry, shape);
        if (entry.item)
            entry.item->set_stack_position(position);
    }
}

void DrawingRenderer::_take_shape(Entry& entry, const DrawingShape& shape) {
    entry.shape = shape;
    entry.reach = drawing_reach(shape);
    entry.is_trade_line = is_managed_trade_overlay_shape(shape);
    // A drawing in mid-drag keeps showing its live shape; DrawingDrag calls show_stored when the
    // drag ends.
    if (entry.item && !_focus.is_moving(shape.id))
        entry.show(shape, drawing_item_state_plan(shape, _focus));
}

// A tick moves nothing. A new bar can: after a pause it takes the place of a later time.
void DrawingRenderer::_on_candles_changed() {
    if (_canvas.time_index_ready() && (!_landmark || _landmark->time != _newest_bar().time))
        _follow_bars();
}

void DrawingRenderer::_follow_bars() {
    // Items go but entries stay, so the drawings can be built again once the bars are there.
    // Clearing the landmark keeps the next bars from being measured against these, and the signal
    // lets DrawingDrag find its item gone and cancel.
    if (!_canvas.time_index_ready()) {
        _landmark.reset();
        for (Entry& entry : _entries) {
            entry.item.reset();
            entry.action_item.reset();
        }
        Q_EMIT rendered();
        return;
    }

    // Measures how far the bar that was newest last time has moved, so it must come before the
    // landmark is replaced. With 100 bars it stood at 99; if 50 older bars are then put in front,
    // it stands at 149 and a drag is shifted by 50. Without a landmark there is no shift.
    const double shift = _landmark ? frame_of(_canvas).plot_x(_landmark->time) - _landmark->x : 0.0;
    _landmark = _newest_bar();
    _for_each_item([shift](DrawingItem& item) {
        if (shift != 0.0)
            item.shift_drag(shift);
        item.follow_bars();
    });
    _build_items_in_sight();
    Q_EMIT rendered();
}

void DrawingRenderer::_follow_view() {
    const Reach kept = view_reach(frame_of(_canvas), KEEP_MARGIN);
    for (Entry& entry : _entries) {
        // The entry keeps its shape and reach, from which the item is built again when it comes
        // back near.
        if (entry.item && !entry.reach.meets(kept) && !_always_shown(entry))
            entry.item.reset();
    }
    _for_each_item(&DrawingItem::follow_view);
    _build_items_in_sight();
}

void DrawingRenderer::_build_items_in_sight() {
    if (!_canvas.time_index_ready())
        return;
    const Reach near = view_reach(frame_of(_canvas), BUILD_MARGIN);
    for (std::size_t position = 0; position < _entries.size(); ++position) {
        Entry& entry = _entries[position];
        // Entries that have an item are passed over, so this can follow any change without
        // building twice.
        if (!entry.item && (entry.reach.meets(near) || _always_shown(entry)))
            _build_item(entry, position);
    }
}

void DrawingRenderer::_build_item(Entry& entry, std::size_t position) {
    const ItemStatePlan state = drawing_item_state_plan(entry.shape, _focus);
    entry.item = create_drawing_item(_canvas, entry.shape, state);
    entry.item->set_stack_position(position);

    // The id is copied into the callbacks because the entry itself moves to a new list whenever
    // the shapes are taken again.
    const QString id = entry.shape.id;
    const DrawingItem* item = entry.item.get();
    connect(item, &DrawingItem::edit_started, this,
            [this, id](bool by_drag) { Q_EMIT edit_started(id, by_drag); });
    connect(item, &DrawingItem::edit_moved, this, [this, id] { Q_EMIT edit_moved(id); });
    connect(item, &DrawingItem::edit_finished, this, [this, id] { Q_EMIT edit_finished(id); });

    if (entry.is_trade_line && _action_items) {
        entry.action_item = _action_items(entry.shape);
        if (entry.action_item)
            entry.action_item->show(entry.shape, state);
    }
}

bool DrawingRenderer::_always_shown(const Entry& entry) const {
    return entry.is_trade_line || _focus.is_selected(entry.shape.id);
}

// The positions index into the entries, so the two must always be refilled together, as
// _take_shapes does.
const DrawingRenderer::Entry* DrawingRenderer::_find(const QString& id) const {
    const auto found = _positions.find(id);
    return found == _positions.end() ? nullptr : &_entries[*found];
}

// Needs at least one stored bar, so both callers check first that the time index is ready. The x
// is the bar's index: 99 for the last of 100.
DrawingRenderer::Landmark DrawingRenderer::_newest_bar() const {
    const CandleSpan bars = _canvas.series().stored();
    return {bars.back().time, static_cast<double>(bars.size() - 1)};
}

} // namespace morvane::drawings
