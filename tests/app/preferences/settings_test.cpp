/*
 * Drives the settings dialogs of a launched workstation and checks three things: open charts take
 * a change at once, the window never waits for the disk or the store, and the next start finds
 * what was saved. A test hands its clicks to in_next_dialog(), triggers the command that opens the
 * dialog, then reads the result from the charts, the store or the settings file. Calling start()
 * again is the restart. Failures are provoked with refusing triggers, renamed tables or a blocked
 * path, and are counted in `toasts`. Two tests near the end work on the time zone widgets without
 * a workstation.
 */
#include "app/panel/panel_sessions.h"
#include "app/preferences/ui/authentication.h"
#include "app/preferences/ui/settings/general_settings_dialog.h"
#include "app/preferences/ui/settings/real_server_settings_dialog.h"
#include "app/preferences/ui/settings/sessions_settings_dialog.h"
#include "app/preferences/ui/settings/time_zone_combo_box.h"
#include "app/preferences/zone_labels.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/view/ui/native_chart_view.h"
#include "dialog_driver.h"
#include "support/disk_syncs.h"
#include "support/held_database.h"
#include "support/workstation_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <latch>
#include <optional>

namespace morvane {
namespace {

// Buttons spell this colour "#0B0F14", so pick_color() gets that upper-case text while colours are
// compared with this value.
const QColor NIGHT_BACKGROUND("#0b0f14");

// Tests call start() themselves, so that they can first fill the store with what the launch is to
// read.
class SettingsTest : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        // Slot 0 is the EURUSD M5 chart, slot 1 the XAUUSD H1 chart.
        add_plan("HC2", {{"EURUSD", "M5"}, {"XAUUSD", "H1"}});
    }

    // Also serves as the restart: a second call launches again over the same store. Canvases and
    // dialogs of the earlier window must then be fetched anew.
    void start() {
        launch();
        // Connected at each launch, as the connection belongs to that run's status object.
        // `toasts` is not emptied here, so counts run on across restarts.
        QObject::connect(&app().status, &StatusMessages::toast_requested,
                         [this](const ToastRequest& toast) { toasts << toast.message; });
        // A panel may have no view yet when launch() returns, and canvas() dereferences it. A
        // failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(eventually([&] { return panel(0).view() && panel(1).view(); }));
    }

    // For a modal dialog this returns only once the dialog has closed, so its steps must be given
    // to in_next_dialog() beforehand.
    void run(Command command) { window().commands().action(command)->trigger(); }
    const ChartCanvas& canvas(int slot) { return panel(slot).view()->canvas(); }
    QColor background(int slot) { return canvas(slot).appearance().background_color(); }
    const SessionsConfig& sessions(int slot) { return panel(slot).sessions().config(); }

    // This dialog does not block: the command returns with it open, so tests work on it directly.
    QDialog& open_sessions() {
        run(Command::SessionsSettings);
        return child<SessionsSettingsDialog>(window());
    }

    QStringList toasts;
};

TEST_F(SettingsTest, ChartColoursArePreviewedAndStayOnlyWhenSaved) {
    start();
    // Nothing here clicks Save, so the blue seen on slot 1 is a preview that must be gone once the
    // dialog has closed.
    in_next_dialog([&](QDialog& dialog) {
        pick_color(dialog, "#0B0F14", Qt::blue);
        EXPECT_EQ(background(1), Qt::blue);
    });
    run(Command::ChartPanelSettings);
    EXPECT_EQ(background(1), NIGHT_BACKGROUND);
    EXPECT_EQ(store->state().get_state("chart_panel_settings"), "");

    in_next_dialog([&](QDialog& dialog) {
        pick_color(dialog, "#0B0F14", Qt::blue);
        pick_color(dialog, "#FFFFFF", QColor("#1a2b3c"));
        click(dialog, "Save");
    });
    run(Command::ChartPanelSettings);
    start();
    EXPECT_EQ(background(0), Qt::blue);
    // 0x1a, 0x2b and 0x3c are 26, 43 and 60. The picked colour is opaque, so the alpha of 15 shows
    // that the grid takes only red, green and blue from the pick.
    EXPECT_EQ(canvas(1).appearance().panel.grid_color, QColor(26, 43, 60, 15));

    // Reset is a preview as well: the night colour shows while the dialog is open, and Cancel
    // brings back the saved blue.
    in_next_dialog([&](QDialog& dialog) {
        click(dialog, "Reset");
        EXPECT_EQ(background(0), NIGHT_BACKGROUND);
        click(dialog, "Cancel");
    });
    run(Command::ChartPanelSettings);
    EXPECT_EQ(background(0), Qt::blue);
}

