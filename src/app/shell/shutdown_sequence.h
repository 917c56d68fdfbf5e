// The order in which the long-lived objects stop when the window closes.
#pragma once

#include "base/core/time_units.h"

#include <QDeadlineTimer>
#include <QEventLoopLocker>
#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace morvane {

// A step that waits must bound its wait, or else wait as a `WaitingStep`, for which the window
// keeps responding.
enum class ShutdownStage {
    TradeConnection, // The broker gateway's sockets.
    Charts,          // The panels are saved and closed.
    DrawingsWriter,  // Drained for 4 s at most and then stopped, since the store closes next.
    Updates,         // The periodic checks and the update manager.
    Feeds,
    Loading,
    Servers,
    Workers,
};

// A step that waits for work on other threads: `begin` asks it to end without waiting, `is_done`
// tells whether it has, and `end` finishes the step, waiting at most the time it is given (all of
// `limit` when the sequence runs at once). Without a limit `end` waits for as long as it takes.
struct WaitingStep {
    std::function<void()> begin;
    std::function<bool()> is_done;
    std::function<void(Millis left)> end;
    std::optional<Millis> limit;
};

class ShutdownSequence {
public:
    static constexpr Millis POLL = 10ms;

    // The steps of one stage run in the order in which they were added.
    void add(ShutdownStage stage, std::function<void()> step);
    void add(ShutdownStage stage, WaitingStep step);

    // Runs the steps one a turn of the event loop, and lets it turn while a step waits; `done`
    // follows the last. Until then the application does not quit by itself. Does nothing once
    // started.
    void start(std::function<void()> done = {});
    // Whether `start` has run the sequence and it has not ended yet.
    bool is_running() const { return _locker.has_value(); }
    // Runs every step left at once, waiting where they wait, and also ends a started sequence. One
    // that fails does not keep the others from running.
    void run();

private:
    using Step = std::variant<std::function<void()>, WaitingStep>;

    void _take_steps();
    void _next();
    void _poll();
    void _end_waiting();
    Millis _left_of_limit() const;
    void _finish();

    std::multimap<ShutdownStage, Step> _steps;
    std::deque<Step> _left;
    // The step that is waiting while the sequence runs on the event loop, and until when. The
    // threads that it waits for keep the machine's time, whatever clock the program is given.
    std::optional<WaitingStep> _waiting;
    QDeadlineTimer _deadline;
    std::function<void()> _done;
    std::optional<QEventLoopLocker> _locker;
    QObject _turns;
};

} // namespace morvane
