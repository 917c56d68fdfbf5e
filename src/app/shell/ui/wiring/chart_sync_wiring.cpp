/*
 * Connects chart loading to the stored drawings and views: when loading asks for them, drawings
 * are applied to the panel, a saved view is restored or the shown one is kept. It also registers
 * the shutdown step that writes out the drawings still waiting.
 */
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "app/workspace/drawings/owned_drawings.h"
#include "base/core/trace.h"
#include "data/loading/loading_events.h"

namespace morvane {

void wire_chart_sync(Services& s) {
    DrawingsPersistence& persistence = s.chart_sync.persistence();
    QObject::connect(&s.loading.events(), &LoadingEvents::drawings_wanted, &persistence,
                     &DrawingsPersistence::apply_drawings_to_panel);
    QObject::connect(&s.loading.events(), &LoadingEvents::saved_view_wanted, &s.chart_sync,
                     &ChartSync::apply_view_state_to_panel);
    QObject::connect(&s.loading.events(), &LoadingEvents::shown_view_wanted, &s.chart_sync,
                     &ChartSync::keep_shown_view);
    // A view state that is present but empty counts as not saved.
    s.panel_host.set_saved_view_lookup([&s](const QString& symbol, const QString& timeframe) {
        return !s.chart_sync.view_states().get_saved_view_state({symbol, timeframe}).isEmpty();
    });

    OwnedDrawings& owned = persistence.owned();
    // The step is done once flush_when_idle returns true. Its end closes the writer within the
    // time left, and a close that returns false is traced and not tried again here.
    s.shutdown.add(ShutdownStage::DrawingsWriter,
                   WaitingStep{.is_done = [&owned] { return owned.flush_when_idle(); },
                               .end =
                                   [&owned](Millis left) {
                                       if (!owned.close(left))
                                           trace_failure("save the drawings at close",
                                                         {"not all of them were written"});
                                   },
                               .limit = OwnedDrawings::CLOSE_WAIT});
}

} // namespace morvane