TEST_F(SettingsTest, ASlotsOwnColourOutlivesTheThemeAndTheProgram) {
    start();
    in_next_dialog([&](QDialog& dialog) {
        pick_color(dialog, "#0B0F14", Qt::red);
        dialog.accept();
    });
    Q_EMIT panel(1).properties_requested();
    EXPECT_EQ(background(1), Qt::red);

    app().theme.set_mode(ThemeMode::Light);
    // Slot 0 has no colour of its own and follows the theme; slot 1 must not.
    EXPECT_EQ(background(0), Qt::white);
    EXPECT_EQ(background(1), Qt::red);
    start();
    EXPECT_EQ(background(1), Qt::red);

    in_next_dialog([&](QDialog& dialog) {
        click(dialog, "Reset");
        dialog.accept();
    });
    Q_EMIT panel(1).properties_requested();
    // White, not the night colour: the slot follows the theme again, and the Light mode has itself
    // outlived the restart.
    EXPECT_EQ(background(1), Qt::white);
}

// The Chart Panel Settings' Save and a chart's own colours' OK queue what they save: the window
// does not wait for another writer of the store, and every reader sees the values at once. A save
// that fails is told once its write has; the charts keep what was saved for this run.
TEST_F(SettingsTest, TheChartsLookIsSavedWithoutWaitingAndAFailedSaveIsTold) {
    start();
    // A second connection sees only what has been committed, whereas store->state() also answers
    // with values still queued. Asking both tells a queued save from a written one.
    const auto other = Database::open(store->db_path()).value();
    // What is stored under the key of the chart settings' table, or of the key/value one.
    const auto stored = [&](const char* table) -> QString {
        return *other
                    ->read([&](Sql& sql) {
                        return QString(table) == "app_state"
                                   ? sql.row("SELECT value FROM app_state WHERE key = "
                                             "'chart_panel_settings'",
                                             text_column)
                                   : sql.row("SELECT value FROM kv_store WHERE key = "
                                             "'chart_panel_overrides'",
                                             text_column);
                    })
                    .value();
    };
    // Each dialog's colour button is named by the colour that it shows. `told` is how many
    // failures are to have been told once each dialog has saved.
    const auto save_look = [&](const char* all_was, const QColor& all, const char* own_was,
                               const QColor& own, int told) {
        clock.advance(2s); // A message repeated sooner is shown once.
        in_next_dialog([&](QDialog& dialog) {
            pick_color(dialog, all_was, all);
            click(dialog, "Save");
        });
        // Held for each dialog on its own, lest a loaded machine take the two past the hold.
        std::optional<HeldDatabase> held;
        // With `told` at zero the store is held while the dialog saves; otherwise the writes are
        // free to run and be refused. The waits below compare totals, so `toasts` must be empty
        // when a failing round begins.
        if (!told)
            held.emplace(*other);
        run(Command::ChartPanelSettings);
        if (held)
            EXPECT_TRUE(held->release()) << "the settings' save waited for the store";
        // The first failure must be told before the second dialog saves, so that each toast can be
        // matched with its dialog.
        if (told)
            ASSERT_TRUE(eventually([&] { return toasts.count() == 1; }));
        clock.advance(2s);
        in_next_dialog([&](QDialog& dialog) {
            pick_color(dialog, own_was, own);
            dialog.accept();
        });
        held.reset();
        if (!told)
            held.emplace(*other);
        Q_EMIT panel(1).properties_requested();
        if (held)
            EXPECT_TRUE(held->release()) << "the colours' save waited for the store";
        if (told)
            ASSERT_TRUE(eventually([&] { return toasts.count() == 2; }));
    };
    // Slot 1 has no colour of its own yet, so its dialog shows the blue just saved for all charts:
    // hence #0000FF as its old colour.
    save_look("#0B0F14", Qt::blue, "#0000FF", Qt::red, 0);
    EXPECT_EQ(background(0), Qt::blue);
    EXPECT_EQ(background(1), Qt::red);
    // contains() minds the case: the settings' text holds upper-case hex, the overrides' text
    // lower-case.
    EXPECT_TRUE(store->state().get_state("chart_panel_settings")->contains("#0000FF"));
    EXPECT_TRUE(store->state().get_kv("chart_panel_overrides")->contains("#ff0000"));
    store->state().wait_for_queued();
    EXPECT_TRUE(stored("app_state").contains("#0000FF"));
    EXPECT_TRUE(stored("kv_store").contains("#ff0000"));
    // Gives a toast still waiting in the event loop the chance to arrive before the list is found
    // empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(", ").toStdString();

    // Only writes of these two keys are refused. Reads still work, so stored() can show that the
    // old values are untouched.
    run_sql(*store,
            "CREATE TRIGGER refused BEFORE INSERT ON app_state "
            "WHEN NEW.key = 'chart_panel_settings' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refused_too BEFORE INSERT ON kv_store "
            "WHEN NEW.key = 'chart_panel_overrides' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    save_look("#0000FF", Qt::green, "#FF0000", Qt::yellow, 2);
    store->state().wait_for_queued();
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts, QStringList({"Failed to save settings.", "Failed to save settings."}));
    EXPECT_EQ(background(0), Qt::green);
    EXPECT_EQ(background(1), Qt::yellow);
    EXPECT_TRUE(stored("app_state").contains("#0000FF"));
    EXPECT_TRUE(stored("kv_store").contains("#ff0000"));
    // Green and yellow were held by the run that ends here; the next one reads the blue and red
    // that the store still has.
    start();
    EXPECT_EQ(background(0), Qt::blue);
    EXPECT_EQ(background(1), Qt::red);
}

