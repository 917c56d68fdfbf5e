#include "app/panel/candle_countdown.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr Millis MAX_LAG_CORRECTION = 10s;
constexpr Millis TICK = 100ms;
constexpr Millis SKIP_TICK_WITHIN = 5ms;
constexpr Millis MIN_TICK_DELAY = 30ms;

QString remaining_text(Millis remaining, Millis period) {
    const std::chrono::hh_mm_ss time(remaining);
    const QString text = format_text("{:02}:{:02}", time.minutes().count(), time.seconds().count());
    return period >= 1h ? format_text("{:02}:{}", time.hours().count(), text) : text;
}

// Ticks fall on steps of the monotonic clock, so that all panels repaint together.
Millis delay_to_next_tick(Millis monotonic) {
    const Millis delay = TICK - monotonic % TICK;
    return std::max(MIN_TICK_DELAY, delay <= SKIP_TICK_WITHIN ? delay + TICK : delay);
}

} // namespace

Millis CandleCountdown::LagEasing::at(Millis monotonic) const {
    const Millis elapsed = monotonic - started;
    if (elapsed >= duration)
        return to;
    const double progress =
        static_cast<double>(elapsed.count()) / static_cast<double>(duration.count());
    return from + Millis(round_to_int(static_cast<double>((to - from).count()) * progress));
}

CandleCountdown::CandleCountdown(const Clock& clock, Scheduler& scheduler)
    : _clock(clock), _server_clock(clock), _tick(scheduler) {}

void CandleCountdown::seed(const QString& timeframe, const CandlePayload& bar) {
    if (bar.time <= 0)
        return;
    const Millis period = std::chrono::seconds(parse_timeframe_seconds(timeframe, 0));
    if (period <= 0ms || bar.confirmed.value_or(false)) {
        clear();
        return;
    }
    _anchor_on(bar, period);
    _refresh();
}

void CandleCountdown::clear() {
    _tick.stop();
    _anchor.reset();
    _show({}, {});
}

void CandleCountdown::update_candle_countdown_clock(const StorageTime& record) {
    // Samples differ by their travel time, which would make a running countdown jitter, so once
    // one counts on the server's time it is carried on by the monotonic clock alone.
    if (_anchor && _server_clock.now_ms())
        return;
    _server_clock.take_sample(record);
    _refresh();
}

void CandleCountdown::set_real_server_spread_text(const QString& text) {
    const QString spread = text.trimmed();
    if (spread == _spread)
        return;
    _spread = spread;
    _refresh();
}

void CandleCountdown::_anchor_on(const CandlePayload& bar, Millis period) {
    _server_clock.catch_up_with(bar);

    const EpochMillis open = bar.time * 1000;
    if (_anchor && (open < _anchor->open || (open == _anchor->open && !_anchor->predicted)))
        return;

    const auto server_now = _server_clock.now_ms();
    const EpochMillis received = server_now.value_or(_clock.now_ms());
    const Millis monotonic = _clock.monotonic();
    const LagEasing lag{
        .from = _anchor ? _anchor->lag.at(monotonic) : 0ms,
        .to = server_now ? 0ms : std::clamp(Millis(received - open), 0ms, MAX_LAG_CORRECTION),
        .started = monotonic,
        .duration = period,
    };
    _anchor = Anchor{
        .open = open,
        .close = bar.close_time_utc > bar.time ? bar.close_time_utc * 1000 : open + period.count(),
        .period = period,
        .received = received,
        .received_monotonic = monotonic,
        .lag = lag,
    };
}

EpochMillis CandleCountdown::_shown_now() const {
    const Millis monotonic = _clock.monotonic();
    const EpochMillis local = _anchor->received + (monotonic - _anchor->received_monotonic).count();
    const EpochMillis now = _server_clock.now_ms().value_or(local);
    return std::max(_anchor->open, now - _anchor->lag.at(monotonic).count());
}

void CandleCountdown::_refresh() {
    if (!_anchor)
        return;
    const EpochMillis now = _shown_now();
    const Millis period = _anchor->period;
    if (now >= _anchor->close) {
        const Millis passed = period * (Millis(now - _anchor->close) / period + 1);
        _anchor->open += passed.count();
        _anchor->close += passed.count();
        _anchor->predicted = true;
    }

    const Millis remaining = std::min(Millis(_anchor->close - now), period - 1ms);
    const QString short_text = remaining_text(remaining, period);
    QString label = format_text("Close: {}.{:03}", short_text, (remaining % 1s).count());
    if (!_spread.isEmpty())
        label += " | Spread: " + _spread;

    _tick.start(delay_to_next_tick(_clock.monotonic()), [this] { _refresh(); });
    _show(label, short_text);
}

void CandleCountdown::_show(const QString& label_text, const QString& short_text) {
    if (label_text == _label_text)
        return;
    _label_text = label_text;
    _short_text = short_text;
    Q_EMIT changed();
}

} // namespace morvane
