/*
 * Runs queued jobs on one thread, with a single mutex and condition guarding the queue and both
 * flags. A caller queues a job and notifies; the loop takes the front job, runs it unlocked and
 * notifies again for those who wait. The on-demand variant creates such a thread at the first job
 * and then passes calls on to it.
 */
#include "base/core/job_thread.h"

#include "base/core/guarded_call.h"

#include <sys/prctl.h>

#include <system_error>
#include <utility>

namespace morvane {

JobThread::JobThread(const char* name) : _name(name), _thread([this] { _run(); }) {}

JobThread::~JobThread() {
    {
        const std::lock_guard lock(_mutex);
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

void JobThread::start(std::function<void()> job) {
    {
        const std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    // The waiters share the condition with the thread.
    _changed.notify_all();
}

void JobThread::wait() {
    std::unique_lock lock(_mutex);
    // An empty queue is not enough: the last job has left it while it still runs, and `_busy`
    // covers that time.
    _changed.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void JobThread::_run() {
    prctl(PR_SET_NAME, _name);
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        // Stopping alone does not end the loop; the jobs still queued run first.
        if (_jobs.empty())
            return;
        std::function<void()> job = std::move(_jobs.front());
        _jobs.pop_front();
        _busy = true;
        lock.unlock();
        (void)guarded_call(_name, job);
        // What the job holds goes here, before a waiter hears that it is done.
        job = nullptr;
        lock.lock();
        _busy = false;
        _changed.notify_all();
    }
}

bool JobThreadOnDemand::start(std::function<void()> job) {
    JobThread* thread = nullptr;
    {
        const std::lock_guard lock(_mutex);
        // A failed creation is remembered, so later calls return false at once instead of trying
        // again.
        if (!_thread && !_has_no_thread) {
            try {
                _thread = std::make_unique<JobThread>(_name);
            } catch (const std::system_error&) {
                _has_no_thread = true;
            }
        }
        thread = _thread.get();
    }
    if (!thread)
        return false;
    thread->start(std::move(job));
    return true;
}

void JobThreadOnDemand::wait() {
    JobThread* thread = nullptr;
    {
        const std::lock_guard lock(_mutex);
        thread = _thread.get();
    }
    if (thread)
        thread->wait();
}

} // namespace morvane