TEST_F(SettingsTest, GeneralSettingsReachOpenChartsAndLaterOnes) {
    start();
    // Set outside the dialog, to show at the end that its Save leaves this value alone.
    app().settings.set(setting::UPDATE_FLUSH_MS, 700).value();
    in_next_dialog([&](QDialog& dialog) {
        // The typed text carries the offset, but what the charts get is the bare id, Asia/Tokyo.
        child<TimeZoneComboBox>(dialog).setEditText("Asia/Tokyo (UTC+09:00)");
        child<QDoubleSpinBox>(dialog, setting::PAN_SPEED_X.key).setValue(3.5);
        child<QComboBox>(dialog, setting::MAGNET_MODE.key).setCurrentText("Hard");
        click(dialog, "Save");
    });
    run(Command::GeneralSettings);
    // The first pass checks the charts that were open during the save, the second those of a new
    // run.
    for (const bool restarted : {false, true}) {
        if (restarted)
            start();
        EXPECT_EQ(canvas(1).display_time().zone_id(), "Asia/Tokyo");
        EXPECT_EQ(canvas(1).tuning().pan_speed_x, 3.5);
        EXPECT_EQ(canvas(0).tuning().magnet_mode, MagnetMode::Hard);
    }
    EXPECT_EQ(app().settings.get(setting::UPDATE_FLUSH_MS), 700);
}

