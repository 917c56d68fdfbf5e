/*
 * Tests how the program starts: safe mode after a killed start, the error for a path that cannot
 * be opened, and how long a start must last to count as good. The fixture gives each test a HOME
 * of its own, so that what one start leaves behind is seen by later starts of the same test and by
 * no other test.
 */
#include "app/bootstrap/foundation.h"

#include "app/bootstrap/graphics_mode.h"
#include "base/core/files.h"
#include "base/core/json.h"
#include "base/platform/data_folder.h"
#include "support/fake_time.h"
#include "support/sandbox.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QFile>
#include <csignal>

namespace morvane {
namespace {

class FoundationTest : public testing::Test {
protected:
    // The opened Foundation is a temporary that is destroyed within the first statement, so this
    // plays a start that also ended in order.
    static bool starts_in_safe_mode() {
        EXPECT_TRUE(succeeded(Foundation::open()));
        const Json graphics = parse_json(qgetenv("MORVANE_GFX_EFFECTIVE_JSON")).value();
        return is_truthy(field(graphics, "safe_mode"));
    }

    // Has to stay above the variable that takes its path.
    QTemporaryDir home;
    ScopedEnvironment own_home{"HOME", home.path().toUtf8()};
    ScopedEnvironment no_gl_choice{"QT_XCB_GL_INTEGRATION", ""};
};

TEST_F(FoundationTest, AStartThatWasKilledSwitchesSafeModeOnForSomeStarts) {
    EXPECT_FALSE(starts_in_safe_mode());
    EXPECT_FALSE(starts_in_safe_mode());
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "");

    const auto start_and_die = [] {
        const auto foundation = Foundation::open();
        std::raise(SIGKILL);
    };
    // The statement runs in a child process, so the signal ends that process and not the test.
    // What the child wrote under HOME remains for the starts below.
    EXPECT_EXIT(start_and_die(), testing::KilledBySignal(SIGKILL), "");

    for (int start = 0; start < SAFE_MODE_STARTS; ++start)
        EXPECT_TRUE(starts_in_safe_mode()) << start;
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "none");
    EXPECT_FALSE(starts_in_safe_mode());
}

TEST_F(FoundationTest, WhatCannotBeOpenedIsNamedAndLeftAlone) {
    const QByteArray content = QByteArray("not a database ").repeated(100);
    for (const QString& obstacle : {data_dir(), db_file()}) {
        ASSERT_TRUE(succeeded(write_file(obstacle, content)));

        const auto foundation = Foundation::open();

        ASSERT_FALSE(foundation);
        EXPECT_TRUE(foundation.error().message.contains(obstacle));
        EXPECT_EQ(read_file(obstacle), content);
        // Makes way for the second obstacle, which must be the sole cause of its failure.
        ASSERT_TRUE(QFile::remove(obstacle));
    }
}

TEST(BootGuard, AStartCountsAsGoodEightSecondsAfterTheWindowShows) {
    for (const Millis lived : {7999ms, 8000ms}) {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        TemporaryStore store(clock);
        // Still alive when the second guard reads the store below, so its destructor has not run,
        // as in a process that was killed.
        BootGuard never_exits(store->state(), scheduler);
        never_exits.clear_when_settled();
        scheduler.advance(lived);

        EXPECT_EQ(BootGuard(store->state(), scheduler).previous_start_failed(), lived < 8s);
    }
}

} // namespace
} // namespace morvane
