/*
 * Turns payloads into sanitized bars and maintains them through live updates, older pages and
 * replay cuts. Both intakes avoid judging a long history again: one compares the old bars itself,
 * the other relies on the caller's count of unchanged payloads. The series keeps its stored bars
 * sorted with one per time, which its binary searches and merging need. A cut is a separate copy
 * of the first stored bars, and a flag, cleared whenever those change, tells whether it can be
 * adjusted in place.
 */
#include "chart/series/candle_series.h"

#include "chart/series/candle_normalization_policy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace morvane {
namespace {

// A live tail may edit this many of the newest bars, or a few more than it carries, without a
// reindex.
constexpr std::size_t RECENT_BARS = 32;
constexpr std::size_t RECENT_BARS_HEADROOM = 4;

} // namespace

Candles parse_candles(std::span<const CandlePayload> payloads, const SanitizeRules& rules) {
    return sanitize_candle_sequence(coalesce_candles(parse_candle_payloads(payloads)), rules);
}

// Every bar is judged only by those before it, so when the old list is an exact beginning of the
// new one, judging resumes where it stopped. With 500 bars held and 503 given, three are judged.
Candles CandleIntake::parse(std::span<const CandlePayload> payloads, const SanitizeRules& rules) {
    // The comparison below is over raw bytes, and padding would hold arbitrary ones.
    static_assert(sizeof(Candle) == sizeof(EpochSeconds) + 5 * sizeof(double), "no padding");
    Candles ordered = coalesce_candles(parse_candle_payloads(payloads));
    // Bit for bit, so that a negative zero is told from a plain one as the list before had it.
    const bool continues = rules == _rules && ordered.size() >= _ordered.size() &&
                           (_ordered.empty() || std::memcmp(ordered.data(), _ordered.data(),
                                                            _ordered.size() * sizeof(Candle)) == 0);
    // Otherwise the bars accepted from the earlier list would stay in front of the new ones.
    if (!continues)
        _sanitizer = {};
    const CandleSpan fresh = CandleSpan(ordered).subspan(continues ? _ordered.size() : 0);
    _sanitizer.judge_more(fresh, rules);
    _last_judged = fresh.size();
    // Moved only after judging, since the fresh span looks into this list.
    _ordered = std::move(ordered);
    _rules = rules;
    return _sanitizer.accepted();
}

// Starts from nothing. Only payloads whose times strictly rise set _ordered; without it, the next
// grow parses everything again.
const Candles& GrowingCandleIntake::parse(BarSpan payloads, const SanitizeRules& rules) {
    *this = {};
    _rules = rules;
    if (const std::optional<Stretch> all = _in_order(payloads, 0)) {
        _ordered = true;
        _take(*all, payloads, 0);
        return candles();
    }
    // Out of order: sorted and coalesced first, and grown again only as a whole.
    _sanitizer.judge_more(coalesce_candles(parse_candle_payloads(payloads)), rules);
    _count_gaps(0);
    _payloads = payloads.size();
    _last_judged = payloads.size();
    return candles();
}

// Returns how many leading candles are still as they were, or 0 after a full parse. `unchanged`
// counts the leading payloads the caller vouches for; here only the time of the last of them is
// compared. With 100 held and 102 given, 100 unchanged reads the two new ones, while 99 also takes
// back and rereads the hundredth. Anything else is parsed whole.
std::size_t GrowingCandleIntake::grow(BarSpan payloads, std::size_t unchanged,
                                      const SanitizeRules& rules) {
    const std::size_t held = _payloads;
    if (_ordered && rules == _rules && held > 0 && payloads.size() >= held) {
        if (unchanged >= held && payloads[held - 1].time == _last_payload_time) {
            if (const std::optional<Stretch> more = _in_order(payloads.subspan(held), _last_time)) {
                const std::size_t kept = candles().size();
                _take(*more, payloads, held);
                return kept;
            }
        } else if (unchanged + 1 == held && _before_last &&
                   (unchanged == 0 || payloads[unchanged - 1].time == _previous_payload_time)) {
            // The last bar read again, and what came after it.
            if (const std::optional<Stretch> more =
                    _in_order(payloads.subspan(unchanged), _before_last_time)) {
                // Must come before going back, which drops the candles whose gaps are subtracted
                // here.
                _uncount_gaps(_before_last->accepted);
                _sanitizer.go_back(*_before_last);
                _last_time = _before_last_time;
                // Counted between going back and taking more, so it covers just the candles that
                // survived.
                const std::size_t kept = candles().size();
                _take(*more, payloads, unchanged);
                return kept;
            }
        }
    }
    parse(payloads, rules);
    return 0;
}

