/*
 * Finds the first hole between the known bars and a live batch, and holds it as open until it is
 * asked for, then as in recovery until it is filled or has failed. A failed one goes back through
 * note, so an older hole found meanwhile still wins.
 */
#include "data/loading/session/live_gap_watch.h"

#include "base/core/numbers.h"
#include "data/feeds/chart_feed.h"

#include <algorithm>
#include <utility>

namespace morvane {

std::optional<LiveGap> find_live_gap(const CandlePayload& newest_known, const Bars& batch,
                                     int timeframe_seconds, bool is_full_tail) {
    // A full tail that starts past the known bar has pushed out that bar's final values.
    const bool has_overrun =
        is_full_tail && !batch.empty() && batch.front().identity() > newest_known.identity();
    const CandlePayload* previous = &newest_known;
    for (const CandlePayload& bar : batch) {
        const EpochSeconds distance = bar.identity() - previous->identity();
        if (distance > timeframe_seconds || has_overrun) {
            // With 60 second bars, 660 followed by 840 gives 180 / 60 = 3 for two missing bars; an
            // overrun by less than one timeframe still counts as 1.
            const int count = saturate_to_int(distance / timeframe_seconds);
            return LiveGap{*previous, bar.identity(), std::max(count, 1)};
        }
        if (distance > 0)
            previous = &bar;
    }
    return std::nullopt;
}

void LiveGapWatch::note(const LiveGap& gap) {
    if (!_open || gap.last_known.identity() < _open->last_known.identity())
        _open = gap;
}

std::optional<LiveGap> LiveGapWatch::take_due(Millis now) {
    if (!_open)
        return std::nullopt;
    const EpochSeconds from = _open->last_known.identity();
    // The gap stays open when refused, so a later call can still take it.
    if (from == _last_asked_from && now - _last_asked_at < REPEAT_GUARD)
        return std::nullopt;
    _last_asked_from = from;
    _last_asked_at = now;
    _in_recovery = std::exchange(_open, std::nullopt);
    return _in_recovery;
}

void LiveGapWatch::on_recovery_failed() {
    if (const auto gap = std::exchange(_in_recovery, std::nullopt))
        note(*gap);
}

void LiveGapWatch::clear() {
    _open.reset();
    _in_recovery.reset();
}

} // namespace morvane
