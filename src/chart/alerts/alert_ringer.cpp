/*
 * Plays the sound at once, then lets a timer repeat it until the monotonic clock reaches an end
 * that is fixed at the start, so setting the system's time does not stretch or cut the ringing.
 */
#include "chart/alerts/alert_ringer.h"

#include "chart/alerts/alert_sound_output.h"

namespace morvane {
namespace {

constexpr Millis RING_DURATION = 10s;
constexpr Millis REPEAT_INTERVAL = 850ms; // longer than every clip

} // namespace

AlertRinger::AlertRinger(AlertSoundOutput& output, const Clock& clock, Scheduler& scheduler)
    : _output(output), _clock(clock), _repeat(scheduler) {}

void AlertRinger::play_price_alert_sound(int sound_id) {
    _output.play_alert_sound(sound_id);
    const Millis end = _clock.monotonic() + RING_DURATION;
    _repeat.start_repeating(REPEAT_INTERVAL, [this, sound_id, end] {
        // The end is checked before playing: with punctual ticks the last repeat comes at 9.35 s,
        // and the tick at 10.2 s only stops the timer.
        if (_clock.monotonic() >= end)
            _repeat.stop();
        else
            _output.play_alert_sound(sound_id);
    });
}

} // namespace morvane
