// What the site offers a trader besides the market, through the Help menu: a newer version, its
// public messages and the bug report desk.
#include "app/shell/ui/public_message_bar.h"
#include "app/update/ui/update_dialog.h"
#include "app/update/update_steps.h"
#include "base/core/files.h"
#include "chart/fixtures/modal_dialogs.h"
#include "journeys/child_process.h"
#include "journeys/journey_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <csignal>
#include <deque>
#include <functional>

namespace morvane::test {
namespace {

const QString NEWER = "9.0.0";

class SiteJourney : public Journey {
protected:
    // Whatever still runs the installed file, the swap too.
    void TearDown() override {
        for (const pid_t pid : running_installed([](const QByteArray&) { return true; }))
            ::kill(pid, SIGKILL);
        Journey::TearDown();
    }

    // The program as it is installed: itself and its assets, beside what an update replaces.
    void install_the_program() {
        ASSERT_TRUE(install.isValid() && program_home.isValid());
        ASSERT_TRUE(QFile::copy(built_program("morvane"), program()));
        ASSERT_TRUE(QFile::link(built_program("assets"), install.path() + "/assets"));
        QFile app_file(install.path() + "/app.txt");
        ASSERT_TRUE(app_file.open(QIODevice::WriteOnly));
        app_file.write("old app");
    }

    QString program() const { return install.path() + "/morvane"; }
    QString program_data(const QString& name) const {
        return program_home.path() + "/.morvane/" + name;
    }
    // Processes running the installed program as the swap starts it: with no arguments. The
    // swap's passing processes run the same file with the swap's arguments (the child through
    // which it starts the program; the leak checker's clone at its exit), and show none once
    // they have ended, as a program being started shows none until it is loaded. So the
    // arguments are read before the executable: a process that ends in between shows neither.
    std::vector<pid_t> started_from_install() const {
        const QByteArray as_started = QFile::encodeName(program()) + '\0';
        return running_installed(
            [&](const QByteArray& arguments) { return arguments == as_started; });
    }
    // Processes running the installed file whose arguments, as /proc gives them, fit.
    std::vector<pid_t>
    running_installed(const std::function<bool(const QByteArray&)>& arguments_fit) const {
        std::vector<pid_t> found;
        const QString installed = QFileInfo(program()).canonicalFilePath();
        if (installed.isEmpty())
            return found;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool is_number = false;
            const pid_t pid = entry.toInt(&is_number);
            const QString process = "/proc/" + entry;
            if (is_number && arguments_fit(read_file(process + "/cmdline").value_or("")) &&
                QFile::symLinkTarget(process + "/exe") == installed)
                found.push_back(pid);
        }
        return found;
    }
    bool has_drawn_a_chart() const {
        return read_file(program_data("chart_reload_trace.log"))
            .value_or("")
            .contains("native_render_done");
    }

