// Writes the chart cache on a thread and a connection of its own, in the order of the calls.
#pragma once

#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <functional>
#include <memory>
#include <thread>

namespace morvane {

// Call it from one thread.
class ChartCacheWriterV2 {
public:
    static constexpr Millis DEFAULT_WAIT = 2s;

    explicit ChartCacheWriterV2(const QString& db_path);
    ChartCacheWriterV2(const ChartCacheWriterV2&) = delete;
    ChartCacheWriterV2& operator=(const ChartCacheWriterV2&) = delete;
    ~ChartCacheWriterV2();

    // Queuing a job also starts the thread, unless a stop was asked for: only `start` undoes that.
    void start();
    // The thread ends once its queue is empty. If that takes longer, it finishes on its own.
    // Jobs queued later are refused, and the refusal goes to the trace.
    void stop(Millis timeout = DEFAULT_WAIT);
    // The first half of `stop`, which does not wait.
    void ask_to_stop();
    // True while the thread is not running.
    bool is_stopped() const;

    // Waits for the queued jobs. False when the time runs out, or a job has failed since the last
    // flush.
    bool flush(Millis timeout = DEFAULT_WAIT);
    // `flush`, for any thread, also once the writer is gone.
    std::function<bool(Millis)> flusher() const;

    void enqueue_replace(const PairKey& pair, Bars bars);
    void enqueue_upsert(const PairKey& pair, Bars bars);

private:
    struct Job;
    struct Queue;

    void _enqueue(Job job);
    // With the queue's lock held.
    void _start_locked();
    static bool _flush(Queue& queue, Millis timeout);
    static void _work(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> _queue; // shared with a thread that may outlive this object
    std::thread _thread;
};

} // namespace morvane
