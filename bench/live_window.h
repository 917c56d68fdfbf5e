// The whole window on a temporary store, signed in to the stand-in, for the benchmarks that time
// it with live charts.
#pragma once

#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/loading_overlay.h"
#include "app/shell/ui/main_window.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/workstation.h"
#include "data/auth/credentials.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>

namespace morvane::test {

// Builds the window over `store`, signed in to the stand-in at `base_url`, and shows it at
// 1920 x 1080; its last workspace then loads. False if the sign-in could not be saved.
inline bool show_window(std::optional<Workstation>& workstation, const Clock& clock,
                        Scheduler& scheduler, const TemporaryStore& store, const QString& base_url,
                        const QString& token) {
    if (!save_credentials(store->state(), {.token = token}))
        return false;
    workstation.emplace(Environment{
        .clock = clock, .scheduler = scheduler, .store = store.shared(), .site = Site(base_url)});
    MainWindow& window = workstation->window();
    window.resize(1920, 1080);
    window.show();
    return true;
}

// Whether `count` charts are open and each has its bars, with its loading overlay gone.
inline bool charts_live(const OpenPanels& panels, int count) {
    return panels.count() == count && std::ranges::all_of(panels.all(), [](ChartPanel* panel) {
               const LoadableView* view = panel->loadable_view();
               return view && view->candle_count() > 0 && !panel->loading_overlay().isVisible();
           });
}

// Runs the event loop, moving the fake clock a little at each turn, until `done` or 60 s.
template <class Done>
bool run_until(FakeScheduler& scheduler, Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 60'000)
            return false;
        scheduler.advance(10ms);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace morvane::test
