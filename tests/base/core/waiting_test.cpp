/*
 * Covers what makes code run later or elsewhere: timers, the fake scheduler, the worker threads
 * and Qt's blocking call between threads. Timing rules are checked on a fake clock that moves only
 * when told, whereas the event loop and the workers run for real and are awaited. Work may run on
 * another thread, but its answer is expected on the thread that asked.
 */
#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "support/fake_time.h"
#include "support/testing.h"

#include <QThread>
#include <latch>
#include <stdexcept>
#include <vector>

namespace morvane {
namespace {

TEST(Timer, RestartsRepeatsAndDiesWithItsOwner) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    auto timer = std::make_unique<Timer>(scheduler);
    int fired = 0;

    // Adding 100 rather than 1 makes it visible which of the two tasks ran. This one is due at 100
    // ms but is replaced at 99 ms, and the replacement counts its time anew, so nothing has fired
    // at 198 ms.
    timer->start(100ms, [&] { fired += 100; });
    scheduler.advance(99ms);
    timer->start(100ms, [&] { ++fired; });
    scheduler.advance(99ms);
    EXPECT_TRUE(timer->is_active());
    scheduler.advance(1s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->is_active());

    timer->start_repeating(10ms, [&] { ++fired; });
    // It fires at 10, 20 and 30 ms, which with the single shot before makes 4; the second that
    // passes after the timer is gone adds nothing.
    scheduler.advance(35ms);
    timer.reset();
    scheduler.advance(1s);
    EXPECT_EQ(fired, 4);
}

TEST(Timer, MayBeDestroyedByItsOwnTaskOnTheEventLoop) {
    EventLoopScheduler scheduler;
    auto timer = std::make_unique<Timer>(scheduler);
    int fired = 0;
    // The third call finds fired at 2, destroys the timer and then still uses its captures to
    // count to 3. The running task must therefore outlive the timer that started it.
    timer->start_repeating(1ms, [&] {
        if (fired == 2)
            timer.reset();
        ++fired;
    });
    ASSERT_TRUE(wait_until([&] { return !timer; }));
    EXPECT_EQ(fired, 3);
}

// As an event loop's turn, a step of the clock runs what was waiting when it began, and leaves what
// those tasks post for the next step, which a whole advance runs at once.
TEST(FakeScheduler, ATurnLeavesWhatItsTasksPostForTheNext) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    QObject owner;
    std::vector<QString> ran;
    const auto chain = [&](const QString& name) {
        // The name is captured by value because these tasks run after chain has returned.
        scheduler.post(&owner, [&, name] {
            ran.push_back(name);
            scheduler.post(&owner, [&, name] {
                ran.push_back(name + " then");
                scheduler.after(5ms, &owner, [&, name] { ran.push_back(name + " later"); });
            });
        });
    };
    chain("a");
    scheduler.after(8ms, &owner, [&] { ran.push_back("b"); });

    const Millis began = clock.monotonic();
    // The task due at 8 ms was waiting when the turn began, so it runs; "a then" was posted during
    // the turn and has to wait although the clock has reached 10 ms.
    scheduler.advance_a_turn(10ms);
    EXPECT_EQ(ran, (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(clock.monotonic(), began + 10ms);
    // A step of no length is still a turn. It runs "a then" at 10 ms, which sets "a later" for 15
    // ms, within the next step.
    scheduler.advance_a_turn(0ms);
    EXPECT_EQ(ran, (std::vector<QString>{"a", "b", "a then"}));
    scheduler.advance_a_turn(10ms);
    EXPECT_EQ(ran, (std::vector<QString>{"a", "b", "a then", "a later"}));

    ran.clear();
    chain("c");
    scheduler.advance(10ms);
    EXPECT_EQ(ran, (std::vector<QString>{"c", "c then", "c later"}));
}

TEST(Workers, AnswerOnTheCallingThreadEvenWhenTheWorkThrows) {
    Workers workers;
    QObject receiver;
    QThread* worked_on = nullptr;
    QThread* answered_on = nullptr;
    QString error;

    workers.run(
        &receiver, [](std::stop_token) -> Result<QThread*> { return QThread::currentThread(); },
        [&](Result<QThread*> thread) {
            // Plain locals suffice, as both answers are written on the thread that reads them.
            worked_on = *thread;
            answered_on = QThread::currentThread();
        });
    workers.run(
        &receiver, [](std::stop_token) -> Result<> { throw std::runtime_error("broke"); },
        [&](Result<> result) { error = result.error().message; });

    // The checks below rely on the workers being idle only once the answers have been handed over,
    // not merely when the work is done.
    ASSERT_TRUE(wait_until([&] { return workers.is_idle(); }));
    EXPECT_NE(worked_on, QThread::currentThread());
    EXPECT_EQ(answered_on, QThread::currentThread());
    EXPECT_EQ(error, "broke");
}

TEST(Workers, WithoutAThreadOnlyWorkThatMayBlockRunsHere) {
    // This starter refuses every job, as when no thread can be had.
    Workers workers([](const std::function<void()>&) { return false; });
    QObject receiver;
    int ran = 0;
    const auto work = [&](std::stop_token) -> Result<> {
        ++ran;
        return {};
    };
    // The caller is told of the refusal, and neither work nor answer follows.
    EXPECT_FALSE(workers.run_elsewhere(&receiver, work, [](Result<>) {}));
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(workers.is_idle());
    EXPECT_TRUE(workers.stop(0ms)); // Nothing counts as running.

    Workers blocking([](const std::function<void()>&) { return false; });
    bool answered = false;
    blocking.run(&receiver, work, [&](Result<>) { answered = true; });
    // The work is already done when run returns, so it ran on this thread; the answer may still
    // come later.
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(wait_until([&] { return answered; }));
}

TEST(Workers, StuckWorkNeitherBlocksTheStopNorAnswersAfterIt) {
    Workers workers;
    QObject receiver;
    // Shared with the work, which may still be leaving the wait after the test has let go of the
    // latch.
    const auto release = std::make_shared<std::latch>(1);
    bool answered = false;
    workers.run(
        &receiver,
        [release](std::stop_token) -> Result<> {
            release->wait();
            return {};
        },
        [&](Result<>) { answered = true; });

    // The work ignores its stop token, so the wait runs out and reports that something is still
    // running.
    EXPECT_FALSE(workers.stop(1ms));
    release->count_down();
    EXPECT_TRUE(workers.stop(20s));
    // An answer left in the queue would be delivered here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

// The tests drive servers on threads of their own this way. Under the thread sanitizer this also
// shows that the wait for the call is seen: the caller reads the answer and frees the call.
TEST(BlockingCall, HandsWhatTheCallDidBackToTheCaller) {
    QThread thread;
    auto* there = new QObject;
    // A queued call runs on the thread its object belongs to. The object has no parent, since one
    // with a parent cannot be moved.
    there->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, there, &QObject::deleteLater);
    thread.start();
    for (int round = 0; round < 3; ++round) {
        QString answer;
        const std::function<void()> call = [&answer, round, name = QString("round %1")] {
            answer = name.arg(round);
        };
        // The call refers to locals of this round, so it must have finished before the round ends;
        // a merely queued call could write to an answer that is gone.
        ASSERT_TRUE(QMetaObject::invokeMethod(there, call, Qt::BlockingQueuedConnection));
        EXPECT_EQ(answer, QString("round %1").arg(round));
    }
    thread.quit();
    // A QThread must not be destroyed while it still runs.
    thread.wait();
}

} // namespace
} // namespace morvane
