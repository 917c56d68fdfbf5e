// Writes the bars that a replay keeps into the candle store on a thread and a connection of its
// own, in the order given, so that bars which arrive while charts load never hold the window up.
#pragma once

#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <QObject>

#include <functional>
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

    // Makes the bars to write of those given, on the queue's thread.
    using Prepare = std::function<Bars(Bars)>;
    // Told the bars written, on the thread that made the queue, unless the queue is gone by then.
    using Written = std::function<void(const Bars&)>;

    // Written as `CandleRepository::upsert_bars` would at `now_ms`; a failure goes to the trace.
    // With `prepare`, the bars are what it makes of those given, and `written` has them.
    void queue_upsert(const PairKey& pair, Bars bars, EpochMillis now_ms, Prepare prepare = {},
                      Written written = {});
    Wait waiter() const { return Wait(_queue); }

private:
    static void _work(Queue& queue);

    // Where `written` is told; it goes after the thread has ended.
    QObject _mailbox;
    std::shared_ptr<Queue> _queue;
    std::thread _thread;
};

} // namespace morvane
