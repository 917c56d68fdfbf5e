// Runs jobs one at a time, in the order given, on a thread of its own. The hand-over is a lock and
// a condition of the standard library, so that the thread sanitizer sees what each job may touch.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace morvane {

// Call it from one thread, never from its own jobs.
class JobThread {
public:
    // `name` names the thread and the failure trace of a job that throws.
    explicit JobThread(const char* name);
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;
    // Runs every job given, then ends the thread.
    ~JobThread();

    // Runs `job` after those given before. What it throws is written to the failure trace.
    void start(std::function<void()> job);
    // Returns once every job given has run.
    void wait();

private:
    void _run();

    const char* _name;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _jobs;
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread; // last, so that it starts on what is there
};

// A `JobThread` that starts with the first job, usable from any thread but never from its jobs.
class JobThreadOnDemand {
public:
    explicit JobThreadOnDemand(const char* name) : _name(name) {}

    // False when no thread is to be had, and then `job` has not run: the caller does it itself.
    bool start(std::function<void()> job);
    // Returns once every job given has run.
    void wait();

private:
    const char* _name;
    std::mutex _mutex;
    bool _has_no_thread = false;
    std::unique_ptr<JobThread>
        _thread; // last, so that it runs what it was given before the rest ends
};

} // namespace morvane
