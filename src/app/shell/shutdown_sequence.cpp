/*
 * Runs the registered steps in the order of their stages, either spread over turns of the event
 * loop or all at once. Steps gather in _steps, move to _left and are taken off its front; one that
 * is being waited for sits in _waiting. run() may take over a started sequence, so a turn that is
 * still queued checks this state before it acts.
 */
#include "app/shell/shutdown_sequence.h"

#include "base/core/guarded_call.h"

#include <QTimer>
#include <utility>

namespace morvane {

void ShutdownSequence::add(ShutdownStage stage, std::function<void()> step) {
    _steps.emplace(stage, std::move(step));
}

void ShutdownSequence::add(ShutdownStage stage, WaitingStep step) {
    _steps.emplace(stage, std::move(step));
}

void ShutdownSequence::start(std::function<void()> done) {
    if (is_running())
        return;
    _done = std::move(done);
    _locker.emplace();
    _take_steps();
    QTimer::singleShot(0, &_turns, [this] { _next(); });
}

void ShutdownSequence::run() {
    // The step that has already begun gets only the rest of its limit; those still in _left get
    // theirs in full.
    if (_waiting)
        _end_waiting();
    _take_steps();
    for (Step& step : std::exchange(_left, {})) {
        if (auto* plain = std::get_if<std::function<void()>>(&step)) {
            guarded_call("shutdown", *plain);
            continue;
        }
        const WaitingStep& waiting = std::get<WaitingStep>(step);
        if (waiting.begin)
            guarded_call("shutdown", waiting.begin);
        guarded_call("shutdown", [&] { waiting.end(waiting.limit.value_or(0ms)); });
    }
    _finish();
}

void ShutdownSequence::_take_steps() {
    // The map sorts by the enumerators' values, so their order in ShutdownStage decides what stops
    // first.
    for (auto& [stage, step] : std::exchange(_steps, {}))
        _left.push_back(std::move(step));
}

void ShutdownSequence::_next() {
    if (_waiting)
        return;
    if (_left.empty()) {
        _finish();
        return;
    }
    // Taken off the queue before it runs, so that a step which itself calls run() is not run
    // twice.
    Step step = std::move(_left.front());
    _left.pop_front();
    if (auto* plain = std::get_if<std::function<void()>>(&step)) {
        guarded_call("shutdown", *plain);
        QTimer::singleShot(0, &_turns, [this] { _next(); });
        return;
    }
    _waiting = std::get<WaitingStep>(std::move(step));
    _deadline = _waiting->limit ? QDeadlineTimer(*_waiting->limit)
                                : QDeadlineTimer(QDeadlineTimer::Forever);
    if (_waiting->begin)
        guarded_call("shutdown", _waiting->begin);
    _poll();
}

void ShutdownSequence::_poll() {
    if (!_waiting)
        return;
    // A check that fails leaves this true, so the step is ended and not polled on.
    bool is_done = true;
    guarded_call("shutdown", [&] { is_done = _waiting->is_done(); });
    if (!is_done && !_deadline.hasExpired()) {
        QTimer::singleShot(POLL, &_turns, [this] { _poll(); });
        return;
    }
    _end_waiting();
    QTimer::singleShot(0, &_turns, [this] { _next(); });
}

void ShutdownSequence::_end_waiting() {
    // Measured first, since clearing _waiting would make it 0. With a limit of 4 s, 1.5 s of
    // polling leaves 2.5 s for the end.
    const Millis left = _left_of_limit();
    const WaitingStep step = *std::exchange(_waiting, std::nullopt);
    guarded_call("shutdown", [&] { step.end(left); });
}

Millis ShutdownSequence::_left_of_limit() const {
    // Without a limit the deadline is Forever, for which remainingTime() gives -1, so that case is
    // answered here.
    if (!_waiting || !_waiting->limit)
        return 0ms;
    return Millis(_deadline.remainingTime());
}

void ShutdownSequence::_finish() {
    _left.clear();
    // Taken out before the call, so that a turn still queued from start() does not call it again.
    if (auto done = std::exchange(_done, {}))
        guarded_call("shutdown", done);
    // Held until `done` has returned, so that the application does not quit by itself before that.
    _locker.reset();
}

} // namespace morvane
