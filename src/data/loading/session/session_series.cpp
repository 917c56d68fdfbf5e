/*
 * Merges three kinds of bars into one ascending series: recovered and older ones through
 * `merge_series`, where the second argument wins, and live ones in place near the end.
 */
#include "data/loading/session/session_series.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr std::size_t MIN_RECENT_SPAN = 32;
constexpr std::size_t RECENT_SPAN_SLACK = 4;

} // namespace

Bars SessionSeries::merge_recovered(Bars bars) {
    if (!bars.empty()) {
        CandlePayload& newest = bars.back();
        const auto held =
            std::ranges::lower_bound(_base, newest.identity(), {}, &CandlePayload::identity);
        // Volume tells which state of the bar is further on: held at 120 against 90 in the answer,
        // the held bar stays; at equal volume the answer's is taken.
        if (held != _base.end() && held->identity() == newest.identity() &&
            held->volume > newest.volume)
            newest = *held;
    }
    replace(merge_series(_base, bars));
    return bars;
}

void SessionSeries::merge_older(const Bars& page) {
    if (!page.empty())
        _base = merge_series(page, _base);
}

void SessionSeries::merge_live(const Bars& bars) {
    // With 1000 bars held, a tail of 2 searches the last 32, and a tail of 40 the last 44.
    const std::size_t span = std::max(MIN_RECENT_SPAN, bars.size() + RECENT_SPAN_SLACK);
    const std::size_t first_recent = _base.size() - std::min(span, _base.size());
    for (const CandlePayload& bar : bars) {
        // Taken anew for each bar, since an insertion may invalidate iterators.
        const auto recent = _base.begin() + static_cast<std::ptrdiff_t>(first_recent);
        const auto place = std::ranges::lower_bound(recent, _base.end(), bar.identity(), {},
                                                    &CandlePayload::identity);
        // A bar that sorts before the whole window is dropped, unless the base is empty.
        if (place != _base.end() && place->identity() == bar.identity())
            *place = bar;
        else if (place != recent || place == _base.end())
            _base.insert(place, bar);
    }
}

} // namespace morvane
