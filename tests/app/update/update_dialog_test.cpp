#include "update_fixture.h"

#include "app/update/ui/update_checks.h"
#include "app/update/ui/update_dialog.h"
#include "app/update/update_history.h"
#include "app/workspace/ui/tray_icon.h"
#include "base/core/json.h"
#include "base/core/workers.h"
#include "data/loading/loading_host.h"
#include "data/settings/settings_file.h"
#include "support/fake_time.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

namespace morvane {
namespace {

class Prompts final : public UserPrompts {
public:
    bool confirm(const QString&, const QString&) override { return true; }
    void warn(const QString& title, const QString& text) override { shown << title + ": " + text; }
    void inform(const QString& title, const QString& text) override { warn(title, text); }
    QStringList shown;
};

QPushButton* button(QWidget& owner, const QString& text) {
    for (auto* found : owner.findChildren<QPushButton*>())
        if (found->text() == text)
            return found;
    return nullptr;
}

QString status_of(QWidget& owner) {
    for (auto* label : owner.findChildren<QLabel*>())
        if (label->text().startsWith("Status: "))
            return label->text();
    return {};
}

TEST(UpdateHistory, lists_the_entries_newest_first) {
    const auto document = parse_json(R"({"updates": [
        {"version": "1.1", "update_time": "2024-01-02", "debug_count": 3, "notes": "b"},
        "not an entry",
        {"version": "1.3", "update_time": "2024-03-01", "kind": "zip", "url": "/p.zip", "text": "c"},
        {"version": "1.2", "update_time": "2024-01-02"}]})");
    EXPECT_EQ(update_history_text(*document),
              "Version: 1.3   Time: 2024-03-01   Debug:    Kind: zip\nURL: /p.zip\nc\n\n"
              "Version: 1.1   Time: 2024-01-02   Debug: 3\nb\n\n"
              "Version: 1.2   Time: 2024-01-02   Debug: \n");
    EXPECT_EQ(update_history_text(*parse_json(R"({"items": {"a": 1}})")), "No updates");
    EXPECT_EQ(update_history_text(*parse_json("[1]")), "No updates");
}

class UpdateDialogTest : public testing::Test {
protected:
    UpdateScene _scene;
    Prompts _prompts;
    Workers _workers;

    std::unique_ptr<UpdateDialog> open() {
        return std::make_unique<UpdateDialog>(
            UpdateDialogSetup{_scene.site().base_url() + "/", _scene.site().token(), _scene.data()},
            _prompts, _workers);
    }
};

TEST_F(UpdateDialogTest, checks_on_opening_and_reports_the_running_version_as_up_to_date) {
    const auto dialog = open();
    EXPECT_FALSE(button(*dialog, "Check")->isEnabled());
    EXPECT_FALSE(button(*dialog, "Close")->isEnabled());
    ASSERT_TRUE(wait_until([&] { return status_of(*dialog) == "Status: up to date"; }));
    EXPECT_TRUE(button(*dialog, "Close")->isEnabled());
    EXPECT_FALSE(button(*dialog, "Update")->isEnabled());

    _scene.site().updates().set_history(
        Json{{"items", Json::array({{{"version", "<b>0.9</b>"}, {"update_time", "t"}}})}});
    button(*dialog, "Update Detail")->click();
    EXPECT_FALSE(button(*dialog, "Update Detail")->isEnabled());
}

TEST_F(UpdateDialogTest, downloads_and_starts_the_swap) {
    _scene.site().updates().publish({.version = "9.0.0",
                                     .package = make_zip({{"app.txt", "new"}}),
                                     .notes = "<i>Faster</i> charts"});
    const auto dialog = open();
    ASSERT_TRUE(wait_until([&] { return button(*dialog, "Update")->isEnabled(); }));
    EXPECT_EQ(status_of(*dialog), "Status: new update available (zip)");
    bool notes_shown = false;
    for (auto* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == "Notes:\n<i>Faster</i> charts") {
            notes_shown = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(notes_shown);

    dialog->manager().set_target({_scene.install(), _scene.install() + "/morvane", 0});
    QSignalSpy started(dialog.get(), &UpdateDialog::swap_started);
    ScopedEnvironment starts("MORVANE_TEST_STARTS", _scene.starts_file().toUtf8());
    button(*dialog, "Update")->click();
    ASSERT_TRUE(wait_until([&] { return !started.isEmpty() || _prompts.shown.size() > 1; }));
    EXPECT_EQ(_prompts.shown, QStringList{"Update: Update downloaded. The app will close now and "
                                          "restart after a moment."});
    ASSERT_TRUE(wait_until([&] { return _scene.starts().size() == 1; }));
    EXPECT_TRUE(QFile::exists(_scene.install() + "/app.txt"));
}

TEST_F(UpdateDialogTest, a_failed_check_warns_and_leaves_the_dialog_usable) {
    _scene.site().updates().set_manifest("[]");
    const auto dialog = open();
    ASSERT_TRUE(wait_until([&] { return !_prompts.shown.isEmpty(); }));
    EXPECT_EQ(_prompts.shown, QStringList{"Update: Invalid manifest"});
    EXPECT_TRUE(button(*dialog, "Check")->isEnabled());
}

TEST(UpdateChecks, announce_a_version_once_and_then_hand_over_to_the_messages) {
    UpdateScene scene;
    FakeClock clock;
    FakeScheduler scheduler(clock);
    QWidget window;
    TrayIcon tray(window);
    FileWriter writer;
    SettingsFile settings(writer, scene.data() + "/settings.json");
    UpdateChecks checks(
        scene.site().base_url(), scene.data(), [&] { return scene.site().token(); }, settings, tray,
        scheduler);
    QSignalSpy badge(&checks, &UpdateChecks::badge_changed);
    QSignalSpy due(&checks, &UpdateChecks::public_messages_due);
    scene.site().updates().publish({.version = "9.0.0", .package = "x"});

    checks.start(2);
    scheduler.advance(2500ms);
    ASSERT_TRUE(wait_until([&] { return !badge.isEmpty(); }));
    EXPECT_TRUE(badge.takeFirst().first().toBool());
    EXPECT_EQ(settings.get_last_notified_update_version(), "9.0.0"); // also without a tray
    EXPECT_TRUE(due.isEmpty());
    scheduler.advance(0ms);
    EXPECT_EQ(due.size(), 1);

    scene.site().updates().set_manifest("{");
    scheduler.advance(2min - 2500ms);
    ASSERT_TRUE(wait_until([&] {
        scheduler.advance(0ms);
        return due.size() == 2;
    }));
    EXPECT_TRUE(badge.isEmpty());
    checks.stop();
}

} // namespace
} // namespace morvane