// Gives nothing as soon as a usable bar fails to come later than the one before it. Strictly
// rising bars need no sorting or merging, so covering the body is all that is left of coalescing.
std::optional<GrowingCandleIntake::Stretch> GrowingCandleIntake::_in_order(BarSpan payloads,
                                                                           EpochSeconds after) {
    Stretch stretch;
    stretch.candles.reserve(payloads.size());
    for (const CandlePayload& payload : payloads) {
        const std::optional<Candle> candle = parse_candle(payload);
        // Overwritten on each pass, so it ends up telling whether the final payload gave a candle.
        stretch.ends_with_last_bar = candle.has_value();
        if (!candle)
            continue;
        if (candle->time <= after)
            return std::nullopt;
        after = candle->time;
        stretch.candles.push_back(covering_body(*candle));
    }
    return stretch;
}

// Judges in two parts with a mark between them, so that a last bar that is still forming can be
// replaced later without judging the others again.
void GrowingCandleIntake::_take(const Stretch& stretch, BarSpan payloads, std::size_t first) {
    _last_judged = payloads.size() - first;
    // With nothing new, the earlier mark and times stay valid.
    if (_last_judged == 0)
        return;
    const std::size_t from = candles().size();
    const CandleSpan fresh = stretch.candles;
    // The mark stands before the last bar's candle, or after all where the last bar gave none.
    const std::size_t before_last = fresh.size() - (stretch.ends_with_last_bar ? 1 : 0);
    _sanitizer.judge_more(fresh.first(before_last), _rules);
    // Follows the bars read, whether accepted or refused, because the order of the payloads is
    // what it checks.
    if (before_last > 0)
        _last_time = fresh[before_last - 1].time;
    _before_last = _sanitizer.mark();
    _before_last_time = _last_time;
    _sanitizer.judge_more(fresh.subspan(before_last), _rules);
    if (!fresh.empty())
        _last_time = fresh.back().time;
    // Starts at the first new candle and so includes the gap that joins it to the last old one.
    _count_gaps(from);
    _payloads = payloads.size();
    _last_payload_time = payloads.back().time;
    _previous_payload_time = payloads.size() > 1 ? payloads[payloads.size() - 2].time : 0;
}

// Counts the gap that ends at each candle from `from` on. The first candle of all has none.
void GrowingCandleIntake::_count_gaps(std::size_t from) {
    const Candles& all = candles();
    for (std::size_t i = std::max<std::size_t>(from, 1); i < all.size(); ++i)
        if (all[i].time > all[i - 1].time) {
            ++_gaps[all[i].time - all[i - 1].time];
            ++_gap_count;
        }
}

// The exact reverse of counting: the candles must still be present, and their gaps must have been
// counted.
void GrowingCandleIntake::_uncount_gaps(std::size_t from) {
    const Candles& all = candles();
    for (std::size_t i = std::max<std::size_t>(from, 1); i < all.size(); ++i)
        if (all[i].time > all[i - 1].time) {
            const auto gap = _gaps.find(all[i].time - all[i - 1].time);
            --_gap_count;
            if (--gap->second == 0)
                _gaps.erase(gap);
        }
}

EpochSeconds GrowingCandleIntake::spacing(EpochSeconds fallback) const {
    if (_gap_count == 0)
        return fallback;
    // The gap that sorting them all would put in the middle.
    std::size_t below = _gap_count / 2;
    // Walks the gaps from the smallest up, passing `below` of them. With 60 once and 120 three
    // times, below starts at 2, drops to 1 after the 60, and 120 is returned, the same choice as
    // infer_candle_spacing makes.
    for (const auto& [gap, count] : _gaps) {
        if (below < count)
            return gap;
        below -= count;
    }
    return fallback;
}

CandleSeries::CandleSeries(Candles candles, EpochSeconds fallback_spacing)
    : _stored(std::move(candles)), _spacing(infer_candle_spacing(_stored, fallback_spacing)) {}

// Takes the spacing as given instead of inferring it from the bars.
CandleSeries CandleSeries::spaced(Candles candles, EpochSeconds spacing) {
    CandleSeries series;
    series._stored = std::move(candles);
    series._spacing = spacing;
    return series;
}

SeriesChange CandleSeries::update(std::span<const CandlePayload> payloads,
                                  const SanitizeRules& rules) {
    const Candles updates = coalesce_candles(parse_candle_payloads(payloads));
    // Ten updates leave this at 32; forty raise it to 44.
    const std::size_t recent_bars = std::max(RECENT_BARS, updates.size() + RECENT_BARS_HEADROOM);
    // Taken once, before anything is stored, so all updates of a call meet the same medians. The
    // previous close is looked up for each and does see the updates stored before it.
    const auto reference = candle_reference_stats(shown().empty() ? stored() : shown());

    SeriesChange change = SeriesChange::None;
    for (const Candle& update : updates) {
        const auto verdict =
            _live_sanitizer.judge(update, reference, _close_before(update.time), rules);
        if (verdict.reinstated)
            change = std::max(change, _store(*verdict.reinstated, recent_bars));
        if (verdict.accepted)
            change = std::max(change, _store(*verdict.accepted, recent_bars));
    }
    return change;
}

