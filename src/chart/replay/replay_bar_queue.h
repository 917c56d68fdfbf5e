// Writes the bars that a replay keeps into the candle store on a thread and a connection of its
// own, in the order given, so that bars which arrive while charts load never hold the window up.
#pragma once

#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <memory>
#include <thread>

namespace morvane {

// A read of the candle store that must see what was queued before it waits first. Usable from any
// thread.
class ReplayBarQueue {
    struct Queue;

public:
    // Waits for the bars queued so far. A copy may outlive the queue, as work elsewhere may; it
    // then returns at once. An empty one has nothing to wait for.
    class Wait {
    public:
        Wait() = default;
        void operator()() const;

    private:
        friend class ReplayBarQueue;
        explicit Wait(std::shared_ptr<const Queue> queue) : _queue(std::move(queue)) {}

        std::shared_ptr<const Queue> _queue;
    };

    explicit ReplayBarQueue(const QString& db_path);
    ReplayBarQueue(const ReplayBarQueue&) = delete;
    ReplayBarQueue& operator=(const ReplayBarQueue&) = delete;
    // Waits for the last queued bars.
    ~ReplayBarQueue();

    // Written as `CandleRepository::upsert_bars` would at `now_ms`; a failure goes to the trace.
    void queue_upsert(const PairKey& pair, Bars bars, EpochMillis now_ms);
    Wait waiter() const { return Wait(_queue); }

private:
    static void _work(Queue& queue);

    std::shared_ptr<Queue> _queue;
    std::thread _thread;
};

} // namespace morvane
