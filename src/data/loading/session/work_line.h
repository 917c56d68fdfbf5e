// A queue of pairs that starts each pair's work by itself as soon as a place is free.
#pragma once

#include "data/loading/rules/queue_policy.h"

#include <functional>

namespace morvane {

class WorkLine {
public:
    // `start` is told how many pairs are active with this one. The pair keeps its place until it
    // is released, which may happen from inside.
    using Start = std::function<void(const PairKey& pair, int position)>;

    WorkLine(int limit, Start start);

    void request(const PairKey& pair);
    void requeue_front(const PairKey& pair);
    void release(const PairKey& pair);
    void drop(const PairKey& pair);
    void clear() { _queue.clear(); }

    const PairWorkQueue& queue() const { return _queue; }

private:
    void _pump();

    PairWorkQueue _queue;
    Start _start;
};

} // namespace morvane