    QByteArray installed_app() const {
        QFile file(install.path() + "/app.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void publish(std::optional<QString> sha256 = std::nullopt) {
        QTemporaryDir tree;
        QDir().mkpath(tree.path() + "/lib");
        for (const auto& [path, content] :
             {std::pair{"app.txt", "new app"}, std::pair{"lib/new.txt", "new lib"}}) {
            QFile file(tree.path() + '/' + path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        server.updates().publish({.version = NEWER,
                                  .package = standin::zip_of_folder(tree.path()),
                                  .notes = "Faster charts",
                                  .sha256 = std::move(sha256)});
    }

    QAction& update_command() { return *window().commands().action(Command::Update); }

    // Help, then "Update", with the dialog aimed at the temporary install folder; `work` then
    // works the dialog, whose check has answered.
    void in_update_dialog(const std::function<void(UpdateDialog&)>& work) {
        in_dialog(
            "Update", [&] { choose_from_menu("Help", update_command().text()); },
            [&] {
                auto& dialog = dynamic_cast<UpdateDialog&>(top_dialog());
                dialog.manager().set_target({install.path(), program(), 0});
                ASSERT_TRUE(
                    wait_until([&] { return dialog_button("Update").isEnabled(); }, PATIENCE));
                work(dialog);
            });
        if (window().isVisible())
            activate_window();
    }

    // Clicks the dialog's "Update" and answers the message box that the download ends in.
    QString update_and_read_the_answer() {
        QString said;
        in_dialog(
            "Update", [] { click(dialog_button("Update")); },
            [&] {
                said = dynamic_cast<QMessageBox&>(top_dialog()).text();
                click(dialog_button("OK"));
            });
        return said;
    }

    QString public_message() {
        const PublicMessageBar& bar = window().public_message_bar();
        return bar.isVisible() ? bar.findChild<QLabel*>()->text() : QString();
    }

    QTemporaryDir install;
    // Where the installed program keeps its data, signed in to the stand-in.
    QTemporaryDir program_home;
};

TEST_F(SiteJourney, help_offers_the_update_refuses_a_false_package_and_installs_the_true_one) {
    install_the_program();
    publish(QString(64, 'a'));
    server.support().set_public_messages(
        parse_json(R"([{"id": 1, "text": "Maintenance at noon"}])").value());
    start();

    // The check a moment after the start finds the newer version, and then the messages.
    ASSERT_TRUE(in_time([&] { return update_command().text() == "Update (NEW)"; }, 100ms));
    EXPECT_TRUE(in_time([&] { return public_message().contains("Maintenance at noon"); }, 100ms))
        << public_message().toStdString();

    // A package that is not the one the manifest names is refused, and nothing is touched.
    in_update_dialog([&](UpdateDialog& dialog) {
        QStringList shown;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            shown << label->text();
        for (const QString& line :
             {"Latest version: " + NEWER, QString("Status: new update available (zip)"),
              QString("Notes:\nFaster charts")})
            EXPECT_TRUE(shown.contains(line)) << line.toStdString();
        EXPECT_EQ(update_and_read_the_answer(), "SHA256 mismatch");
        EXPECT_TRUE(dialog_button("Update").isEnabled());
        click(dialog_button("Close"));
    });
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(installed_app(), "old app");
    EXPECT_FALSE(QFile::exists(install.path() + "/lib/new.txt"));
    EXPECT_FALSE(QFileInfo::exists(stage_path(data_dir(), NEWER))) << "the false package is staged";
    EXPECT_THAT(started_from_install(), testing::IsEmpty());

    // The true one is installed, and the program is started again from the install folder. The
    // swap and the program it starts are given a home of their own, on the stand-in's site, as a
    // trader's desktop would give them theirs.
    ChildProcess signs_in(built_program("morvane-standin-home"),
                          {program_home.path() + "/.morvane", server.token()});
    ASSERT_TRUE(signs_in.ends() && signs_in.exitCode() == 0);
    publish();
    in_update_dialog([&](UpdateDialog&) {
        QString said;
        std::deque<ScopedEnvironment> program_environment;
        in_dialog(
            "Update", [] { click(dialog_button("Update")); },
            [&] {
                said = dynamic_cast<QMessageBox&>(top_dialog()).text();
                // The swap starts at the answer, and passes these on.
                for (const auto& [name, value] :
                     {std::pair{"HOME", program_home.path()},
                      std::pair{"MORVANE_SITE_BASE_OVERRIDE", server.base_url()},
                      std::pair{"MORVANE_ENABLE_DIAGNOSTIC_TRACES", QString("1")},
                      std::pair{"MORVANE_CHART_RELOAD_TRACE", QString("1")}})
                    program_environment.emplace_back(name, value.toUtf8());
                click(dialog_button("OK"));
            });
        program_environment.clear();
        // Whatever this process traced meanwhile; the swap pauses before it starts the program.
        QFile::remove(program_data("chart_reload_trace.log"));
        EXPECT_EQ(said, "Update downloaded. The app will close now and restart after a moment.");
    });
    EXPECT_FALSE(window().isVisible()) << "the window stays while the swap waits for it to close";
    std::vector<pid_t> started;
    ASSERT_TRUE(wait_until([&] { return !(started = started_from_install()).empty(); }, PATIENCE))
        << "the program was not started again from the install folder";
    EXPECT_THAT(started, testing::SizeIs(1));
    EXPECT_EQ(QFile::symLinkTarget(QString("/proc/%1/cwd").arg(started.front())),
              QFileInfo(install.path()).canonicalFilePath());
    EXPECT_EQ(installed_app(), "new app");
    EXPECT_TRUE(QFile::exists(install.path() + "/lib/new.txt"));
    EXPECT_EQ(read_file(program_data("installed_version.txt")).value_or("").trimmed(), NEWER);

    // It comes up signed in and draws its chart, and is still the only one.
    EXPECT_TRUE(wait_until([&] { return has_drawn_a_chart(); }, PATIENCE));
    EXPECT_THAT(started_from_install(), testing::ElementsAre(started.front()));
    EXPECT_EQ(::kill(started.front(), SIGTERM), 0);
    EXPECT_TRUE(wait_until([&] { return started_from_install().empty(); }, PATIENCE));
}

TEST_F(SiteJourney, a_bug_report_reaches_the_site) {
    start();
    QMenuBar& bar = *window().menuBar();
    QAction* help = nullptr;
    for (QAction* title : bar.actions())
        help = title->text() == "Help" ? title : help;
    ASSERT_TRUE(help);

    in_dialog(
        "Bug Report",
        [&] {
            click_at(bar, bar.actionGeometry(help).center());
            ASSERT_TRUE(help->menu()->isVisible());
            click(button_in(*help->menu(), "Bug Report"));
        },
        [&] {
            type_over(dialog_field<QLineEdit>(), "Chart froze");
            type_over(dialog_field<QPlainTextEdit>(), "After a pan at the weekend");
            in_dialog(
                "Bug Report", [] { click(dialog_button("Send")); },
                [] { click(dialog_button("OK")); });
        });
    activate_window();

    const auto& reports = server.support().bug_reports();
    ASSERT_THAT(reports, testing::SizeIs(1));
    EXPECT_EQ(reports.front().title, "Chart froze");
    EXPECT_EQ(reports.front().text, "After a pan at the weekend");
    EXPECT_EQ(header_value(reports.front().headers, "X-User-Token"), server.token().toUtf8());
}

} // namespace
} // namespace morvane::test
