/*
 * Plans the next page of older bars from the window's place over the stored ones. A plan asks for
 * bars before the first stored time, and the caller's state flags hold it back.
 */
#include "chart/series/lazy_history_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr double TRIGGER_BARS = 80;
constexpr double MIN_HEADROOM_BARS = 80;
constexpr double HEADROOM_SHARE = 0.35;
constexpr double MIN_PAGE_BARS = 300;
constexpr int MAX_PAGE_BARS = 2000;

// Enough to fill the window once more, with room to scroll on.
int page_size(Range x, const ViewportContract& contract) {
    // With `visible` at 400 and a right margin of 20, the headroom is 140 and the page 560, unless
    // `largest` is lower. `std::clamp` needs `largest` to be at least `MIN_PAGE_BARS`.
    const double visible = std::max<double>(MIN_VISIBLE_BARS, std::ceil(x.span()));
    const double headroom = std::max(MIN_HEADROOM_BARS, std::ceil(visible * HEADROOM_SHARE));
    const double largest = std::min(MAX_PAGE_BARS, contract.max_visible_bars());
    return static_cast<int>(
        std::clamp(visible + contract.right_margin_bars + headroom, MIN_PAGE_BARS, largest));
}

} // namespace

std::optional<OlderBarsRequest> lazy_history_request_plan(CandleSpan stored, Range x,
                                                          const ViewportContract& contract,
                                                          LazyState state) {
    // Bar 0 is the oldest stored, so a low edge at 80 or left of it, even negative, asks for more.
    if (state.suspended || state.in_flight || state.exhausted || stored.size() < 2 ||
        x.low > TRIGGER_BARS)
        return std::nullopt;
    return OlderBarsRequest{stored.front().time, page_size(x, contract)};
}

} // namespace morvane
