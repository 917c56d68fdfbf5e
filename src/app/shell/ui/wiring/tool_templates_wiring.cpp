#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/trace.h"
#include "chart/drawings/templates/tool_theme_bridge.h"
#include "chart/view/ui/native_chart_view.h"

namespace morvane {

// All charts share one store. Should it not open, they still draw, in the built-in styles.
void wire_tool_templates(Services& s) {
    auto opened = drawings::ToolThemeBridge::open(s.store->db_path());
    if (!succeeded_or_traced("open the tool templates", opened))
        return;
    const std::shared_ptr<drawings::ToolThemeBridge> store = std::move(*opened);
    QObject::connect(&s.panels, &OpenPanels::view_attached,
                     [store](int, NativeChartView* view) { view->set_tool_templates(store); });
}

} // namespace morvane
