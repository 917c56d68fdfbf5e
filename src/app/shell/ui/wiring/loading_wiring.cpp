/*
 * Connects the data server, the open panels and the main window to the chart loader. Panels and
 * views are wired as they open or attach, and each handler keeps the slot it was announced with. A
 * reconnect or newly preloaded history reloads charts through one filter that passes over replays,
 * while a changed source goes straight to a reload of all charts. Shutdown begins the loader's
 * close, waits until its data is written, then ends it.
 */
#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "chart/view/ui/native_chart_view.h"

#include <memory>

namespace morvane {
namespace {

// Nobody asked for these reloads, so they neither ask nor end a replay.
void reload_charts(Services& s, const LoadRequest& request,
                   const std::function<bool(const LoadablePanel&)>& is_wanted) {
    // The filter holds its own copy of is_wanted, so it does not lean on the reference parameter.
    s.loading.reload_charts_without_asking(request, [is_wanted](LoadablePanel& panel) {
        const LoadableView* view = panel.loadable_view();
        // The order matters: a panel without a view is dropped before the view is asked about
        // replay, and is_wanted sees only panels that passed both tests.
        return view && !view->is_in_replay() && is_wanted(panel);
    });
}

void wire_reloads(Services& s) {
    QObject::connect(&s.data_server, &DataServerLink::source_changed, &s.panels, [&s] {
        s.loading.reload_all_charts({.clear_existing = false, .reason = LoadReason::SourceChange});
    });

    // Captured by value below, because the handlers run long after this local is gone.
    constexpr LoadRequest in_place{.reset_view = false, .clear_existing = false};
    // A live chart's stream resumes by itself; one whose load failed meanwhile would stay empty.
    QObject::connect(&s.data_server, &DataServerLink::reconnected, &s.panels, [&s, in_place] {
        reload_charts(s, in_place, [](const LoadablePanel& panel) {
            return !panel.accepts_live_feed_packets();
        });
    });
    // Unlike a reconnect, preloaded history concerns live charts too, so the extra condition lets
    // each panel through.
    QObject::connect(&s.data_server, &DataServerLink::history_preloaded, &s.panels, [&s, in_place] {
        reload_charts(s, in_place, [](const LoadablePanel&) { return true; });
    });
}

void wire_older_bars(Services& s, int slot, NativeChartView& view) {
    QObject::connect(&view, &NativeChartView::history_before_requested, &s.panels,
                     [&s, slot](const QString& symbol, const QString& timeframe,
                                EpochSeconds before, int count, const QString& request_id) {
                         // The braces fill the request by position, so their order must match its
                         // fields.
                         s.loading.on_lazy_load_requested(
                             slot, {symbol, timeframe, before, count, request_id});
                     });
}

} // namespace

void wire_loading(Services& s) {
    QObject::connect(&s.window, &MainWindow::shown, &s.panels,
                     [&s] { s.loading.arm_startup_chart_init(); });
    QObject::connect(&s.panels, &OpenPanels::panel_opened, [&s](int slot, ChartPanel* panel) {
        QObject::connect(panel, &ChartPanel::load_data_requested, &s.panels,
                         [&s, slot] { s.loading.on_load_data(slot); });
    });
    // A view can arrive apart from its panel, so its request for older bars is wired here and not
    // in panel_opened.
    QObject::connect(&s.panels, &OpenPanels::view_attached,
                     [&s](int slot, NativeChartView* view) { wire_older_bars(s, slot, *view); });
    wire_reloads(s);

    // The command's answer comes after it returns.
    s.window.commands().bind(Command::ResetCache,
                             [&s, prompts = std::make_shared<MessageBoxes>(s.window)] {
                                 s.loading.on_reset_storage_cache(*prompts);
                             });
    // Without a limit: the days that the store has queued are the trader's history.
    s.shutdown.add(ShutdownStage::Loading,
                   WaitingStep{.begin = [&s] { s.loading.begin_close(); },
                               .is_done = [&s] { return s.loading.is_written(); },
                               .end = [&s](Millis) { s.loading.close(); }});
}

} // namespace morvane
