// Connects the open charts to what they keep and share: drawings, zoom and pan, and the crosshair.
#pragma once

#include "app/workspace/drawings/drawing_panels.h"
#include "app/workspace/drawings/drawings_persistence.h"
#include "app/workspace/saved_view_states.h"

#include <QObject>

namespace morvane {

class NativeChartView;
class OpenPanels;

class ChartSync final : public QObject, private DrawingPanels {
public:
    ChartSync(const std::shared_ptr<CandleStore>& store, OpenPanels& panels, Scheduler& scheduler);

    DrawingsPersistence& persistence() { return _persistence; }
    SavedViewStates& view_states() { return _view_states; }

    // Gives the slot's chart the saved zoom and pan of its pair, if any, for its next bars.
    void apply_view_state_to_panel(int slot);
    // For a reload in place. The saved view would not do: it lags behind a pan and behind the live
    // bars, and may be another chart's. Only a chart without bars falls back on it.
    void keep_shown_view(int slot);

private:
    drawings::PanelStates panel_states() const override;
    bool set_drawings_state(int slot, const drawings::DrawingsPayload& payload) override;

    void _attach(int slot, NativeChartView* view);
    void _share_crosshair(int source_slot, const QString& symbol, EpochSeconds time, double price,
                          bool visible);
    void _flush_open_chart_states();

    OpenPanels& _panels;
    DrawingsPersistence _persistence;
    SavedViewStates _view_states;
};

} // namespace morvane
