/*
 * Feeds each batch of one-minute bars to one track per timeframe and keeps the newest minutes for
 * replay. When history or a chart's bars reset a track, those minutes are folded in again, so live
 * data that arrived earlier is not lost. All tracks share the same recent minutes and the same
 * start of watching.
 */
#include "data/feeds/live/timeframe_builder.h"

#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane {
namespace {

// A history answer that is older than these would lose the minutes between for good.
constexpr int RECENT_MINUTES = 60;

} // namespace

TimeframeBuilder::TimeframeBuilder() {
    for (const TimeframeLength& timeframe : TIMEFRAME_SECONDS)
        _tracks.emplace(timeframe.code, TimeframeTrack(timeframe.seconds));
}

void TimeframeBuilder::apply(const Bars& minutes) {
    if (minutes.empty())
        return;
    // Zero means that no minute has come yet; afterwards the value stays fixed, and tracks without
    // history use it to withhold bars that opened earlier.
    if (_watched_since == 0)
        _watched_since = minutes.front().broker_open_ts;
    for (auto& [timeframe, track] : _tracks)
        track.fold(minutes, _watched_since);

    _recent_minutes.insert(_recent_minutes.end(), minutes.begin(), minutes.end());
    _recent_minutes = sorted_unique_bars(std::move(_recent_minutes));
    if (std::ssize(_recent_minutes) > RECENT_MINUTES)
        _recent_minutes.erase(_recent_minutes.begin(), _recent_minutes.end() - RECENT_MINUTES);
}

void TimeframeBuilder::continue_history(const QString& timeframe, const Bars& bars,
                                        const std::optional<CandlePayload>& latest_minute) {
    const auto found = _tracks.find(timeframe);
    if (found == _tracks.end() || bars.empty())
        return;
    // If the answer reaches 10:05 and live minutes reach 10:07, the restart drops the last two and
    // the fold puts them back.
    found->second.restart(bars, latest_minute);
    found->second.fold(_recent_minutes, _watched_since);
}

void TimeframeBuilder::seed(const QString& timeframe, const Bars& bars) {
    const auto found = _tracks.find(timeframe);
    if (found == _tracks.end())
        return;
    TimeframeTrack& track = found->second;
    track.seed(bars);
    track.fold(_recent_minutes, _watched_since);

    // Until the stream has spoken, a one-minute chart's bars are the best base for the others.
    if (timeframe == u"M1" && _recent_minutes.empty()) {
        Bars minutes = track.tail();
        // Tracks place minutes by broker time, so a bar without one cannot be folded into a longer
        // timeframe.
        std::erase_if(minutes, [](const CandlePayload& bar) { return bar.broker_open_ts <= 0; });
        apply(minutes);
    }
}

Bars TimeframeBuilder::tail(const QString& timeframe) const {
    const auto found = _tracks.find(timeframe);
    return found == _tracks.end() ? Bars{} : found->second.tail();
}

bool TimeframeBuilder::has_skipped_minutes(const QString& timeframe) const {
    const auto found = _tracks.find(timeframe);
    return found != _tracks.end() && found->second.has_skipped_minutes();
}

EpochSeconds TimeframeBuilder::resume_point() const {
    std::optional<EpochSeconds> earliest;
    for (const auto& [timeframe, track] : _tracks) {
        // The neediest track decides: points of 600 and 540 give 540. Tracks without bars have no
        // say.
        if (const auto point = track.resume_point())
            earliest = std::min(*point, earliest.value_or(*point));
    }
    return earliest.value_or(0);
}

} // namespace morvane
