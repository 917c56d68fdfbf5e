/*
 * Hands jobs from the caller to one worker thread through a shared `Queue`. The thread holds that
 * queue and not the writer, so it can finish its jobs after the writer is gone. Callers append and
 * wait under the queue's mutex, while the database work is done without it.
 */
#include "data/storage/chart_cache_writer.h"

#include "base/core/trace.h"
#include "data/storage/chart_cache_store.h"
#include "data/storage/database.h"

#include <sys/prctl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace morvane {

struct ChartCacheWriterV2::Job {
    enum class Kind { replace, upsert };

    Kind kind;
    PairKey pair;
    Bars bars;

    // Opens the store on first use, and tries again with the next job when that fails.
    Result<> apply(std::unique_ptr<ChartCacheStoreV2>& store, const QString& db_path) const {
        if (!store) {
            auto opened = ChartCacheStoreV2::open(db_path);
            if (!opened)
                return fail(opened.error());
            store = std::move(*opened);
        }
        return kind == Kind::replace ? store->replace_bars(pair, bars)
                                     : store->upsert_bars(pair, bars);
    }
};

// The mutex guards all but `db_path`, which is set before a thread starts and only read
// afterwards. `changed` tells of new jobs, finished jobs, a request to stop and the thread's end,
// so it wakes all waiters and each tests its own condition.
struct ChartCacheWriterV2::Queue {
    QString db_path;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs; // the job in progress stays in front until it is done
    bool running = false;
    bool stop_requested = false;
    bool job_failed = false;
};

ChartCacheWriterV2::ChartCacheWriterV2(const QString& db_path) : _queue(std::make_shared<Queue>()) {
    _queue->db_path = db_path;
}

ChartCacheWriterV2::~ChartCacheWriterV2() {
    stop();
}

void ChartCacheWriterV2::start() {
    const std::scoped_lock lock(_queue->mutex);
    // A thread still working off its queue after a request to stop sees this and simply carries
    // on.
    _queue->stop_requested = false;
    _start_locked();
}

void ChartCacheWriterV2::_start_locked() {
    if (_queue->running)
        return;
    // A thread that ended after a request to stop has not been joined yet.
    if (_thread.joinable())
        _thread.join();
    // The new thread first waits for the lock held here, so it cannot clear `running` before the
    // next line sets it.
    _thread = std::thread(_work, _queue);
    _queue->running = true;
}

void ChartCacheWriterV2::stop(Millis timeout) {
    std::unique_lock lock(_queue->mutex);
    _queue->stop_requested = true;
    _queue->changed.notify_all();
    const bool ended = _queue->changed.wait_for(lock, timeout, [this] { return !_queue->running; });
    lock.unlock();
    if (!_thread.joinable())
        return;
    if (ended)
        _thread.join();
    else
        _thread.detach();
}

void ChartCacheWriterV2::ask_to_stop() {
    const std::scoped_lock lock(_queue->mutex);
    _queue->stop_requested = true;
    _queue->changed.notify_all();
}

bool ChartCacheWriterV2::is_stopped() const {
    const std::scoped_lock lock(_queue->mutex);
    return !_queue->running;
}

bool ChartCacheWriterV2::flush(Millis timeout) {
    return _flush(*_queue, timeout);
}

std::function<bool(Millis)> ChartCacheWriterV2::flusher() const {
    return [queue = _queue](Millis timeout) { return _flush(*queue, timeout); };
}

bool ChartCacheWriterV2::_flush(Queue& queue, Millis timeout) {
    std::unique_lock lock(queue.mutex);
    // A job stays in the queue while it is written, so an empty queue means that the last one is
    // done too. When the time runs out, `job_failed` is kept for the next flush.
    if (!queue.changed.wait_for(lock, timeout, [&] { return queue.jobs.empty(); }))
        return false;
    return !std::exchange(queue.job_failed, false);
}

void ChartCacheWriterV2::enqueue_replace(const PairKey& pair, Bars bars) {
    // Queued even without bars, since replacing with none clears the pair.
    _enqueue({Job::Kind::replace, pair, std::move(bars)});
}

void ChartCacheWriterV2::enqueue_upsert(const PairKey& pair, Bars bars) {
    if (!bars.empty())
        _enqueue({Job::Kind::upsert, pair, std::move(bars)});
}

void ChartCacheWriterV2::_enqueue(Job job) {
    {
        const std::scoped_lock lock(_queue->mutex);
        if (!_queue->stop_requested) {
            _start_locked();
            _queue->jobs.push_back(std::move(job));
            _queue->changed.notify_all();
            return;
        }
    }
    trace_failure("write the chart cache",
                  fail("The chart cache writer is stopped.", DATABASE_CLOSED).error());
}

void ChartCacheWriterV2::_work(const std::shared_ptr<Queue>& queue) {
    // Linux keeps 15 characters of a thread's name, so it shows as "morvane-cache-w".
    prctl(PR_SET_NAME, "morvane-cache-writer-v2");
    // Declared before the lock, so that the lock is released first and the store closes without
    // it.
    std::unique_ptr<ChartCacheStoreV2> store;
    std::unique_lock lock(queue->mutex);
    while (true) {
        queue->changed.wait(lock, [&] { return !queue->jobs.empty() || queue->stop_requested; });
        // A request to stop ends the loop only here, once the jobs left have been written.
        if (queue->jobs.empty())
            break;
        // Takes the contents but leaves the emptied entry in front, which keeps `_flush` waiting.
        // Without the lock, callers can go on queuing during a slow write.
        const Job job = std::move(queue->jobs.front());
        lock.unlock();
        const bool written =
            succeeded_or_traced("write the chart cache", job.apply(store, queue->db_path));
        lock.lock();
        queue->job_failed |= !written;
        // A failed job is dropped as well and not tried again.
        queue->jobs.pop_front();
        queue->changed.notify_all();
    }
    queue->running = false;
    queue->changed.notify_all();
}

} // namespace morvane
