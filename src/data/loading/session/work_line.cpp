/*
 * Passes each change on to the queue and then pumps it, so a freed place is filled at once.
 */
#include "data/loading/session/work_line.h"

namespace morvane {

WorkLine::WorkLine(int limit, Start start) : _queue(limit), _start(std::move(start)) {}

void WorkLine::request(const PairKey& pair) {
    _queue.request(pair);
    _pump();
}

void WorkLine::requeue_front(const PairKey& pair) {
    _queue.requeue_front(pair);
    _pump();
}

void WorkLine::release(const PairKey& pair) {
    _queue.release(pair);
    _pump();
}

void WorkLine::drop(const PairKey& pair) {
    _queue.drop(pair);
    _pump();
}

void WorkLine::_pump() {
    // Marked active before it starts, so a start that releases its pair and pumps again finds the
    // queue up to date.
    while (const std::optional<PairKey> pair = _queue.pop_next())
        _start(*pair, _queue.mark_active(*pair));
}

} // namespace morvane
