// Random input on the whole window must bring no crash and no Qt warning. For a longer hunt, best
// under the asan preset:
//   MONKEY_SECONDS=600 MONKEY_SEED=7 build/asan/bin/journeys_tests --gtest_filter='RandomUse.*'
// A seed fixes the choices but not when the server's answers arrive, so two runs can drift apart.

#include "app/shell/ui/window_commands.h"
#include "monkey.h"
#include "support/qt_warnings.h"
#include "support/workstation_fixture.h"

#include <QDeadlineTimer>
#include <iostream>

namespace morvane {
namespace {

constexpr int SHORT_RUN_GESTURES = 120;
constexpr int GESTURES_PER_WORKSPACE = 80;
constexpr Millis TIME_PER_GESTURE = 150ms;

class RandomUse : public WorkstationTest {
protected:
    // The plan combo is one control among hundreds, and would seldom be hit.
    void open_next_workspace() {
        const std::vector<DisplayPlan> plans = app().workspace.plans();
        const std::size_t next = ++switches % (plans.size() + 1);
        if (next < plans.size())
            app().workspace.activate_plan(plans[next].id);
        else
            app().workspace.activate_single();
    }

    std::size_t switches = 0;
};

TEST_F(RandomUse, BringsNoCrashAndNoWarning) {
    const AllowedQtWarning no_sound_server("PulseAudioService");
    add_plan("GRID2X2");
    add_plan("HC2", {{"EURUSD", "M1"}, {"EURUSD", "M5"}});
    const std::chrono::seconds long_run(qEnvironmentVariableIntValue("MONKEY_SECONDS"));
    const QDeadlineTimer deadline(long_run);

    int gestures = 0;
    int live_gestures = 0;
    const auto is_done = [&] {
        return HasFailure() || (gestures >= SHORT_RUN_GESTURES && deadline.hasExpired());
    };
    Monkey monkey(qEnvironmentVariableIntValue("MONKEY_SEED"), [&] {
        if (++gestures % GESTURES_PER_WORKSPACE == 0 && !QApplication::activeModalWidget())
            open_next_workspace();
        live_gestures += std::ranges::any_of(app().panels.all(), is_live);
        scheduler.advance(TIME_PER_GESTURE);
        return !is_done();
    });

    // Each time the monkey finds Exit, the program starts again on what it left behind.
    int starts = 0;
    for (; !is_done(); ++starts) {
        launch();
        // That dialog calls the real site, and can start this program a second time.
        window().commands().action(Command::Authentication)->setEnabled(false);
        monkey.play(window());
    }
    EXPECT_GT(live_gestures, 0);
    std::cout << gestures << " gestures (" << live_gestures << " with a live chart), " << starts
              << " starts, " << switches << " switches, in "
              << monkey.visited().values().join(' ').toStdString() << '\n';
}

} // namespace
} // namespace morvane
