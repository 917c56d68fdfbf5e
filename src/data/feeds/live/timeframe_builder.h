// Builds all nine timeframes of one symbol from its one-minute bars, on the broker's clock.
#pragma once

#include "data/feeds/live/timeframe_track.h"

#include <QString>
#include <map>

namespace morvane {

// Timeframes are normalised codes; an unsupported one is ignored and has no bars.
class TimeframeBuilder {
public:
    TimeframeBuilder();

    // Minutes come oldest first. A later version of a minute replaces the earlier.
    void apply(const Bars& minutes);

    // Continues a history answer, which holds all up to `latest_minute`.
    void continue_history(const QString& timeframe, const Bars& bars,
                          const std::optional<CandlePayload>& latest_minute);
    // Continues the bars that a chart shows.
    void seed(const QString& timeframe, const Bars& bars);

    Bars tail(const QString& timeframe) const;
    bool has_skipped_minutes(const QString& timeframe) const;
    // The minute from which a new connection must resume to leave no hole; 0 for any.
    EpochSeconds resume_point() const;

private:
    std::map<QString, TimeframeTrack> _tracks;
    // Folded again into history that was overtaken by live data on its way here.
    Bars _recent_minutes;
    EpochSeconds _watched_since = 0;
};

} // namespace morvane
