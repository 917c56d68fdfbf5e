// The bars of one chart: all that are stored, and those of them that are on display.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/candle_sanitizer.h"
#include "chart/series/time_index.h"
#include "data/market/candle_payload.h"

#include <map>
#include <optional>

namespace morvane {

// How far an update reached into the series; each value includes the ones before it.
enum class SeriesChange {
    None,
    TailEdited,   // recent bars have new prices
    TailExtended, // bars were added after the last one
    Reindexed,    // a bar was inserted or an old one replaced
};

// Parses, orders and sanitises a list of bars against itself.
Candles parse_candles(std::span<const CandlePayload> payloads, const SanitizeRules& rules);

// Does what `parse_candles` does to each list in turn, but a list that begins with the one before,
// under the same rules, has only its bars past it judged: a chart's stored days come first, and
// the same days again with today's bars after them.
class CandleIntake {
public:
    Candles parse(std::span<const CandlePayload> payloads, const SanitizeRules& rules);
    // How many bars the last `parse` judged.
    std::size_t last_judged() const { return _last_judged; }

private:
    Candles _ordered; // the last list, parsed and ordered
    SanitizeRules _rules;
    SequenceSanitizer _sanitizer;
    std::size_t _last_judged = 0;
};

// Parses a list of bars as `parse_candles` does, and then that list grown at its end. Where the
// grown list keeps all the bars parsed before, or all but the last of them (a bar that was in
// progress when it was read), and goes on in order after them, only the bars from there on are
// parsed and judged. The candles are always those that `parse_candles` gives for the whole list.
class GrowingCandleIntake {
public:
    const Candles& parse(BarSpan payloads, const SanitizeRules& rules);
    // The list again, its first `unchanged` bars those of the list parsed last. Answers how many
    // of the candles before stay first in `candles()` as they were: 0 when the whole list had to
    // be parsed.
    std::size_t grow(BarSpan payloads, std::size_t unchanged, const SanitizeRules& rules);
    const Candles& candles() const { return _sanitizer.accepted(); }
    // As `infer_candle_spacing` gives it for the candles.
    EpochSeconds spacing(EpochSeconds fallback) const;
    // How many bars the last `parse` or `grow` judged.
    std::size_t last_judged() const { return _last_judged; }

private:
    struct Stretch {
        Candles candles;
        bool ends_with_last_bar = false; // the last bar gave the last candle
    };
    // The candles of the bars when each comes after the one before, the first after `after`.
    static std::optional<Stretch> _in_order(BarSpan payloads, EpochSeconds after);
    // Judges the candles of the bars from `first` on, after those taken so far.
    void _take(const Stretch& stretch, BarSpan payloads, std::size_t first);
    void _count_gaps(std::size_t from);
    void _uncount_gaps(std::size_t from);

    SanitizeRules _rules;
    SequenceSanitizer _sanitizer;
    bool _ordered = false; // every candle so far came after the one before
    std::size_t _payloads = 0;
    EpochSeconds _last_payload_time = 0;
    EpochSeconds _previous_payload_time = 0;
    EpochSeconds _last_time = 0; // of the newest candle parsed
    // Before the last bar was judged, with the newest candle parsed before it.
    std::optional<SequenceSanitizer::Mark> _before_last;
    EpochSeconds _before_last_time = 0;
    // How often each time between neighbouring candles occurs.
    std::map<EpochSeconds, std::size_t> _gaps;
    std::size_t _gap_count = 0;
    std::size_t _last_judged = 0;
};

class CandleSeries {
public:
    CandleSeries() = default;
    // Takes the result of `parse_candles`; the spacing is measured, else `fallback_spacing`.
    CandleSeries(Candles candles, EpochSeconds fallback_spacing);
    // Of candles whose spacing is known already.
    static CandleSeries spaced(Candles candles, EpochSeconds spacing);

    CandleSpan stored() const { return _stored; }
    CandleSpan shown() const { return _cut ? *_cut : _stored; }
    bool empty() const { return _stored.empty(); }

    // The seconds that one bar stands for between and beyond the stored bars.
    EpochSeconds spacing() const { return _spacing; }
    void set_spacing(EpochSeconds spacing) { _spacing = spacing; }
    TimeIndex index() const { return {_stored, _spacing}; }

    // Sanitises live bars against the recent ones and stores each in its place.
    SeriesChange update(std::span<const CandlePayload> payloads, const SanitizeRules& rules);
    // Merges a page from `parse_candles`, whose bars win. Answers how many of its times were new.
    std::size_t merge(CandleSpan page);

    // Shows only the first `count` bars, the last of them replaced by a `forming` bar of the same
    // time.
    void cut(std::size_t count, const std::optional<Candle>& forming = std::nullopt);
    void uncut() { _cut.reset(); }
    bool is_cut() const { return _cut.has_value(); }

private:
    SeriesChange _store(const Candle& candle, std::size_t recent_bars);
    std::optional<double> _close_before(EpochSeconds time) const;

    Candles _stored;
    std::optional<Candles> _cut;
    bool _cut_follows_stored = false; // no stored bar has changed since the cut was made
    EpochSeconds _spacing = 60;
    CandleSanitizer _live_sanitizer;
};

// The bars that a window touches, and one more on each side.
CandleSpan visible_candles_for_range(CandleSpan candles, Range x);
// The bars whose slots, a bar wide around each, overlap the window: those that can be seen.
CandleSpan candles_in_window(CandleSpan candles, Range x);

// From the lowest low to the highest high of a list that is not empty.
Range price_extent(CandleSpan candles);

} // namespace morvane