// The general settings' Save and the real server settings' OK queue what they save: the window does
// not wait for another writer of the store, and the charts take the values at once. A save that
// fails is told once its write has, and the charts go back to what is stored.
TEST_F(SettingsTest, ASaveDoesNotWaitForAnotherWriterAndAFailedOneIsTold) {
    start();
    const auto other = Database::open(store->db_path()).value();
    const auto stored = [&](const char* key) {
        return other->read([&](Sql& sql) {
            return sql.row("SELECT value FROM app_state WHERE key = ?", text_column, key);
        });
    };
    const auto save_pan_speed = [&](double speed) {
        in_next_dialog([speed](QDialog& dialog) {
            child<QDoubleSpinBox>(dialog, setting::PAN_SPEED_X.key).setValue(speed);
            click(dialog, "Save");
        });
        run(Command::GeneralSettings);
    };
    {
        // Both dialogs save under one hold, and the reads before release() must already give the
        // new values while the other connection still has the database.
        std::optional<HeldDatabase> held(std::in_place, *other);
        save_pan_speed(3.5);
        in_next_dialog([](QDialog& dialog) {
            pick_color(dialog, "#a855f7", QColor("#1a2b3c"));
            click(dialog, "OK");
        });
        run(Command::RealServerSettings);
        EXPECT_EQ(canvas(1).tuning().pan_speed_x, 3.5);
        EXPECT_EQ(load_real_server_settings(store->state()).ask_line_color, "#1a2b3c");
        EXPECT_TRUE(held->release()) << "a save waited for the store";
    }
    store->state().wait_for_queued();
    EXPECT_EQ(stored(setting::PAN_SPEED_X.key), "3.5");
    EXPECT_EQ(stored(setting::REAL_SERVER_ASK_LINE_COLOR.key), "#1a2b3c");
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(", ").toStdString();

    // Refuses this one key, so stored() can still read and other settings can still be written.
    run_sql(*store,
            "CREATE TRIGGER refused BEFORE INSERT ON app_state "
            "WHEN NEW.key = 'general.pan_speed_x' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    save_pan_speed(1.0);
    // The refusal comes from a queued write, so it is not known when the command returns. Once the
    // toast is there, the charts must have left 1.0 for the stored 3.5.
    ASSERT_TRUE(eventually([&] { return toasts.contains("Failed to save settings."); }));
    EXPECT_EQ(toasts.count(), 1);
    EXPECT_EQ(stored(setting::PAN_SPEED_X.key), "3.5");
    EXPECT_EQ(canvas(1).tuning().pan_speed_x, 3.5);
}

// The box shows a stored 1500 as 1000, and Save must not take that for a choice: left alone, 1500
// stays; set to 800, 800 is stored.
TEST_F(SettingsTest, ACappedCandleCountIsWrittenOnlyWhenChosen) {
    start();
    const auto stored_after = [&](std::function<void(QDialog&)> edit) {
        // Set again for each case, so that one case's save does not shape the next.
        app().settings.set(setting::CHART_LOAD_CANDLES, 1500).value();
        in_next_dialog([&](QDialog& dialog) {
            EXPECT_EQ(child<QSpinBox>(dialog, setting::CHART_LOAD_CANDLES.key).value(), 1000);
            edit(dialog);
            click(dialog, "Save");
        });
        run(Command::GeneralSettings);
        return app().settings.get(setting::CHART_LOAD_CANDLES);
    };
    const auto lower = [](QDialog& dialog) {
        child<QSpinBox>(dialog, setting::CHART_LOAD_CANDLES.key).setValue(800);
    };
    EXPECT_EQ(stored_after([](QDialog&) {}), 1500);
    EXPECT_EQ(stored_after(lower), 800);
    // Reset leaves the box at 1000 as before, but now the 1000 was asked for and replaces the
    // 1500. The number shown cannot tell the two cases apart.
    EXPECT_EQ(stored_after([](QDialog& dialog) { click(dialog, "Reset"); }), 1000);
}

TEST_F(SettingsTest, EveryFailedSaveIsReported) {
    start();
    // With both tables renamed, a statement that names app_state or kv_store fails while the
    // database itself stays open.
    run_sql(*store, "ALTER TABLE app_state RENAME TO a; ALTER TABLE kv_store RENAME TO b");
    // A directory at the settings file's path keeps the file from being written, so the sessions
    // dialog's save fails too.
    ASSERT_TRUE(QDir().mkpath(sessions_settings_file()));

    const auto accept_next_dialog = [&] {
        clock.advance(2s); // A message repeated sooner is shown once.
        in_next_dialog([](QDialog& dialog) { dialog.accept(); });
    };
    // The message is the same for each dialog, so the exact running total is what shows that each
    // one told its own failure once.
    const auto reported = [&](int count) {
        return eventually([&] { return toasts.count("Failed to save settings.") == count; });
    };
    click(open_sessions(), "Reset");
    ASSERT_TRUE(reported(1));
    accept_next_dialog();
    run(Command::GeneralSettings);
    // Told once its queued write has failed.
    ASSERT_TRUE(reported(2));
    accept_next_dialog();
    run(Command::ChartPanelSettings);
    ASSERT_TRUE(reported(3));
    accept_next_dialog();
    Q_EMIT panel(0).properties_requested();
    EXPECT_TRUE(reported(4));
}

TEST_F(SettingsTest, SessionEditsCountAtOnceAndKeepTheServersHoursOut) {
    start();
    QDialog& dialog = open_sessions();
    // Asking again must bring back the dialog already open instead of making a second.
    open_sessions();
    EXPECT_EQ(window().findChildren<SessionsSettingsDialog*>().size(), 1);
    auto& asia_start = child<QLineEdit>(dialog, "AsiaStart");
    EXPECT_FALSE(asia_start.isEnabled());

    Q_EMIT app().session_times.session_times_updated({.asia = {"01:00", "07:00"}});
    EXPECT_EQ(asia_start.text(), "01:00");

    // Turns Auto off, which lets the hours be typed. The text is then selected so that typing
    // replaces the server's 01:00 instead of adding to it.
    click(dialog, "Auto (use server session hours)");
    asia_start.selectAll();
    // The disk is slow: the writer is held until the close.
    std::latch disk{1};
    // The job blocks the writer until count_down(), so later saves wait behind it. It refers to
    // the local latch, which must outlive it.
    app().settings_writer.run([&] { disk.wait(); });
    // Counts the syncs of this thread alone, so what the writer does on its own thread does not
    // matter.
    const int syncs = disk_syncs_on_this_thread();
    // Each key is an edit of its own, and the leading space is dropped: " 02:30" ends as 02:30.
    QTest::keyClicks(&asia_start, " 02:30");
    pick_color(dialog, "#22C55E", Qt::blue);
    // With Auto off, the server's 04:00 must not replace the typed hour.
    app().sessions.on_panel_session_times_updated({.asia = {"04:00", "07:00"}});
    EXPECT_EQ(disk_syncs_on_this_thread(), syncs) << "no change waits for the disk";
    // What was saved before the close is there at the next start.
    for (const bool restarted : {false, true}) {
        if (restarted) {
            // Must come before start(): the close has to write the edits that wait behind the held
            // job.
            disk.count_down();
            start();
        }
        EXPECT_EQ(sessions(1).times.asia, (SessionHours{"02:30", "07:00"}));
        EXPECT_EQ(sessions(1).colors.london.color, QColor(Qt::blue));
    }

    // The restart ended the earlier window, so `dialog` and `asia_start` must not be used from
    // here on.
    click(open_sessions(), "Reset");
    EXPECT_TRUE(eventually([] { return load_sessions_settings() == SessionsSettings{}; }));
    // Reset returns the stored settings to their defaults, but the charts keep the 02:30 they were
    // using.
    EXPECT_EQ(sessions(0).times.asia.start, "02:30");
}

TEST_F(SettingsTest, ThemeSwitchesWaitForNoDiskAndTheNextStartHasTheLastOfEverySetting) {
    start();
    // The disk is slow: the writer is held until the close.
    std::latch disk{1};
    app().settings_writer.run([&] { disk.wait(); });
    const int syncs = disk_syncs_on_this_thread();
    // The middle mode differs from the last, so losing the final save would show as Dark after the
    // restart.
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark, ThemeMode::Light})
        app().theme.set_mode(mode);
    // Another setting, queued behind the themes: neither save may undo the other.
    app().settings_file.set_last_notified_update_version("3.1.0");
    EXPECT_EQ(disk_syncs_on_this_thread(), syncs) << "no switch waits for the disk";

    disk.count_down();
    start();
    EXPECT_EQ(app().theme.mode(), ThemeMode::Light);
    EXPECT_EQ(app().settings_file.get_last_notified_update_version(), "3.1.0");
}