// Both lists must be sorted by time. Where both have a bar, the union takes the page's: times 60,
// 120 and 180 merged into 180 and 240 give four bars, with 180 from the page, and return 2.
std::size_t CandleSeries::merge(CandleSpan page) {
    Candles merged;
    merged.reserve(page.size() + _stored.size());
    std::ranges::set_union(page, _stored, std::back_inserter(merged), {}, &Candle::time,
                           &Candle::time);
    const std::size_t added = merged.size() - _stored.size();
    _stored = std::move(merged);
    _cut_follows_stored = false;
    // The spacing so far serves as the fallback when there are still no gaps.
    _spacing = infer_candle_spacing(_stored, _spacing);
    return added;
}

// A replay moves the cut a bar at a time, so only the bars between the old and the new end are
// copied, unless the stored bars have changed since.
void CandleSeries::cut(std::size_t count, const std::optional<Candle>& forming) {
    // A count beyond the stored bars means all of them.
    count = std::min(count, _stored.size());
    if (!_cut || !_cut_follows_stored || _cut->size() > _stored.size()) {
        _cut.emplace(_stored.begin(), _stored.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        // The last bar may be a partial one from the call before. Going from 100 to 101 bars first
        // restores the hundredth from the stored bars, then copies one more.
        if (!_cut->empty())
            _cut->back() = _stored[_cut->size() - 1]; // the previous forming bar
        if (count < _cut->size())
            _cut->resize(count);
        else
            _cut->insert(_cut->end(), _stored.begin() + static_cast<std::ptrdiff_t>(_cut->size()),
                         _stored.begin() + static_cast<std::ptrdiff_t>(count));
    }
    _cut_follows_stored = true;
    // A forming bar only replaces the last bar of the cut, and only at the same time; otherwise it
    // is ignored.
    if (forming && !_cut->empty() && _cut->back().time == forming->time)
        _cut->back() = *forming;
}

SeriesChange CandleSeries::_store(const Candle& candle, std::size_t recent_bars) {
    _cut_follows_stored = false;
    const auto place = std::ranges::lower_bound(_stored, candle.time, {}, &Candle::time);
    if (place == _stored.end()) {
        _stored.push_back(candle);
        return SeriesChange::TailExtended;
    }
    // A new bar in the middle shifts the position, and so the plot x, of all that follow, hence
    // the reindex.
    if (place->time != candle.time) {
        _stored.insert(place, candle);
        return SeriesChange::Reindexed;
    }
    *place = candle;
    // The newest bar counts as 1: with 1000 stored and a limit of 32, position 968 is still recent
    // and 967 is not.
    const bool recent = static_cast<std::size_t>(_stored.end() - place) <= recent_bars;
    return recent ? SeriesChange::TailEdited : SeriesChange::Reindexed;
}

// Strictly before the time, so an update to a stored bar is not measured against that bar's own
// old close.
std::optional<double> CandleSeries::_close_before(EpochSeconds time) const {
    const auto place = std::ranges::lower_bound(_stored, time, {}, &Candle::time);
    if (place == _stored.begin())
        return std::nullopt;
    return std::prev(place)->close;
}

CandleSpan visible_candles_for_range(CandleSpan candles, Range x) {
    const auto count = static_cast<double>(candles.size());
    // Reaches past the range on both sides: x from 10.3 to 12.6 gives first 9 and end 15, so bars
    // 9 to 14.
    const double first = std::clamp(std::floor(x.low) - 1.0, 0.0, count);
    const double end = std::clamp(std::ceil(x.high) + 2.0, 0.0, count);
    // Written as a negation so that a range that is not a number also gives no bars and never
    // reaches the integer casts.
    if (!(first < end))
        return {};
    return candles.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

CandleSpan candles_in_window(CandleSpan candles, Range x) {
    constexpr double HALF_SLOT = 0.5;
    const auto count = static_cast<double>(candles.size());
    const double first = std::clamp(std::floor(x.low - HALF_SLOT) + 1.0, 0.0, count);
    const double end = std::clamp(std::ceil(x.high + HALF_SLOT), 0.0, count);
    if (!(first < end))
        return {};
    return candles.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

// Needs at least one candle, since the extent starts from the first.
Range price_extent(CandleSpan candles) {
    Range extent{candles.front().low, candles.front().high};
    for (const Candle& candle : candles) {
        extent.low = std::min(extent.low, candle.low);
        extent.high = std::max(extent.high, candle.high);
    }
    return extent;
}

} // namespace morvane
