// Keeps bad ticks off the chart: snaps prices, clips wild wicks and refuses isolated price jumps.
#pragma once

#include "base/core/sorted_window.h"
#include "chart/series/candle.h"
#include "chart/series/price_format.h"

#include <optional>
#include <utility>

namespace morvane {

struct SanitizeRules {
    PriceFormat format;
    int timeframe_seconds = 60; // longer bars may move further

    friend bool operator==(const SanitizeRules&, const SanitizeRules&) = default;
};

// The median close and the median high-to-low range of the recent bars.
struct ReferenceStats {
    double close = 0.0;
    double range = 0.0;
};

// Of the newest 240 bars; nothing without bars.
std::optional<ReferenceStats> candle_reference_stats(CandleSpan candles);

// Judges bars one at a time. A bar far from the recent prices is refused but kept aside: when the
// next bar continues from it, the market did jump and both are let in.
class CandleSanitizer {
public:
    struct Verdict {
        std::optional<Candle> reinstated; // the bar kept aside; older than `accepted`
        std::optional<Candle> accepted;
    };

    // `previous_close` is the close of the accepted bar just before this one.
    Verdict judge(const Candle& candle, const std::optional<ReferenceStats>& reference,
                  std::optional<double> previous_close, const SanitizeRules& rules);

private:
    std::optional<Candle> _kept_aside;
};

// Judges each bar of an ordered list against the bars accepted before it. The list may come in
// parts, each after the one before: what is accepted is the same as for the whole list at once.
class SequenceSanitizer {
public:
    // Where the judging stood after some bars, to judge other bars from there instead.
    struct Mark {
        std::size_t accepted = 0;
        SortedWindow closes;
        SortedWindow ranges;
        CandleSanitizer sanitizer;
    };

    void judge_more(CandleSpan candles, const SanitizeRules& rules);
    const Candles& accepted() const { return _accepted; }
    Candles take_accepted() && { return std::move(_accepted); }

    Mark mark() const { return {_accepted.size(), _closes, _ranges, _sanitizer}; }
    // Forgets what was judged since the mark was taken.
    void go_back(const Mark& mark);

private:
    void _accept(const Candle& candle);

    Candles _accepted;
    // Of the newest accepted bars: moving on by one bar costs two searches and a short shift
    // instead of a sort.
    SortedWindow _closes;
    SortedWindow _ranges;
    CandleSanitizer _sanitizer;
};

Candles sanitize_candle_sequence(CandleSpan candles, const SanitizeRules& rules);

} // namespace morvane
