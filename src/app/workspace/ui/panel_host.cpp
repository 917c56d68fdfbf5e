/*
 * Forwards the loader's calls to OpenPanels by slot, and the saved-view question to a replaceable
 * lookup.
 */
#include "app/workspace/ui/panel_host.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"

namespace morvane {

int PanelHost::panel_count() const {
    return _panels.count();
}

// Throws std::out_of_range for a slot that is not open, where OpenPanels::at would return null.
LoadablePanel& PanelHost::panel_at(int slot) {
    return *_panels.all().at(slot);
}

void PanelHost::apply_panel_runtime_after_body_attach(int slot) {
    _panels.announce_view(slot);
}

bool PanelHost::can_change_chart_context(const QString& question) {
    return _panels.can_change_chart_context(question);
}

bool PanelHost::has_saved_view_state(const QString& symbol, const QString& timeframe) {
    return _has_saved_view && _has_saved_view(symbol, timeframe);
}

} // namespace morvane
