/*
 * Decides bar by bar what may enter the chart. Each bar is snapped to the price format, has its
 * wicks clipped and is then measured against the median close and the close before it. The judge
 * itself remembers only one refused bar; the sequence class supplies it with running medians of
 * the accepted bars, so refused bars never sway the reference. Bars must come oldest first for the
 * sequence to stay in order.
 */
#include "chart/series/candle_sanitizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

constexpr std::size_t REFERENCE_BARS = 240;
// Keeps the range term above zero when the recent bars are flat and the price step is zero.
constexpr double SMALLEST_REFERENCE_RANGE = 1e-8;

// A limit is the largest of a multiple of the usual bar range, a number of price steps and a share
// of the price.
struct Tolerance {
    double ranges;
    double steps;
    double price_share;
};

// The first bounds how far a bar may lie from a known price, the second how far a wick may reach
// beyond the body.
struct Tolerances {
    Tolerance jump;
    Tolerance wick;
};

Tolerances tolerances_for(int timeframe_seconds) {
    if (timeframe_seconds >= SECONDS_PER_WEEK)
        return {.jump = {500, 1500, 0.5}, .wick = {120, 400, 0.15}};
    if (timeframe_seconds >= SECONDS_PER_DAY)
        return {.jump = {240, 1500, 0.25}, .wick = {60, 400, 0.08}};
    return {.jump = {120, 1500, 0.03}, .wick = {24, 400, 0.008}};
}

// For an intraday jump with a range of 0.02, a step of 0.01 and a close of 100, the candidates are
// 2.4, 15 and 3, so the limit is 15.
double limit_for(const Tolerance& tolerance, const ReferenceStats& reference, double min_move) {
    const double range = std::max({reference.range, min_move, SMALLEST_REFERENCE_RANGE});
    return std::max({range * tolerance.ranges, min_move * tolerance.steps,
                     std::abs(reference.close) * tolerance.price_share});
}

double range_of(const Candle& candle) {
    return std::max(0.0, candle.high - candle.low);
}

Candle snapped(Candle candle, const PriceFormat& format) {
    candle.open = format.quantize(candle.open);
    candle.close = format.quantize(candle.close);
    // Widened to the snapped open and close, so that rounding each price by itself cannot leave
    // the body outside the wicks.
    candle.high = std::max({format.quantize(candle.high), candle.open, candle.close});
    candle.low = std::min({format.quantize(candle.low), candle.open, candle.close});
    return candle;
}

// Measured from the body, which stays covered: a body of 100 to 101 with a limit of 4 brings a
// high of 120 down to 105.
void clip_wicks(Candle& candle, double limit) {
    candle.high = std::min(candle.high, std::max(candle.open, candle.close) + limit);
    candle.low = std::max(candle.low, std::min(candle.open, candle.close) - limit);
}

bool body_within(const Candle& candle, double price, double limit) {
    return std::abs(candle.open - price) <= limit && std::abs(candle.close - price) <= limit;
}

bool wholly_within(const Candle& candle, double price, double limit) {
    return std::abs(candle.high - price) <= limit && std::abs(candle.low - price) <= limit;
}

// Takes a copy because the selection reorders it. The list must not be empty.
double median_of(std::vector<double> values) {
    const auto median = values.begin() + std::ssize(values) / 2;
    std::ranges::nth_element(values, median);
    return *median;
}

} // namespace

std::optional<ReferenceStats> candle_reference_stats(CandleSpan candles) {
    if (candles.empty())
        return std::nullopt;
    std::vector<double> closes;
    std::vector<double> ranges;
    for (const Candle& candle : candles.last(std::min(REFERENCE_BARS, candles.size()))) {
        closes.push_back(candle.close);
        ranges.push_back(range_of(candle));
    }
    return ReferenceStats{median_of(std::move(closes)), median_of(std::move(ranges))};
}

