/*
 * Runs tasks after a delay on Qt timers, and lets a pending wait be replaced or cancelled. Timer
 * passes its current Wait to the scheduler as the owner of the task. Starting anew, stopping and
 * destroying a Timer all cancel by deleting that Wait.
 */
#include "base/core/scheduler.h"

#include "base/core/guarded_call.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace morvane {

void EventLoopScheduler::after(Millis delay, QObject* owner, Task task) {
    // As a child of its owner the timer is cancelled with it.
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, task = std::move(task)] {
        const QPointer alive(timer);
        guarded_call("scheduled task", task);
        if (alive) // The task may have destroyed the owner.
            timer->deleteLater();
    });
    // A negative delay becomes 0, and the longest is 2147483647 ms, about 24.8 days.
    timer->start(std::clamp(delay, 0ms, Millis(std::numeric_limits<int>::max())));
}

// The owner of one scheduled task: destroying it cancels the task.
struct Timer::Wait : QObject {
    void once(Scheduler& scheduler, Millis delay, Scheduler::Task task) {
        scheduler.after(delay, this, [this, task = std::move(task)] {
            // Cleared first, because the task may restart or destroy its Timer, which deletes this
            // Wait.
            active = false;
            task();
        });
    }

    void repeat(Scheduler& scheduler, Millis interval, Scheduler::Task task) {
        scheduler.after(interval, this, [this, &scheduler, interval, task = std::move(task)] {
            // The next round is booked before the task runs, so a task that stops its Timer
            // cancels that round too, and nothing here touches a deleted Wait.
            repeat(scheduler, interval, task);
            task();
        });
    }

    bool active = true;
};

Timer::Timer(Scheduler& scheduler) : _scheduler(&scheduler) {}
// The scheduled closures point to the Wait and not to the Timer, so a running wait survives a
// move.
Timer::Timer(Timer&&) noexcept = default;
Timer& Timer::operator=(Timer&&) noexcept = default;
Timer::~Timer() = default;

void Timer::start(Millis delay, Scheduler::Task task) {
    _wait = std::make_unique<Wait>();
    _wait->once(*_scheduler, delay, std::move(task));
}

void Timer::start_repeating(Millis interval, Scheduler::Task task) {
    _wait = std::make_unique<Wait>();
    _wait->repeat(*_scheduler, std::max(interval, 1ms), std::move(task));
}

void Timer::stop() {
    _wait.reset();
}

bool Timer::is_active() const {
    return _wait && _wait->active;
}

} // namespace morvane
