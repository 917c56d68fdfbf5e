// The program as it is shipped, on an X display of its own with a window manager.
#include "base/core/files.h"
#include "base/platform/data_folder.h"
#include "journeys/child_process.h"
#include "standin/market_paths.h"
#include "standin/standin.h"
#include "support/sandbox.h"

#include <QDirIterator>

namespace morvane::test {
namespace {

constexpr char TOKEN[] = "therighttoken";
// How long one round of typed keys may take to show its effect before the same keys are sent
// again.
constexpr Millis TIME_TO_REACT = 3s;

// False both when the tool does not end and when it ends with an error, so a caller can retry on
// either.
bool xdotool(const QStringList& arguments) {
    ChildProcess tool("xdotool", arguments);
    return tool.ends() && tool.exitCode() == 0;
}

// Each call runs a new xdotool, so the answer is the title at that moment and has to be asked for
// again after a change.
QString active_window_title() {
    return ChildProcess("xdotool", {"getactivewindow", "getwindowname"}).next_line();
}

// SetUp() builds the surroundings from the outside in: server, environment, display, window
// manager. The program itself is started by the test, through start_until_token_dialog().
class RealProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(succeeded(server.start()));
        QObject::connect(&server.server(), &standin::Server::request_received,
                         [this](const standin::Request& request) {
                             // Keeps what follows the last space of the header, so "Bearer wrong"
                             // is stored as "wrong".
                             tokens_seen << request.header("Authorization").split(' ').last();
                         });
        set_variable("HOME", home.path());
        set_variable("MORVANE_SITE_BASE_OVERRIDE", server.base_url());
        set_variable("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
        set_variable("MORVANE_CHART_RELOAD_TRACE", "1");
        set_variable("QT_QPA_PLATFORM", "xcb");

        // With -displayfd the X server picks a free display number and writes it to its standard
        // output, so runs side by side do not collide. With -noreset it keeps its state when the
        // last client leaves, as after a short xdotool call.
        display.emplace("Xvfb",
                        QStringList{"-displayfd", "1", "-noreset", "-screen", "0", "1366x768x24"});
        const QString number = display->next_line();
        ASSERT_FALSE(number.isEmpty()) << display->readAllStandardError().toStdString();
        // Has to come before the window manager, which finds its display through this variable, as
        // do xdotool and the program later.
        set_variable("DISPLAY", ':' + number);
        window_manager.emplace("openbox", QStringList{"--startup", "echo ready"});
        // The line starts out empty, so the window manager is checked for an early end before each
        // read. "ready" comes from its startup command.
        for (QString line; line != "ready"; line = window_manager->next_line())
            ASSERT_FALSE(window_manager->has_ended());
    }

    void set_variable(const char* name, const QString& value) {
        // A deque grows at its end without moving the elements it already holds.
        variables.emplace_back(name, value.toUtf8());
    }

    // The program gives the site under two seconds to answer, which a crowded machine can miss.
    void start_until_token_dialog() {
        // emplace() destroys the process held before, if there is one, and then starts the new
        // one, so the restart below never leaves two running.
        morvane.emplace(built_program("morvane"));
        QString title;
        std::ignore = wait_until(
            [&] {
                // Kept outside the lambda so that the assertion after the wait judges the last
                // title seen.
                title = active_window_title();
                if (title == "Connection Error")
                    morvane.emplace(built_program("morvane"));
                return title == "Authentication" || morvane->has_ended();
            },
            PATIENCE);
        ASSERT_EQ(title, "Authentication") << morvane->readAllStandardError().toStdString();
    }

    // Nothing outside the program shows when it takes keys again, so they are repeated.
    template <class Condition>
    [[nodiscard]] bool enter_token_until(const QString& token, Condition condition) {
        // Splitting at the empty string gives single characters plus empty ends, which are
        // skipped: "wrong" becomes w, r, o, n, g. Ctrl+A comes first so that a repeated round
        // replaces what an earlier one typed.
        const QStringList keys = QStringList{"key", "ctrl+a"} + token.split("", Qt::SkipEmptyParts)
                                 << "Return";
        // The condition is tested before typing, so no keys go out once it holds.
        return wait_until(
            [&] { return condition() || (xdotool(keys) && wait_until(condition, TIME_TO_REACT)); },
            PATIENCE);
    }

    static bool has_traced(const QByteArray& event) {
        // A log that cannot be read, as before the program has written it, counts as one without
        // the event.
        return read_file(data_path("chart_reload_trace.log")).value_or("").contains(event);
    }

    // Members are destroyed from the last to the first: the program, the window manager, the
    // display, the server, then the variables and the home folder. Keep this order, since each one
    // uses those above it.
    QTemporaryDir home;
    std::deque<ScopedEnvironment> variables;
    QSet<QString> tokens_seen;
    standin::StandIn server{{.token = TOKEN}};
    std::optional<ChildProcess> display;
    std::optional<ChildProcess> window_manager;
    std::optional<ChildProcess> morvane;
};

TEST_F(RealProgram, RefusesAWrongTokenShowsALiveChartAndExitsCleanly) {
    ASSERT_NO_FATAL_FAILURE(start_until_token_dialog());
    ASSERT_TRUE(enter_token_until("wrong", [&] { return tokens_seen.contains("wrong"); }));
    // The refused token leaves the dialog in place, and the program has not gone on to ask for its
    // start data.
    EXPECT_EQ(active_window_title(), "Authentication");
    EXPECT_EQ(server.server().request_count(standin::BOOTSTRAP_PATH), 0);

    ASSERT_TRUE(enter_token_until(TOKEN, [] { return active_window_title() == "Morvane"; }));
    ASSERT_TRUE(
        wait_until([] { return has_traced("native_render_done") && has_traced("live_tail_apply"); },
                   PATIENCE));

    // The key goes to the window manager, which asks the active window to close, so the program
    // leaves by its ordinary way out.
    ASSERT_TRUE(xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(morvane->ends());
    EXPECT_EQ(morvane->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(morvane->exitCode(), 0);
    EXPECT_EQ(morvane->readAllStandardError(), "");

    QDirIterator files(data_dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(read_file(path).value().contains(TOKEN)) << path.toStdString();
    }
}

} // namespace
} // namespace morvane::test
