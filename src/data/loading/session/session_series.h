// A pair's bars: the whole series as last shown, and the hot window that live tails work on.
#pragma once

#include "data/loading/rules/series_policy.h"

namespace morvane {

// It is ascending and unique by identity, and so must be all bars that are given.
class SessionSeries {
public:
    const Bars& base_snapshot() const { return _base; }
    Bars live_window() const { return tail_window(_base); }
    bool empty() const { return _base.empty(); }

    void replace(Bars bars) { _base = std::move(bars); }
    // The given bars win over those that are held, but for the newest of them: it may have been
    // forming when the answer was made, and live tails may have taken it further since. Gives the
    // given bars as they were taken.
    Bars merge_recovered(Bars bars);
    // Bars that are held keep their values.
    void merge_older(const Bars& page);
    // Touches only the end of the base, so that its cost does not grow with the series.
    void merge_live(const Bars& bars);

private:
    Bars _base;
};

} // namespace morvane
