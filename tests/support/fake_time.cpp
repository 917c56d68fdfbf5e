/*
 * Keeps posted tasks in a map sorted by due time and moves the shared clock to each one's time
 * before running it. A task whose owner is null by then is dropped without running.
 */
#include "support/fake_time.h"

#include <algorithm>

namespace morvane {

void FakeClock::advance(Millis duration) {
    _now_ms += duration.count();
    // Both clocks move together: 5 ms adds 5 to the wall clock and 5000 to the monotonic
    // microseconds.
    _monotonic_us += Micros(duration).count();
}

void FakeScheduler::after(Millis delay, QObject* owner, Task task) {
    // A multimap keeps equal keys in order of insertion, so tasks due at the same time run in the
    // order of posting. A negative delay counts as none.
    _entries.emplace(_clock.monotonic() + std::max(delay, 0ms),
                     Entry{owner, std::move(task), _posted++});
}

void FakeScheduler::advance(Millis duration) {
    const Millis end = _clock.monotonic() + duration;
    while (!_entries.empty() && _entries.begin()->first <= end) {
        // Taken out before it runs, since the task may post and so change the map.
        const auto due = _entries.extract(_entries.begin());
        // A task may have moved the clock past this due time itself; the clock then stays where it
        // is.
        _clock.advance(std::max(due.key() - _clock.monotonic(), 0ms));
        if (due.mapped().owner)
            due.mapped().task();
    }
    _clock.advance(std::max(end - _clock.monotonic(), 0ms));
}

void FakeScheduler::advance_a_turn(Millis duration) {
    const Millis end = _clock.monotonic() + duration;
    const std::uint64_t posted_before = _posted;
    for (auto due = _entries.begin(); due != _entries.end() && due->first <= end;) {
        // Numbers from posted_before upwards were given out during this call, so those entries
        // stay for the next turn.
        if (due->second.posted >= posted_before) {
            ++due;
            continue;
        }
        auto taken = _entries.extract(due);
        _clock.advance(std::max(taken.key() - _clock.monotonic(), 0ms));
        if (taken.mapped().owner)
            taken.mapped().task();
        // What the task posted may sit anywhere among the entries, so the walk begins again.
        due = _entries.begin();
    }
    _clock.advance(std::max(end - _clock.monotonic(), 0ms));
}

bool FakeScheduler::run_next() {
    while (!_entries.empty()) {
        const auto due = _entries.extract(_entries.begin());
        if (!due.mapped().owner)
            continue;
        _clock.advance(std::max(due.key() - _clock.monotonic(), 0ms));
        due.mapped().task();
        return true;
    }
    return false;
}

std::optional<Millis> FakeScheduler::next_due() const {
    for (const auto& [due, entry] : _entries) {
        if (entry.owner)
            return due;
    }
    return std::nullopt;
}

} // namespace morvane
