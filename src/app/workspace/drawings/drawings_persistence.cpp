#include "app/workspace/drawings/drawings_persistence.h"

#include "app/workspace/drawings/drawing_panels.h"
#include "base/core/scoped_flag.h"
#include "base/core/trace.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/saving/drawing_rows.h"
#include "data/market/symbol.h"
#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane {

using namespace drawings;

DrawingsPersistence::DrawingsPersistence(std::shared_ptr<CandleStore> store, DrawingPanels& panels,
                                         Scheduler& scheduler)
    : _store(std::move(store)), _panels(panels), _owned(_store, panels, scheduler) {}

void DrawingsPersistence::on_panel_drawings(int slot, const QString& reported_symbol,
                                            const QString& timeframe,
                                            const DrawingsPayload& reported) {
    const PanelStates panels = _panels.panel_states();
    const QString symbol = normalized_symbol(reported_symbol);
    if (_is_showing || slot < 0 || slot >= std::ssize(panels) || symbol.isEmpty())
        return;

    // A copy, since a listener may change the chart's own.
    const DrawingsPayload payload = reported;
    const QString previous = _charts[slot].symbol;
    if (std::ranges::all_of(payload.shapes, is_finite, &DrawingShape::geometry)) {
        _store_report(slot, symbol, payload.shapes);
        Q_EMIT drawings_reported(chart_id_of_slot(slot), symbol, normalized_timeframe(timeframe),
                                 payload);
    } else {
        trace_failure("save the drawings of " + symbol, {"a coordinate is not finite"});
    }

    // This also takes off the chart whatever was refused, which would spoil its next report too.
    broadcast_synced_drawings(symbol);
    if (panels[slot].symbol != symbol)
        broadcast_synced_drawings(panels[slot].symbol);
    // The panels that shared with it before it changed symbol.
    if (previous != symbol && previous != panels[slot].symbol)
        broadcast_synced_drawings(previous);
}

void DrawingsPersistence::on_panel_trade_positions(int slot, const QString& reported_symbol,
                                                   const DrawingsPayload& positions) {
    const QString symbol = normalized_symbol(reported_symbol);
    if (slot >= 0 && slot < std::ssize(_panels.panel_states()) && !symbol.isEmpty())
        Q_EMIT trade_positions_changed(chart_id_of_slot(slot), symbol, positions);
}

void DrawingsPersistence::apply_drawings_to_panel(int slot) {
    const PanelStates panels = _panels.panel_states();
    if (slot < 0 || slot >= std::ssize(panels) || panels[slot].symbol.isEmpty())
        return;
    const QString& symbol = panels[slot].symbol;
    const QString previous = _charts[slot].symbol;

    _owned.reload_if_empty(slot, symbol);
    broadcast_synced_drawings(symbol);
    if (previous != symbol)
        broadcast_synced_drawings(previous);
}

void DrawingsPersistence::broadcast_synced_drawings(const QString& symbol) {
    if (symbol.isEmpty())
        return;
    const SymbolDrawings& stored = _owned.load_owned_drawings(symbol);
    const PanelStates panels = _panels.panel_states();
    for (const int slot : slots_showing(panels, symbol))
        _show(slot, symbol, drawings_for_panel(stored, panels, slot));
}

void DrawingsPersistence::set_active_account_key(const QString& account_key) {
    if (std::exchange(_account_key, account_key) == account_key)
        return;
    for (const PanelState& panel : _panels.panel_states())
        broadcast_synced_drawings(panel.symbol);
}

void DrawingsPersistence::undo_last_deletion(const QString& symbol) {
    if (symbol.isEmpty())
        return;
    const SymbolDrawings& stored = _owned.load_owned_drawings(symbol);
    const std::optional<DrawingShape> shape = _take_last_deleted(symbol);
    if (!shape || stored.holds(shape->id))
        return;

    _owned.persist_owned_drawings(shape->owner_slot, symbol,
                                  stored.list(shape->owner_slot) << *shape);
    _owned.flush();
    _deleted[symbol].redo.push(*shape);
    broadcast_synced_drawings(symbol);
}

void DrawingsPersistence::redo_last_deletion(const QString& symbol) {
    const std::optional<DrawingShape> restored = _deleted[symbol].redo.pop();
    if (!restored)
        return;

    for (auto [slot, shapes] : _owned.load_owned_drawings(symbol).lists()) {
        shapes.removeIf([&](const DrawingShape& shape) { return shape.id == restored->id; });
        for (const DrawingShape& deleted : _owned.persist_owned_drawings(slot, symbol, shapes))
            _deleted[symbol].undo.push(deleted);
    }
    broadcast_synced_drawings(symbol);
}

void DrawingsPersistence::_store_report(int slot, const QString& symbol, ShapeList shapes) {
    ChartContent& chart = _charts[slot];
    ShapeIds held;
    if (chart.symbol == symbol) {
        held = std::exchange(chart.ids, payload_shape_ids({.shapes = shapes}));
    } else {
        // The chart is between two symbols, and what it was given belongs to the other.
        shapes.removeIf([&](const DrawingShape& shape) { return chart.ids.contains(shape.id); });
    }

    const PanelStates panels = _panels.panel_states();
    const OwnedLists lists = lists_after_report(_owned.load_owned_drawings(symbol).lists(), shapes,
                                                held, static_cast<int>(panels.size()));
    // Or deleting the last drawing would let a panel beside this one adopt others, which would
    // appear here from nowhere and cost this chart the step that undoes the deletion.
    if (panels[slot].symbol == symbol)
        _owned.mark_in_use(symbol, owners_shown_on(panels, slot));
    for (const auto& [owner, owned] : lists)
        _deleted[symbol].record(_owned.persist_owned_drawings(owner, symbol, owned));
    if (std::ranges::any_of(shapes, is_auto_rr_drawing_shape))
        _owned.flush();
}

void DrawingsPersistence::_show(int slot, const QString& symbol, const DrawingsPayload& payload) {
    const DrawingsPayload shown =
        filter_runtime_drawings_payload_for_active_account(payload, _account_key);
    // A report from the middle of the exchange could be of either state.
    const ScopedFlag showing(_is_showing);
    const bool has_chart = _panels.set_drawings_state(slot, shown);
    _charts[slot] = {symbol, has_chart ? payload_shape_ids(shown) : ShapeIds()};
}

std::optional<DrawingShape> DrawingsPersistence::_take_last_deleted(const QString& symbol) {
    if (std::optional<DrawingShape> shape = _deleted[symbol].undo.pop())
        return shape;
    const auto stored = read_last_deleted_drawing(*_store, symbol);
    return succeeded_or_traced("restore a drawing of " + symbol, stored) ? *stored : std::nullopt;
}

} // namespace morvane
