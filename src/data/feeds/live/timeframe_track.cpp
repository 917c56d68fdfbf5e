/*
 * Folds one-minute bars into the newest bar of a timeframe, or begins the next bar when a minute
 * falls beyond it. History and chart bars replace or merge with the tail, and _counted records the
 * last minute in the newest bar together with the volume already added for it. While that is
 * unknown, fold first aligns the tail with the minutes it was given, and only then extends it.
 */
#include "data/feeds/live/timeframe_track.h"

#include "base/core/numbers.h"
#include "data/feeds/chart_feed.h"

#include <algorithm>

namespace morvane {
namespace {

// Day zero of the epoch was a Thursday, so three days later is a Sunday.
constexpr EpochSeconds FIRST_SUNDAY = 3 * SECONDS_PER_DAY;

void copy_quote(CandlePayload& bar, const CandlePayload& from) {
    bar.bid = from.bid;
    bar.ask = from.ask;
    bar.time_msc = from.time_msc;
    bar.utc_time_msc = from.utc_time_msc;
}

} // namespace

EpochSeconds bar_open_at(EpochSeconds broker_time, EpochSeconds bar_seconds) {
    const EpochSeconds origin = bar_seconds == SECONDS_PER_WEEK ? FIRST_SUNDAY : 0;
    // With 300-second bars a time of 1000 is 100 past the open, which gives 900. The floored
    // remainder keeps this right for times before the origin too.
    return broker_time - floor_mod(broker_time - origin, bar_seconds);
}

void TimeframeTrack::restart(const Bars& bars, const std::optional<CandlePayload>& latest_minute) {
    _tail = newest_bars(bars, LIVE_TAIL_LIMIT);
    _counted.reset();
    _skipped_minutes = false;
    if (latest_minute && !_tail.empty())
        _counted = {latest_minute->broker_open_ts, latest_minute->volume};
}

void TimeframeTrack::seed(const Bars& bars) {
    Bars seeded = sorted_unique_bars(bars);
    if (seeded.empty())
        return;
    const auto progress = [](const CandlePayload& bar) { return std::pair(bar.time, bar.volume); };
    // Compares the newest bars by time, then by volume. A set _counted implies a tail that is not
    // empty, so back() is valid here.
    if (!_counted || progress(_tail.back()) < progress(seeded.back())) {
        _tail = newest_bars(seeded, LIVE_TAIL_LIMIT);
        _counted.reset();
        return;
    }
    const EpochSeconds seed_end = seeded.back().time;
    // The chart's bars supply the past and the track's own bars take over from the seed's end.
    // With a seed ending at 120 and own bars at 60, 120 and 180, the last two are kept. The newest
    // bar stays the track's own, so _counted still fits it.
    for (const CandlePayload& own : _tail) {
        if (own.time == seed_end)
            seeded.back() = own;
        else if (own.time > seed_end)
            seeded.push_back(own);
    }
    _tail = newest_bars(seeded, LIVE_TAIL_LIMIT);
}

void TimeframeTrack::fold(const Bars& minutes, EpochSeconds watched_since) {
    if (!_counted && !_tail.empty() && !minutes.empty())
        _align_seed_with(minutes);
    for (const CandlePayload& minute : minutes) {
        // Must be checked before the minute is folded, which moves _counted on. After minute 600
        // the next is 660, so 720 sets the flag.
        if (!_tail.empty() && minute.broker_open_ts > _next_minute())
            _skipped_minutes = true;
        const EpochSeconds open_ts = bar_open_at(minute.broker_open_ts, _bar_seconds);
        if (_tail.empty() ? open_ts >= watched_since : open_ts > _tail.back().broker_open_ts)
            _begin_bar(open_ts, minute);
        // Also runs for a bar begun just above, which has no volume or close from the minute until
        // then. Minutes older than the newest bar match neither condition and are passed over.
        if (!_tail.empty() && open_ts == _tail.back().broker_open_ts)
            _extend_bar(minute);
    }
}

std::optional<EpochSeconds> TimeframeTrack::resume_point() const {
    if (_counted)
        return _counted->open_ts;
    return _tail.empty() ? std::nullopt : std::optional(_tail.back().identity());
}

EpochSeconds TimeframeTrack::_next_minute() const {
    // Without a counted minute the newest bar is taken as complete, so the next minute needed is
    // the one after its end.
    return _counted ? _counted->open_ts + SECONDS_PER_MINUTE
                    : _tail.back().broker_open_ts + _bar_seconds;
}

// Nobody knows how far a seeded bar had got. It is taken to hold the minutes seen so far, which is
// exact when they reach back to its open and otherwise loses a little volume at worst.
void TimeframeTrack::_align_seed_with(const Bars& minutes) {
    // Seeded bars may lack a broker time; the newest minute tells how far the broker's clock is
    // from the bar's own time.
    const EpochSeconds broker_offset = minutes.back().broker_open_ts - minutes.back().time;
    for (CandlePayload& bar : _tail) {
        if (bar.broker_open_ts <= 0)
            bar.broker_open_ts = bar.time + broker_offset;
    }
    CandlePayload& bar = _tail.back();
    double volume_seen = 0.0;
    for (const CandlePayload& minute : minutes) {
        if (bar_open_at(minute.broker_open_ts, _bar_seconds) != bar.broker_open_ts)
            continue;
        volume_seen += minute.volume;
        _counted = {minute.broker_open_ts, minute.volume};
    }
    // Minutes of 10, 12 and 5 in a bar of volume 20 raise it to 27. The last is then counted with
    // 5, so folding the same minutes afterwards adds no volume.
    bar.volume = std::max(bar.volume, volume_seen);
}

void TimeframeTrack::_begin_bar(EpochSeconds open_ts, const CandlePayload& minute) {
    if (!_tail.empty()) {
        _tail.back().confirmed = true;
        // Only the newest bar carries a quote, so the finished one gets default values.
        copy_quote(_tail.back(), {});
    }
    if (std::ssize(_tail) == LIVE_TAIL_LIMIT)
        _tail.erase(_tail.begin());
    // For a minute at broker time 7320 and time 3720, a bar opening at 7200 gets 3720 - 120 =
    // 3600.
    const EpochSeconds time = minute.time - (minute.broker_open_ts - open_ts);
    _tail.push_back({.time = time,
                     .broker_open_ts = open_ts,
                     .open = minute.open,
                     .high = minute.high,
                     .low = minute.low,
                     .open_time_utc = time,
                     .close_time_utc = time + _bar_seconds,
                     .broker_offset_minutes = minute.broker_offset_minutes});
    // Counting zero volume lets _extend_bar add the minute's whole volume.
    _counted = {minute.broker_open_ts, 0.0};
}

void TimeframeTrack::_extend_bar(const CandlePayload& minute) {
    CandlePayload& bar = _tail.back();
    bar.high = std::max(bar.high, minute.high);
    bar.low = std::min(bar.low, minute.low);

    // History can be ahead of the stream, and must not be set back by it.
    const bool is_counted_minute = minute.broker_open_ts == _counted->open_ts;
    // An older state may still widen the range above, but must not touch volume, close or quote.
    if (minute.broker_open_ts < _counted->open_ts ||
        (is_counted_minute && minute.volume < _counted->volume))
        return;

    // A minute that grows from 7 to 10 adds 3; a new minute adds all of its volume.
    bar.volume += minute.volume - (is_counted_minute ? _counted->volume : 0.0);
    bar.close = minute.close;
    // In a 300-second bar opened at 900, minute 1140 is the last, since it ends at 1200.
    const bool is_last_minute =
        minute.broker_open_ts + SECONDS_PER_MINUTE >= bar.broker_open_ts + _bar_seconds;
    bar.confirmed = is_last_minute && minute.is_confirmed();
    copy_quote(bar, minute);
    _counted = {minute.broker_open_ts, minute.volume};
}

} // namespace morvane
