/*
 * Connects the appearance, session, general and plan settings to the panels they shape and to the
 * commands that open their dialogs. Settings are applied when a panel opens, and some again when
 * its view attaches, since the view can come later. Theme changes, slot selection and session time
 * updates then keep the panels current. Two of the dialogs open through a guard that turns a
 * failure into a warning.
 */
#include "app/panel/ui/chart_panel.h"
#include "app/preferences/ui/authentication.h"
#include "app/preferences/ui/plans/plan_managers.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/guarded_call.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/loading_events.h"

namespace morvane {
namespace {

void open_or_warn(Services& s, const QString& title, const QString& failure_text,
                  const std::function<void()>& open) {
    // The opening runs inside the guard, and its error message is added to the failure text, which
    // is why the texts passed in end in ": ".
    if (const Result<> opened = guarded_call("open a settings dialog", open); !opened)
        MessageBoxes(s.window).warn(title, failure_text + opened.error().message);
}

void wire_appearance(Services& s) {
    QObject::connect(&s.panels, &OpenPanels::panel_opened, [&s](int slot, ChartPanel* panel) {
        // Applied at once, and once more from view_attached, so that a view which comes after its
        // panel is styled too.
        s.appearance.apply_to_panel(slot);
        QObject::connect(panel, &ChartPanel::properties_requested, &s.panels,
                         [&s, slot] { s.appearance.on_chart_properties(slot, s.window); });
    });
    QObject::connect(&s.panels, &OpenPanels::view_attached,
                     [&s](int slot) { s.appearance.apply_to_panel(slot); });
    // A theme change touches each panel's look, so the settings are applied to all of them again.
    QObject::connect(&s.theme, &CurrentTheme::changed, &s.panels,
                     [&s] { s.appearance.apply_chart_panel_settings_to_all(); });
    s.window.commands().bind(Command::ChartPanelSettings,
                             [&s] { s.appearance.open_chart_panel_settings(s.window); });
}

void wire_sessions(Services& s) {
    QObject::connect(&s.panels, &OpenPanels::panel_opened, [&s](int, ChartPanel* panel) {
        // The settings first: they say whether switching the sessions on asks the server for hours.
        s.sessions.apply_to_panel(*panel);
        s.switches.apply_to_panel(*panel);
    });

    // A selected slot may hold no panel, and then there is nothing to refresh.
    QObject::connect(&s.panels, &OpenPanels::selection_changed, &s.sessions, [&s](int slot) {
        if (ChartPanel* panel = s.panels.at(slot))
            s.sessions.refresh_panel_session_time_context(*panel);
    });
    QObject::connect(&s.loading.events(), &LoadingEvents::session_time_context_wanted, &s.sessions,
                     [&s](int slot, const Bars& bars) {
                         // The bars come with the signal, so the broker's offset is taken from the
                         // data that raised the wish.
                         if (ChartPanel* panel = s.panels.at(slot))
                             s.sessions.adopt_broker_offset(*panel, bars);
                     });
    QObject::connect(&s.session_times, &SessionTimesSource::session_times_updated, &s.sessions,
                     &SessionsController::on_panel_session_times_updated);

    s.window.commands().bind(Command::SessionsSettings, [&s] {
        open_or_warn(s, "Sessions", "Failed to open sessions settings: ", [&s] {
            s.sessions.open_sessions_settings(s.window);
        });
    });
}

void wire_general_settings(Services& s) {
    // Covers the panels present at this signal; a view attached on its own is tuned by the next
    // connection.
    QObject::connect(&s.panels, &OpenPanels::opened,
                     [&s] { s.general_settings.apply_perf_tuning_to_all(); });
    QObject::connect(&s.panels, &OpenPanels::view_attached, [&s](int slot) {
        s.general_settings.apply_perf_tuning_to_panel(*s.panels.at(slot));
    });
    QObject::connect(&s.general_settings, &GeneralSettingsController::sound_test_requested,
                     [&s](int sound_id) { s.alert_sounds.play_alert_sound(sound_id); });

    s.window.commands().bind(Command::GeneralSettings,
                             [&s] { s.general_settings.open_general_settings(s.window); });
    // The guard's body makes its own message boxes, which live only until open_authentication
    // returns.
    s.window.commands().bind(Command::Authentication, [&s] {
        open_or_warn(s, "Authentication", "Failed to open authentication: ", [&s] {
            MessageBoxes prompts(s.window);
            open_authentication(s.store->state(), s.scheduler, prompts, s.window);
        });
    });
}

void wire_plan_managers(Services& s) {
    s.window.commands().bind(Command::PlanManager, [&s] {
        // A local, so the plan manager must be done with the prompts when it returns. The cache
        // reset in the loading wiring shares ownership instead, because its answer comes later.
        MessageBoxes prompts(s.window);
        open_plan_manager(s.store->plans(), s.workspace, s.plan_selector, prompts, s.window);
    });
    s.window.commands().bind(Command::ReplyPlanManager, [&s] {
        MessageBoxes prompts(s.window);
        open_reply_plan_manager(*s.store, s.reply_plan, s.theme.mode(), s.clock, prompts, s.window);
    });
}

} // namespace

// Handlers of one signal run in the order they were connected, so a newly opened panel gets its
// appearance before its session settings.
void wire_preferences(Services& s) {
    wire_appearance(s);
    wire_sessions(s);
    wire_general_settings(s);
    wire_plan_managers(s);
}

} // namespace morvane
