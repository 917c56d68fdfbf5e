// A clock and a scheduler that move only when a test says so.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>

namespace morvane {

class FakeClock final : public Clock {
public:
    static constexpr EpochSeconds DEFAULT_START = 1'768'392'000; // Wednesday 2026-01-14 12:00 UTC

    explicit FakeClock(EpochSeconds start = DEFAULT_START) : _now_ms(start * 1000) {}

    EpochMillis now_ms() const override { return _now_ms; }
    Millis monotonic() const override {
        return std::chrono::floor<Millis>(Micros(_monotonic_us.load()));
    }
    Micros monotonic_fine() const override { return Micros(_monotonic_us); }

    void advance(Millis duration);
    // Moves the monotonic clock alone by less than a millisecond.
    void advance_fine(Micros duration) { _monotonic_us += duration.count(); }
    // Sets the wall clock alone, as a user would.
    void set_now(EpochSeconds time) { _now_ms = time * 1000; }

private:
    std::atomic<EpochMillis> _now_ms;
    std::atomic<std::int64_t> _monotonic_us = 1'000'000'000;
};

class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(FakeClock& clock) : _clock(clock) {}

    void after(Millis delay, QObject* owner, Task task) override;

    // Moves the clock, running each task at the time that it falls due.
    void advance(Millis duration);
    // Moves the clock as `advance` does, but as one turn of an event loop: what falls due meanwhile
    // and was posted before the call runs; what those tasks post waits for the next turn, even when
    // it is due already.
    void advance_a_turn(Millis duration);
    // Runs what was posted, and what that posts in turn.
    void run_due() { advance(0ms); }
    // Moves the clock to the first task that waits and runs that one alone, as a turn of an event
    // loop would; false when none waits.
    bool run_next();
    // The monotonic time at which the next task falls due; nothing when none waits.
    std::optional<Millis> next_due() const;

private:
    struct Entry {
        QPointer<QObject> owner;
        Task task;
        std::uint64_t posted = 0; // The order of posting.
    };

    FakeClock& _clock;
    std::multimap<Millis, Entry> _entries;
    std::uint64_t _posted = 0;
};

} // namespace morvane
