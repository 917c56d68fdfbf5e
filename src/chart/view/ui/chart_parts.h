// Everything that makes up one chart view, and the two orders that span its layers.
#pragma once

#include "chart/alerts/ui/alerts_layer.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"
#include "chart/drawings/ui/drawing_controls.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/overlays/ui/chart_grid_overlay_item.h"
#include "chart/overlays/ui/chart_sessions_overlay_item.h"
#include "chart/overlays/ui/crosshair.h"
#include "chart/overlays/ui/price_lines.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "chart/view/ui/axis_drags.h"
#include "chart/view/ui/history_pager.h"
#include "chart/view/ui/input_dispatcher.h"
#include "chart/view/ui/live_camera.h"
#include "chart/view/ui/native_chart_view.h"
#include "chart/view/ui/pan_and_zoom.h"
#include "chart/view/ui/price_alert_gesture.h"
#include "chart/view/ui/timeframe_quick_input.h"
#include "chart/view/ui/view_state_keeper.h"
#include "chart/view/ui/zoom_box.h"

namespace morvane {

// A new layer is a member here and a line in `input_order` for each of its gestures. Only what must
// be placed after the price axis has its width needs a line in `refresh_layers`.
struct NativeChartView::Parts {
    Parts(NativeChartView& view, const Clock& clock, Scheduler& scheduler, ThemeMode theme);

    std::vector<InputHandler*> input_order();
    void refresh_after_range_change();
    void refresh_layers();

    ChartCanvas canvas;
    CandleIntake intake;
    ChartNavigator navigator;
    LiveCamera camera;
    HistoryPager history;
    ViewStateKeeper view_state;

    // The overlays follow the canvas by themselves. The two items belong to its plot.
    ChartGridOverlayItem* grid;
    ChartSessionsOverlayItem* sessions;
    LastPriceLine last_price;
    AskPriceLine ask_price;
    Crosshair crosshair;

    drawings::DrawingsLayer drawings_layer;
    drawings::DrawingControls drawing_controls;
    AlertsLayer alerts;
    TradeMarksLayer trade_marks;
    ChartReplayLayer replay;

    TimeframeQuickInput quick_input;
    PanAndZoom pan_and_zoom;
    TimeAxisDrag time_axis_drag;
    ZoomBox zoom_box;
    PriceScaleDrag price_scale_drag;
    PriceAlertGesture price_alert_gesture;

    // Last, so that no event reaches a layer that is still to be built or already gone.
    InputDispatcher dispatcher;
};

} // namespace morvane
