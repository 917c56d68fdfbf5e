/*
 * Two timers read the feed's statistics through one callback and emit what they find. The speed
 * needs two samples: each is kept as the starting point of the next, and the growth of the byte
 * counters over the time between them gives the rate where the feed reports none. The live-line
 * state is passed on as it is read.
 */
#include "app/shell/feed_monitor.h"

#include "base/core/clock.h"
#include "base/core/numbers.h"
#include "base/core/text.h"

#include <algorithm>
#include <array>

namespace morvane {
namespace {

constexpr Millis SPEED_INTERVAL = 1s;
constexpr Millis LIVE_LINE_INTERVAL = 5s;
constexpr int BITS_PER_BYTE = 8;
constexpr int UNIT_STEP = 1000;
constexpr std::array SPEED_UNITS{"bps", "kbs", "mbs", "gbs"};

// A rate that the feed reports itself wins over the growth of its counter.
double bytes_per_second(double reported, qint64 growth, Millis elapsed) {
    if (reported > 0.0 || elapsed <= 0ms)
        return reported;
    return static_cast<double>(growth) / std::chrono::duration<double>(elapsed).count();
}

} // namespace

QString format_speed(double bytes_per_second) {
    // 125 bytes a second are 1000 bits, which the loop turns into "1 kbs"; 124 bytes are 992 bits
    // and stay "992 bps".
    double number = bytes_per_second * BITS_PER_BYTE;
    std::size_t unit = 0;
    for (; number >= UNIT_STEP && unit + 1 < SPEED_UNITS.size(); ++unit)
        number /= UNIT_STEP;
    // A negative rate, as from a counter that has fallen back, shows as 0. Past the last unit the
    // number stays at 999.
    const auto digits = std::clamp<std::int64_t>(truncate_to_int(number), 0, UNIT_STEP - 1);
    return format_text("{} {}", digits, SPEED_UNITS[unit]);
}

FeedMonitor::FeedMonitor(std::function<FeedStats()> read_stats, const Clock& clock,
                         Scheduler& scheduler)
    : _read_stats(std::move(read_stats)),
      _clock(clock),
      _speed_timer(scheduler),
      _live_line_timer(scheduler) {}

void FeedMonitor::start() {
    _speed_timer.start_repeating(SPEED_INTERVAL, [this] { _sample_speed(); });
    // One timer serves both the first sample and the repetition, so stop() ends whichever is
    // pending.
    _live_line_timer.start(0ms, [this] {
        _live_line_timer.start_repeating(LIVE_LINE_INTERVAL, [this] { _sample_live_line(); });
        _sample_live_line();
    });
}

void FeedMonitor::stop() {
    _speed_timer.stop();
    _live_line_timer.stop();
}

void FeedMonitor::_sample_speed() {
    const FeedStats stats = _read_stats();
    const Sample now{_clock.monotonic(), stats.bytes_down, stats.bytes_up};
    // Without an earlier sample the present one is compared with itself: no time has passed, and
    // only a reported rate counts.
    const Sample before = _previous.value_or(now);
    _previous = now;

    const Millis elapsed = now.time - before.time;
    const double down =
        bytes_per_second(stats.bps_down, now.bytes_down - before.bytes_down, elapsed);
    const double up = bytes_per_second(stats.bps_up, now.bytes_up - before.bytes_up, elapsed);
    Q_EMIT speed_sampled(format_text("↓ {}  ↑ {}", format_speed(down), format_speed(up)));
}

void FeedMonitor::_sample_live_line() {
    Q_EMIT live_line_sampled(_read_stats().live_line_state);
}

} // namespace morvane