CandleSanitizer::Verdict CandleSanitizer::judge(const Candle& candle,
                                                const std::optional<ReferenceStats>& reference,
                                                std::optional<double> previous_close,
                                                const SanitizeRules& rules) {
    Candle bar = snapped(candle, rules.format);
    // The close is tested too, because a high and low that are both infinite give a range of 0.
    if (!std::isfinite(range_of(bar)) || !std::isfinite(bar.close))
        return {}; // so large that snapping overflowed
    // The first bar has nothing to be measured against and passes without clipping.
    if (!reference)
        return {std::nullopt, bar};

    const Tolerances tolerances = tolerances_for(rules.timeframe_seconds);
    const double jump_limit = limit_for(tolerances.jump, *reference, rules.format.min_move);
    // Clipped before the distance tests, so a wild wick on a sound body is shortened instead of
    // costing the bar.
    clip_wicks(bar, limit_for(tolerances.wick, *reference, rules.format.min_move));

    // The previous close lets a trend run away from the median: with a limit of 15, a median of
    // 100 and a previous close of 130, a body at 140 still passes.
    if (wholly_within(bar, reference->close, jump_limit) ||
        (previous_close && body_within(bar, *previous_close, jump_limit))) {
        // A normal bar at or after the time of the one kept aside shows that the jump did not
        // last. An older bar proves nothing and leaves it waiting.
        if (_kept_aside && _kept_aside->time <= bar.time)
            _kept_aside.reset();
        return {std::nullopt, bar};
    }
    // Live tails repeat their bars, and a bad one must not vouch for itself.
    if (_kept_aside && _kept_aside->time < bar.time &&
        body_within(bar, _kept_aside->close, jump_limit))
        return {std::exchange(_kept_aside, std::nullopt), bar};

    // Replaces any earlier candidate. With closes of 100, 200 and 201 and a limit of 15, 200 waits
    // here and 201 then lets both in.
    _kept_aside = bar;
    return {};
}

void SequenceSanitizer::judge_more(CandleSpan candles, const SanitizeRules& rules) {
    _accepted.reserve(_accepted.size() + candles.size());
    for (const Candle& candle : candles) {
        std::optional<ReferenceStats> reference;
        std::optional<double> previous_close;
        if (!_accepted.empty()) {
            // Taken anew for each bar from those accepted so far, which is why judging in parts
            // gives the same result as judging at once.
            reference = ReferenceStats{_closes.median(), _ranges.median()};
            previous_close = _accepted.back().close;
        }
        const auto verdict = _sanitizer.judge(candle, reference, previous_close, rules);
        // The reinstated bar is the older one and must be stored first.
        if (verdict.reinstated)
            _accept(*verdict.reinstated);
        if (verdict.accepted)
            _accept(*verdict.accepted);
    }
}

void SequenceSanitizer::_accept(const Candle& candle) {
    if (_accepted.size() >= REFERENCE_BARS) {
        // Found before the new bar is appended: with 240 accepted bars it is the first, with 241
        // the second. One value leaves for each that enters, so the windows stay at 240.
        const Candle& leaving = _accepted[_accepted.size() - REFERENCE_BARS];
        _closes.replace(leaving.close, candle.close);
        _ranges.replace(range_of(leaving), range_of(candle));
    } else {
        _closes.insert(candle.close);
        _ranges.insert(range_of(candle));
    }
    _accepted.push_back(candle);
}

// Accepted bars are only ever appended, so a count is enough to undo them. The medians and the bar
// kept aside cannot be had back that way and are restored from copies.
void SequenceSanitizer::go_back(const Mark& mark) {
    _accepted.resize(std::min(mark.accepted, _accepted.size()));
    _closes = mark.closes;
    _ranges = mark.ranges;
    _sanitizer = mark.sanitizer;
}

Candles sanitize_candle_sequence(CandleSpan candles, const SanitizeRules& rules) {
    SequenceSanitizer sanitizer;
    sanitizer.judge_more(candles, rules);
    return std::move(sanitizer).take_accepted();
}

} // namespace morvane
