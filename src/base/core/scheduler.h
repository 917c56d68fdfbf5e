// How logic waits, so that tests need not. For use on the GUI thread.
#pragma once

#include "base/core/time_units.h"

#include <functional>
#include <memory>

class QObject;

namespace morvane {

class Scheduler {
public:
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;

    // Runs `task` once after `delay` as a guarded call, unless `owner` is destroyed first.
    virtual void after(Millis delay, QObject* owner, Task task) = 0;

    // Runs `task` at the next turn of the event loop.
    void post(QObject* owner, Task task) { after(0ms, owner, std::move(task)); }
};

class EventLoopScheduler final : public Scheduler {
public:
    void after(Millis delay, QObject* owner, Task task) override;
};

// A wait that can be restarted or stopped, and that ends when the timer is destroyed. The task may
// restart, stop or destroy its own timer.
class Timer {
public:
    explicit Timer(Scheduler& scheduler);
    Timer(Timer&&) noexcept;
    Timer& operator=(Timer&&) noexcept;
    ~Timer();

    // Both replace a wait that is running.
    void start(Millis delay, Scheduler::Task task);
    void start_repeating(Millis interval, Scheduler::Task task);

    void stop();
    bool is_active() const;

private:
    struct Wait;

    Scheduler* _scheduler;
    std::unique_ptr<Wait> _wait;
};

} // namespace morvane
