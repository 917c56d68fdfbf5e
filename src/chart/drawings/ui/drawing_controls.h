// The widgets with which a trader works the drawings of one chart, and their controllers.
#pragma once

#include "chart/drawings/ui/properties/drawing_styler.h"
#include "chart/drawings/ui/properties/focus_panel.h"
#include "chart/drawings/ui/properties/panel_requests.h"
#include "chart/drawings/ui/toolbox/tools_panel.h"

namespace morvane::drawings {

// It stands beside the layer, which works without it.
struct DrawingControls {
    DrawingControls(ChartCanvas& canvas, DrawingsLayer& layer, Scheduler& scheduler, QWidget& view);

    ToolsPanel tools_panel;
    DrawingStyler styler;
    FocusPanel focus_panel;
    PanelRequests requests;
};

} // namespace morvane::drawings