TEST_F(SettingsTest, HoursCachedByAnEarlierVersionFillAnEmptyDialog) {
    // The keys come in three spellings, and NEWYORK_END_TIME fills the field NyEnd. The values 0,
    // false, null and 0.0 are no hours and must give blank fields, not texts such as "0".
    const QString payload = R"({"session_setting": {"NEWYORK_END_TIME": "22:00",
        "asia_start_time": 0, "AsiaEnd": false, "london_start_time": null, "LondonEnd": 0.0}})";
    store->state().set_state("sessions_payload_cache", payload).value();
    start();
    QDialog& dialog = open_sessions();
    EXPECT_EQ(child<QLineEdit>(dialog, "NyEnd").text(), "22:00");
    for (const char* blank : {"AsiaStart", "AsiaEnd", "LondonStart", "LondonEnd"})
        EXPECT_EQ(child<QLineEdit>(dialog, blank).text(), "") << blank;
    EXPECT_EQ(sessions(0).times,
              (SessionTimes{.asia = {"", ""}, .london = {"", ""}, .ny = {"", "22:00"}}));
    // Blank hours are left out of the saved texts. The file is written in the background, hence
    // the wait.
    EXPECT_TRUE(eventually(
        [] { return load_sessions_settings().times == SessionHourTexts{{"NyEnd", "22:00"}}; }));
}

