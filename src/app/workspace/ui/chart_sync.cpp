/*
 * Ties the open charts to stored drawings, saved views and a shared crosshair. OpenPanels drives
 * it: view_attached leads to _attach, which wires a chart's signals to the persistence, the view
 * states or the other charts, while save_wanted and then closed save the charts' state and drop
 * what was kept by slot. In the other direction, DrawingsPersistence reaches the charts through
 * the private DrawingPanels overrides, which look up the slot at each call.
 */
#include "app/workspace/ui/chart_sync.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/candle_store.h"

namespace morvane {

// _persistence receives *this before _view_states is built. The two overrides it can call use only
// _panels, which is declared, and so initialised, first.
ChartSync::ChartSync(const std::shared_ptr<CandleStore>& store, OpenPanels& panels,
                     Scheduler& scheduler)
    : _panels(panels), _persistence(store, *this, scheduler), _view_states(store->state()) {
    connect(&panels, &OpenPanels::panel_opened, this, [this](int slot, ChartPanel* panel) {
        connect(panel, &ChartPanel::sync_tools_toggled, this,
                [this, slot] { _persistence.apply_drawings_to_panel(slot); });
    });
    connect(&panels, &OpenPanels::view_attached, this, &ChartSync::_attach);
    connect(&panels, &OpenPanels::selection_changed, &_persistence,
            &DrawingsPersistence::apply_drawings_to_panel);
    connect(&panels, &OpenPanels::save_wanted, this, &ChartSync::_flush_open_chart_states);
    connect(&panels, &OpenPanels::closed, &_persistence, &DrawingsPersistence::forget_panels);
}

void ChartSync::apply_view_state_to_panel(int slot) {
    NativeChartView* view = _panels.view_at(slot);
    if (!view)
        return;
    // A chart was found, so the slot has a panel and at() is not null here.
    const ChartPanel& panel = *_panels.at(slot);
    const QString state = _view_states.get_saved_view_state({panel.symbol(), panel.timeframe()});
    if (!state.isEmpty())
        view->set_pending_view_state(state);
}

void ChartSync::keep_shown_view(int slot) {
    NativeChartView* view = _panels.view_at(slot);
    if (!view)
        return;
    if (const QString shown = view->get_view_state_json(); view_state_json_is_usable(shown))
        view->set_pending_view_state(shown);
    else
        apply_view_state_to_panel(slot);
}

// Entries follow slot order, so an entry's index is its slot. Panels without a chart are included.
drawings::PanelStates ChartSync::panel_states() const {
    drawings::PanelStates states;
    for (const ChartPanel* panel : _panels.all())
        states.push_back({panel->symbol(), panel->timeframe(), panel->sync_tools_enabled()});
    return states;
}

// False means that the slot has no chart and the payload went nowhere.
bool ChartSync::set_drawings_state(int slot, const drawings::DrawingsPayload& payload) {
    NativeChartView* view = _panels.view_at(slot);
    if (view)
        view->set_drawings_state(payload);
    return view != nullptr;
}

void ChartSync::_attach(int slot, NativeChartView* view) {
    connect(view, &NativeChartView::drawings_changed, this,
            [this, slot](const QString& symbol, const QString& timeframe,
                         const drawings::DrawingsPayload& payload) {
                _panels.note_interaction(slot);
                _persistence.on_panel_drawings(slot, symbol, timeframe, payload);
            });
    // Unlike the other handlers here, this one does not mark the slot as last interacted.
    connect(view, &NativeChartView::trade_positions_changed, this,
            [this, slot](const QString& symbol, const drawings::DrawingsPayload& positions) {
                _persistence.on_panel_trade_positions(slot, symbol, positions);
            });
    // The symbol is read when the request comes, so it is the panel's present one. Dereferencing
    // at(slot) relies on OpenPanels::close blocking the view's signals before it empties the list.
    connect(view, &NativeChartView::undo_requested, this, [this, slot] {
        _panels.note_interaction(slot);
        _persistence.undo_last_deletion(_panels.at(slot)->symbol());
    });
    connect(view, &NativeChartView::redo_requested, this, [this, slot] {
        _panels.note_interaction(slot);
        _persistence.redo_last_deletion(_panels.at(slot)->symbol());
    });
    // The key is the pair in the signal, since the panel's own selection may already have moved
    // on.
    connect(view, &NativeChartView::view_state_changed, this,
            [this, slot](const QString& symbol, const QString& timeframe, const QString& state) {
                _panels.note_interaction(slot);
                _view_states.remember({symbol, timeframe}, state);
            });
    connect(view, &NativeChartView::crosshair_moved, this,
            [this, slot](const QString& symbol, const QString&, EpochSeconds time, double price,
                         bool visible) {
                _panels.note_interaction(slot);
                _share_crosshair(slot, symbol, time, price, visible);
            });
    _persistence.apply_drawings_to_panel(slot);
}

// Matches on symbol alone, whatever the timeframe. With slots 0 and 2 on one symbol and slot 1 on
// another, a move in slot 0 reaches slot 2, while slot 1 has its external crosshair hidden, so
// none is left over from an earlier match.
void ChartSync::_share_crosshair(int source_slot, const QString& symbol, EpochSeconds time,
                                 double price, bool visible) {
    for (int slot = 0; slot < _panels.count(); ++slot) {
        NativeChartView* view = _panels.view_at(slot);
        if (!view || slot == source_slot)
            continue;
        if (_panels.at(slot)->symbol() == symbol)
            view->set_external_crosshair(time, price, visible);
        else
            view->set_external_crosshair(0, 0.0, false);
    }
}

// Runs on save_wanted, while the views can still be read; after closed the list is empty and
// nothing could be exported.
void ChartSync::_flush_open_chart_states() {
    for (const ChartPanel* panel : _panels.all()) {
        // The chart names the pair: the panel may be on one whose bars have not come yet.
        if (const NativeChartView* view = panel->view())
            _view_states.persist_view_export(view->canvas().context(), view->get_view_state_json());
    }
    _persistence.owned().flush();
}

} // namespace morvane
