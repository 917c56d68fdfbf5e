// How much is asked of the server at once: the line of waiting pairs, and the size of a request.
#pragma once

#include "data/market/pair_key.h"

#include <deque>
#include <optional>
#include <set>

namespace morvane {

// First come, first served, with a limit on the pairs whose work runs at the same time.
class PairWorkQueue {
public:
    explicit PairWorkQueue(int limit);

    // Does nothing for a pair that already waits or runs.
    void request(const PairKey& pair);
    void requeue_front(const PairKey& pair);
    // Ends the pair's running work; a waiting entry stays.
    void release(const PairKey& pair);
    void drop(const PairKey& pair);
    void clear();

    bool can_start() const;
    std::optional<PairKey> pop_next();
    // Gives the number of active pairs, this one included.
    int mark_active(const PairKey& pair);

    bool is_active(const PairKey& pair) const { return _active.contains(pair); }
    bool is_waiting(const PairKey& pair) const;
    const std::deque<PairKey>& waiting() const { return _waiting; }
    const std::set<PairKey>& active() const { return _active; }

private:
    std::size_t _limit;
    std::deque<PairKey> _waiting;
    std::set<PairKey> _active;
};

// Enough bars to fill a freshly framed chart and leave room to scroll.
int zoom_aware_seed_count(int default_zoom, int right_margin_bars, int seed_count);

// The bars in one page of older history without day files.
int lazy_request_count(int requested, int zoom_aware_count, int lazy_page_size);

} // namespace morvane