TEST_F(SettingsTest, PeriodsBeginOnTheClockOfEachChartsBroker) {
    const EpochSeconds time = clock.now() - 3600;
    // On the broker's clock the bar opens 16200 seconds, or 4.5 hours, before `time`, which gives
    // the -04:30 expected below. The prices play no part.
    const CandlePayload bar{
        .time = time, .broker_open_ts = time - 16200, .open = 1, .high = 1, .low = 1, .close = 1};
    store->candles().upsert_bars({":GBPUSD", "M1"}, {bar}).value();
    start();
    ASSERT_TRUE(charts_go_live());
    EXPECT_EQ(sessions(0).calendar_tz, "fixed:+02:00") << "as the server's bars tell";
    // The stored bar is an M1 bar and the chart picks H4, so the clock is found by symbol, not by
    // timeframe.
    panel(0).pick("GBPUSD", "H4");
    EXPECT_EQ(sessions(0).calendar_tz, "fixed:-04:30") << "as stored, until bars come";
}

// Every new panel starts from the stored switches; a panel's own switch changes that panel alone.
TEST_F(SettingsTest, PanelsStartFromTheStoredSwitchesAndKeepTheirOwnChangesToThemselves) {
    // Switches are stored as text: "TRUE " counts as on despite its capitals and trailing space,
    // "2" counts as off.
    store->state().set_state("tog.week_sep", "TRUE ").value();
    store->state().set_state("tog.day_sep", "2").value();
    start();
    panel(0).sessions().set_switch(SessionSwitch::MonthSeparators, true);
    const SeparatorSwitches stored{.week = true};
    EXPECT_EQ(sessions(0).separators, (SeparatorSwitches{.week = true, .month = true}));
    EXPECT_EQ(sessions(1).separators, stored);
    start();
    EXPECT_EQ(sessions(0).separators, stored);
    // The panel's own change was not written, which is why the restart has lost it.
    EXPECT_EQ(store->state().get_state("tog.month_sep").value_or(""), "");
}

TEST_F(SettingsTest, ARestartShutsDownOnlyOnceTheNewInstanceRuns) {
    start();
    RecordedPrompts prompts;
    // A program that cannot be started gives one prompt and leaves both panels open.
    restart_app(home.filePath("missing"), {}, prompts, window());
    EXPECT_THAT(prompts.shown, testing::SizeIs(1));
    EXPECT_EQ(app().panels.count(), 2);

    // Here touch plays the new instance: the file it makes proves that it ran.
    restart_app("touch", {home.filePath("started")}, prompts, window());
    // The window's shutdown goes on over the next turns of the event loop.
    EXPECT_TRUE(wait_until([&] { return app().panels.count() == 0; }));
    EXPECT_TRUE(wait_until([&] { return QFile::exists(home.filePath("started")); }));
}

TEST(TimeZoneComboBox, ShowsStoredZonesAndReadsTypedOnes) {
    // This is 1 January 2024, 00:00 UTC. Offsets are those of this moment: St. John's is at -03:30
    // in winter but at -02:30 in summer.
    constexpr EpochSeconds NEW_YEAR_2024 = 1'704'067'200;
    TimeZoneComboBox combo(NEW_YEAR_2024);
    // Each row is the stored id, the text shown and the id read back. An unknown zone is kept as
    // it is, without an offset.
    const char* const cases[][3] = {
        {"gmt", "UTC", "utc"},
        {"Local", "System Local", "system"},
        {"", "System Local", "system"},
        {"America/St_Johns", "America/St_Johns (UTC-03:30)", "America/St_Johns"},
        {"Mars/Olympus", "Mars/Olympus", "Mars/Olympus"},
    };
    for (const auto& [stored, shown, read] : cases) {
        combo.set_zone_id(stored);
        EXPECT_EQ(combo.currentText(), shown);
        EXPECT_EQ(combo.zone_id(), read);
    }

    // Clearing the text leaves the index at 4, so the id falls back to the entry chosen there.
    combo.setCurrentIndex(4);
    combo.clearEditText();
    EXPECT_EQ(combo.zone_id(), "Asia/Tokyo");
    EXPECT_TRUE(load_bundled_iana_timezones().contains("Asia/Tokyo"));
}

