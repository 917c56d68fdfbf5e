/*
 * Passes write jobs from callers to one worker thread through a deque under a mutex. The first job
 * starts the thread, which prepares and writes each job with the mutex released and takes it off
 * the deque only afterwards, so an empty deque means that no job is waiting or under way. Waiters
 * sleep until then. Results go back as events posted to the mailbox, which therefore needs a
 * running event loop on its thread.
 */
#include "chart/replay/replay_bar_queue.h"

#include "base/core/clock.h"
#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/storage/candle_repository.h"
#include "data/storage/database.h"

#include <sys/prctl.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace morvane {
namespace {

// The time at which a write was asked for, so that it drops the same future bars as it would have
// then.
class AskedAt final : public Clock {
public:
    EpochMillis now_ms() const override { return at; }
    Millis monotonic() const override { return Millis(at); }

    EpochMillis at = 0;
};

} // namespace

// Shared by the owner, the worker and every waiter, so the mutex and the condition stay alive for
// whichever of them is last.
struct ReplayBarQueue::Queue {
    struct Job {
        PairKey pair;
        Bars bars;
        EpochMillis now_ms = 0;
        Prepare prepare;
        Written written;
    };

    QString db_path;
    QObject* mailbox = nullptr;
    mutable std::mutex mutex;
    // The worker waits here for jobs and the waiters for their end, so each change wakes all of
    // them.
    mutable std::condition_variable changed;
    std::deque<Job> jobs; // the job being written stays in front until it is done
    bool is_closed = false;
    bool is_ended = false; // the last job is written, or will never be
};

ReplayBarQueue::ReplayBarQueue(const QString& db_path) : _queue(std::make_shared<Queue>()) {
    _queue->db_path = db_path;
    _queue->mailbox = &_mailbox;
}

// Closing discards nothing: with three jobs left, the worker writes all three before the join
// returns, and the caller is held up for as long.
ReplayBarQueue::~ReplayBarQueue() {
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->is_closed = true;
    }
    _queue->changed.notify_all();
    if (_thread.joinable())
        _thread.join();
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->is_ended = true;
    }
    _queue->changed.notify_all();
}

void ReplayBarQueue::queue_upsert(const PairKey& pair, Bars bars, EpochMillis now_ms,
                                  Prepare prepare, Written written) {
    // Without bars no thread is started and `written` is not called.
    if (bars.empty())
        return;
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->jobs.push_back(
            {pair, std::move(bars), now_ms, std::move(prepare), std::move(written)});
        // The thread holds its own share of the queue. Starting it under the mutex keeps two
        // callers from both finding no thread.
        if (!_thread.joinable())
            _thread = std::thread([queue = _queue] { _work(*queue); });
    }
    _queue->changed.notify_all();
}

void ReplayBarQueue::Wait::operator()() const {
    if (!_queue)
        return;
    std::unique_lock lock(_queue->mutex);
    // Jobs added during the wait are waited for as well. A `prepare` must not wait here, since its
    // own job stays in the deque until it returns.
    _queue->changed.wait(lock, [this] { return _queue->jobs.empty() || _queue->is_ended; });
}

void ReplayBarQueue::_work(Queue& queue) {
    prctl(PR_SET_NAME, "morvane-replay-bars");
    std::unique_ptr<Database> connection;
    AskedAt clock;
    std::unique_lock lock(queue.mutex);
    while (true) {
        queue.changed.wait(lock, [&] { return !queue.jobs.empty() || queue.is_closed; });
        if (queue.jobs.empty())
            return;
        // Only this thread takes jobs out or changes them, and adding to a deque keeps references
        // valid.
        Queue::Job& job = queue.jobs.front();
        // Callers can go on queueing while the database is busy.
        lock.unlock();
        std::ignore = guarded_call("store replay bars", [&] {
            if (job.prepare)
                job.bars = job.prepare(std::move(job.bars));
            if (job.bars.empty())
                return;
            // Opened by the first job that has bars to write and then kept. After a failed opening
            // it is still null, so the next job tries again.
            if (!connection) {
                auto opened = Database::open(queue.db_path);
                if (!succeeded_or_traced("open the database for replay bars", opened))
                    return;
                connection = std::move(*opened);
            }
            clock.at = job.now_ms;
            succeeded_or_traced(
                "store replay bars",
                CandleRepository(*connection, clock).upsert_bars(job.pair, job.bars));
        });
        // The mailbox outlives this thread.
        if (job.written && !job.bars.empty())
            QMetaObject::invokeMethod(
                queue.mailbox,
                [written = std::move(job.written), bars = std::move(job.bars)] { written(bars); },
                Qt::QueuedConnection);
        lock.lock();
        queue.jobs.pop_front();
        queue.changed.notify_all();
    }
}

} // namespace morvane
