/*
 * Ties the theme, the status line, the toasts and the stop of workers and charts to the window. A
 * theme change runs inside the change frame and reaches the settings file and the chart panels
 * through the changed signal. Text put on the status bar goes to StatusMessages, whose toast
 * requests come back to show_toast, which finds the panel to display them. Labels are filled once
 * by hand after connecting, since a signal tells only of later changes.
 */
#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/status_toast.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/status_line.h"
#include "app/shell/ui/top_bar.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/trace.h"
#include "base/theming/ui/apply_theme.h"
#include "data/loading/chart_diagnostics.h"

#include <QApplication>

namespace morvane {
namespace {

constexpr Millis WORKERS_STOP_LIMIT = 6500ms;

void show_toast(const OpenPanels& panels, const ToastRequest& request) {
    ChartPanel* panel = panels.panel_for_toast(request.slot);
    // With no panel to carry it, the toast is dropped.
    if (!panel)
        return;
    // Any kind other than Error is shown as a success.
    const auto kind = request.kind == StatusKind::Error ? ToastKind::Error : ToastKind::Success;
    panel->toast().show_status_toast(request.message, kind, request.duration);
}

void wire_status_line(Services& s) {
    StatusLine* line = &s.window.status_line();
    const auto show_states = [&s, line] { line->show_connection_states(s.connections); };
    QObject::connect(&s.connections, &ConnectionStates::changed, line, show_states);
    show_states();

    ChartDiagnostics* diagnostics = &s.loading.diagnostics();
    const auto show_diagnostics = [diagnostics, line] {
        line->show_chart_diagnostics(diagnostics->source_label(), diagnostics->diagnostics_label());
    };
    QObject::connect(diagnostics, &ChartDiagnostics::labels_changed, line, show_diagnostics);
    show_diagnostics();

    QObject::connect(&s.feed_monitor, &FeedMonitor::speed_sampled, line, &StatusLine::show_speed);
    // The same sample also renews the diagnostics labels, which reach the line through
    // labels_changed if they differ or are announced again.
    QObject::connect(&s.feed_monitor, &FeedMonitor::speed_sampled, diagnostics,
                     &ChartDiagnostics::refresh_chart_diag_labels);
}

} // namespace

void wire_window(Services& s) {
    // The current theme is applied directly, before the handler below is connected, so starting up
    // does not write the theme back to the settings.
    apply_theme(*qApp, s.theme.mode());
    // The application's sheet first, then everything that restyles itself, then each widget once.
    s.theme.set_change_frame([&s](const std::function<void()>& change) {
        switch_theme_in_steps(*qApp, s.theme.mode(), change);
    });
    QObject::connect(&s.theme, &CurrentTheme::changed, &s.window, [&s](ThemeMode mode) {
        // The theme is already on screen when the save answers, so a failure is traced and the
        // user is not interrupted.
        s.settings_file.set_theme_mode(mode, &s.window, [](const Result<>& saved) {
            succeeded_or_traced("save the theme", saved);
        });
    });

    s.window.commands().bind(Command::About, [&s] { MessageBoxes(s.window).show_about(); });

    // The window hides at once; the objects behind it stop over the next turns of the event loop.
    QObject::connect(&s.window, &MainWindow::closing, &s.window, [&s] { s.shutdown.start(); });
    // The wait is split: is_done asks with a zero wait, end passes on what remains of the limit.
    s.shutdown.add(ShutdownStage::Workers,
                   WaitingStep{.is_done = [&s] { return s.workers.stop(0ms); },
                               .end = [&s](Millis left) { s.workers.stop(left); },
                               .limit = WORKERS_STOP_LIMIT});
}

void wire_workspace(Services& s) {
    QObject::connect(&s.theme, &CurrentTheme::changed, &s.panels, [&s](ThemeMode mode) {
        for (ChartPanel* panel : s.panels.all())
            panel->apply_theme(mode);
    });

    const auto show_reply_plan = [&s] {
        s.window.top_bar().set_reply_plan_name(s.reply_plan.active_name());
    };
    QObject::connect(&s.reply_plan, &ReplyPlanSelection::changed, &s.window, show_reply_plan);
    show_reply_plan();

    s.shutdown.add(ShutdownStage::Charts, [&s] { s.workspace.close(); });
}

void wire_status(Services& s) {
    wire_status_line(s);
    QObject::connect(&s.status, &StatusMessages::toast_requested, &s.panels,
                     [&s](const ToastRequest& request) { show_toast(s.panels, request); });

    // Whatever is put on the status bar itself, such as a status tip, becomes a toast as well.
    StatusLine* line = &s.window.status_line();
    QObject::connect(line, &QStatusBar::messageChanged, &s.status, [&s, line](const QString& text) {
        // Clearing the bar below reports an empty text through this same signal. Without this
        // check that would be shown as an empty message.
        if (text.isEmpty())
            return;
        s.status.show(text);
        // Posted, so that the bar is not cleared from within its own signal. The line is the
        // context of the call.
        s.scheduler.post(line, [line] { line->clearMessage(); });
    });
}

} // namespace morvane