// A restyle of the zone list's popup lays out all its hundreds of zones again; one comes with every
// move of the list into a parent styled by a sheet.
class ZoneListRestyles final : public QObject {
public:
    // Installed on the application, the filter sees events of objects it was never attached to,
    // such as a popup made inside the dialog.
    ZoneListRestyles() { qApp->installEventFilter(this); }
    ~ZoneListRestyles() override { qApp->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // More than 100 rows tells the zone list from the short lists of other combo boxes.
        if (event->type() == QEvent::StyleChange)
            if (auto* view = qobject_cast<QAbstractItemView*>(watched);
                view && view->model() && view->model()->rowCount() > 100)
                ++count;
        // False lets the event go on to its receiver; the filter only counts.
        return false;
    }
};

// The dialog fixes the zone list's width, so measuring each of its hundreds of entries at every
// layout would be wasted; its height stays that of a list measured entry by entry. Nor is the list
// moved into the dialog once made.
TEST(GeneralSettingsDialog, TheZoneListIsNeitherRestyledNorMeasuredEntryByEntry) {
    constexpr EpochSeconds NEW_YEAR_2024 = 1'704'067'200;
    for (const ThemeMode theme : {ThemeMode::Dark, ThemeMode::Light}) {
        // Made before the dialog, so that restyles during its construction are counted too.
        ZoneListRestyles restyles;
        GeneralSettingsDialog dialog(theme, {}, NEW_YEAR_2024);
        dialog.show();
        EXPECT_EQ(restyles.count, 0);
        auto* zones = dialog.findChild<TimeZoneComboBox*>();
        ASSERT_NE(zones, nullptr);
        EXPECT_EQ(zones->width(), 298);
        const QSize hint = zones->sizeHint();
        EXPECT_LT(hint.width(), 298) << "the width of the longest entry was measured";
        // Under this policy Qt does measure the entries, so the width passes 298. The earlier
        // hint, taken first, stayed below it and so did not come from them, yet both heights
        // agree.
        zones->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        EXPECT_GT(zones->sizeHint().width(), 298);
        EXPECT_EQ(zones->sizeHint().height(), hint.height());
    }
}

TEST_F(SettingsTest, TheQuoteLineColoursAreNamedAsStoredAndAFailedSaveIsTold) {
    start();
    in_next_dialog([](QDialog& dialog) {
        // QColor keeps no letter case and names colours in lower case, so the button and the store
        // must both end with #1a2b3c.
        pick_color(dialog, "#a855f7", QColor("#1A2B3C"));
        const auto named = [&](const char* text) {
            return std::ranges::count_if(dialog.findChildren<QPushButton*>(),
                                         [&](auto* button) { return button->text() == text; });
        };
        EXPECT_EQ(named("#1a2b3c"), 1);
        EXPECT_EQ(named("#ef5350"), 1);
        click(dialog, "OK");
    });
    run(Command::RealServerSettings);
    EXPECT_EQ(load_real_server_settings(store->state()).ask_line_color, "#1a2b3c");
    EXPECT_TRUE(toasts.isEmpty());

    // Built while the tables can still be read; they are renamed afterwards, so that it is the
    // save that fails.
    RealServerSettingsDialog dialog(store->state(), app().status);
    run_sql(*store, "ALTER TABLE app_state RENAME TO a; ALTER TABLE kv_store RENAME TO b");
    dialog.save();
    // Accepted although nothing gets stored: the write is queued, and its failure becomes known
    // only later.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(eventually([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList({"Failed to save settings."}));
}

} // namespace
} // namespace morvane
