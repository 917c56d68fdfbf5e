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

Candles CandleIntake::parse(std::span<const CandlePayload> payloads, const SanitizeRules& rules) {
    static_assert(sizeof(Candle) == sizeof(EpochSeconds) + 5 * sizeof(double), "no padding");
    Candles ordered = coalesce_candles(parse_candle_payloads(payloads));
    // Bit for bit, so that a negative zero is told from a plain one as the list before had it.
    const bool continues = rules == _rules && ordered.size() >= _ordered.size() &&
                           (_ordered.empty() || std::memcmp(ordered.data(), _ordered.data(),
                                                            _ordered.size() * sizeof(Candle)) == 0);
    if (!continues)
        _sanitizer = {};
    const CandleSpan fresh = CandleSpan(ordered).subspan(continues ? _ordered.size() : 0);
    _sanitizer.judge_more(fresh, rules);
    _last_judged = fresh.size();
    _ordered = std::move(ordered);
    _rules = rules;
    return _sanitizer.accepted();
}

CandleSeries::CandleSeries(Candles candles, EpochSeconds fallback_spacing)
    : _stored(std::move(candles)), _spacing(infer_candle_spacing(_stored, fallback_spacing)) {}

SeriesChange CandleSeries::update(std::span<const CandlePayload> payloads,
                                  const SanitizeRules& rules) {
    const Candles updates = coalesce_candles(parse_candle_payloads(payloads));
    const std::size_t recent_bars = std::max(RECENT_BARS, updates.size() + RECENT_BARS_HEADROOM);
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

std::size_t CandleSeries::merge(CandleSpan page) {
    Candles merged;
    merged.reserve(page.size() + _stored.size());
    std::ranges::set_union(page, _stored, std::back_inserter(merged), {}, &Candle::time,
                           &Candle::time);
    const std::size_t added = merged.size() - _stored.size();
    _stored = std::move(merged);
    _cut_follows_stored = false;
    _spacing = infer_candle_spacing(_stored, _spacing);
    return added;
}

// A replay moves the cut a bar at a time, so only the bars between the old and the new end are
// copied, unless the stored bars have changed since.
void CandleSeries::cut(std::size_t count, const std::optional<Candle>& forming) {
    count = std::min(count, _stored.size());
    if (!_cut || !_cut_follows_stored || _cut->size() > _stored.size()) {
        _cut.emplace(_stored.begin(), _stored.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        if (!_cut->empty())
            _cut->back() = _stored[_cut->size() - 1]; // the previous forming bar
        if (count < _cut->size())
            _cut->resize(count);
        else
            _cut->insert(_cut->end(), _stored.begin() + static_cast<std::ptrdiff_t>(_cut->size()),
                         _stored.begin() + static_cast<std::ptrdiff_t>(count));
    }
    _cut_follows_stored = true;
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
    if (place->time != candle.time) {
        _stored.insert(place, candle);
        return SeriesChange::Reindexed;
    }
    *place = candle;
    const bool recent = static_cast<std::size_t>(_stored.end() - place) <= recent_bars;
    return recent ? SeriesChange::TailEdited : SeriesChange::Reindexed;
}

std::optional<double> CandleSeries::_close_before(EpochSeconds time) const {
    const auto place = std::ranges::lower_bound(_stored, time, {}, &Candle::time);
    if (place == _stored.begin())
        return std::nullopt;
    return std::prev(place)->close;
}

CandleSpan visible_candles_for_range(CandleSpan candles, Range x) {
    const auto count = static_cast<double>(candles.size());
    const double first = std::clamp(std::floor(x.low) - 1.0, 0.0, count);
    const double end = std::clamp(std::ceil(x.high) + 2.0, 0.0, count);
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

Range price_extent(CandleSpan candles) {
    Range extent{candles.front().low, candles.front().high};
    for (const Candle& candle : candles) {
        extent.low = std::min(extent.low, candle.low);
        extent.high = std::max(extent.high, candle.high);
    }
    return extent;
}

} // namespace morvane
