/*
 * Keeps pairs in line for a limited number of work places, and works out how many bars a request
 * asks for. A pair enters by request and leaves the line by pop_next, but takes up a place only
 * when the caller then calls mark_active; release frees it. The size functions share no state with
 * the queue.
 */
#include "data/loading/rules/queue_policy.h"

#include "base/core/numbers.h"
#include "data/settings/setting_keys.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int MIN_HEADROOM_BARS = 80;
constexpr double HEADROOM_SHARE = 0.35;
constexpr int MIN_SEED_COUNT = 60;
constexpr int MIN_PAGE_COUNT = 50;

} // namespace

// A limit below 1 becomes 1, or can_start would stay false for good.
PairWorkQueue::PairWorkQueue(int limit) : _limit(static_cast<std::size_t>(std::max(limit, 1))) {}

void PairWorkQueue::request(const PairKey& pair) {
    if (!is_active(pair) && !is_waiting(pair))
        _waiting.push_back(pair);
}

void PairWorkQueue::requeue_front(const PairKey& pair) {
    // Released first, so that a running pair ends up waiting; one that already waits keeps its
    // position.
    release(pair);
    if (!is_waiting(pair))
        _waiting.push_front(pair);
}

void PairWorkQueue::release(const PairKey& pair) {
    _active.erase(pair);
}

void PairWorkQueue::drop(const PairKey& pair) {
    release(pair);
    std::erase(_waiting, pair);
}

void PairWorkQueue::clear() {
    _waiting.clear();
    _active.clear();
}

bool PairWorkQueue::can_start() const {
    return _active.size() < _limit && !_waiting.empty();
}

std::optional<PairKey> PairWorkQueue::pop_next() {
    if (!can_start())
        return std::nullopt;
    PairKey pair = std::move(_waiting.front());
    _waiting.pop_front();
    return pair;
}

int PairWorkQueue::mark_active(const PairKey& pair) {
    _active.insert(pair);
    return static_cast<int>(_active.size());
}

bool PairWorkQueue::is_waiting(const PairKey& pair) const {
    return std::ranges::find(_waiting, pair) != _waiting.end();
}

int zoom_aware_seed_count(int default_zoom, int right_margin_bars, int seed_count) {
    const int headroom =
        std::max(MIN_HEADROOM_BARS, saturate_to_int(ceil_to_int(HEADROOM_SHARE * default_zoom)));
    // With a zoom of 200, a margin of 10 and a seed of 250, the 35% share is below 80, so the
    // headroom is 80 and 290 bars are wanted.
    const int wanted = std::max(default_zoom + right_margin_bars + headroom, seed_count);
    return std::clamp(wanted, MIN_SEED_COUNT, MAX_CHART_LOAD_CANDLES);
}

int lazy_request_count(int requested, int zoom_aware_count, int lazy_page_size) {
    return std::clamp(std::max({requested, zoom_aware_count, lazy_page_size}), MIN_PAGE_COUNT,
                      MAX_CHART_LOAD_CANDLES);
}

} // namespace morvane
