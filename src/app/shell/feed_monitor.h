// Samples the chart feed's statistics for the status bar's speed and the panels' live-line state.
#pragma once

#include "base/core/scheduler.h"
#include "data/feeds/feed_stats.h"

#include <QObject>
#include <functional>
#include <optional>

namespace morvane {

class Clock;

// In bits, cut to at most three digits: "999 bps", "1 kbs", "12 mbs".
QString format_speed(double bytes_per_second);

class FeedMonitor : public QObject {
    Q_OBJECT

public:
    FeedMonitor(std::function<FeedStats()> read_stats, const Clock& clock, Scheduler& scheduler);

    void start();
    void stop();

Q_SIGNALS:
    // Every second.
    void speed_sampled(const QString& text);
    // Right after the start and then every 5 s, changed or not.
    void live_line_sampled(morvane::LiveLineState state);

private:
    struct Sample {
        Millis time;
        qint64 bytes_down;
        qint64 bytes_up;
    };

    void _sample_speed();
    void _sample_live_line();

    std::function<FeedStats()> _read_stats;
    const Clock& _clock;
    Timer _speed_timer;
    Timer _live_line_timer;
    std::optional<Sample> _previous;
};

} // namespace morvane
