// The newest bars of one timeframe, kept current by folding one-minute bars into them.
#pragma once

#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

// The open of the bar that holds a time on the broker's clock. Weeks open on Sunday.
EpochSeconds bar_open_at(EpochSeconds broker_time, EpochSeconds bar_seconds);

// A minute arrives many times while it forms, each time with its whole volume so far. The track
// remembers how much of which minute its newest bar already holds, so that nothing counts twice.
class TimeframeTrack {
public:
    explicit TimeframeTrack(EpochSeconds bar_seconds) : _bar_seconds(bar_seconds) {}

    // Starts over from history whose newest bar holds all up to `latest_minute`, if that is known.
    void restart(const Bars& bars, const std::optional<CandlePayload>& latest_minute);
    // Starts over from a chart's bars, but keeps those of its own that are at least as current.
    void seed(const Bars& bars);

    // `watched_since` is the first minute of the stream. A track without history withholds a bar
    // that opened before then, whose open and range it cannot know.
    void fold(const Bars& minutes, EpochSeconds watched_since);

    // Oldest first, LIVE_TAIL_LIMIT at most.
    const Bars& tail() const { return _tail; }
    // The first minute that the track still needs; nothing while it has no bars.
    std::optional<EpochSeconds> resume_point() const;
    // Whether the stream has jumped over minutes since the last history. They may have been lost,
    // or the market may have stood still: only history can tell.
    bool has_skipped_minutes() const { return _skipped_minutes; }

private:
    struct CountedMinute {
        EpochSeconds open_ts = 0;
        double volume = 0.0;
    };

    EpochSeconds _next_minute() const;
    void _align_seed_with(const Bars& minutes);
    void _begin_bar(EpochSeconds open_ts, const CandlePayload& minute);
    void _extend_bar(const CandlePayload& minute);

    EpochSeconds _bar_seconds;
    Bars _tail;
    std::optional<CountedMinute> _counted; // unknown for a seed until minutes have come
    bool _skipped_minutes = false;
};

} // namespace morvane
