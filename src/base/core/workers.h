// Runs blocking work on threads of its own and hands each answer to the GUI thread.
#pragma once

#include "base/core/guarded_call.h"
#include "base/core/result.h"
#include "base/core/time_units.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <type_traits>

namespace morvane {

// Work may outlive this object when it ignores the request to stop, so it must own what it touches.
class Workers {
public:
    // Gives a job a thread of its own, false when none is to be had.
    using ThreadStart = std::function<bool(std::function<void()>)>;

    Workers();
    explicit Workers(ThreadStart start);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // Asks all work to stop and does not wait for it.
    ~Workers();

    // Runs `work(std::stop_token)`, which returns a Result, and then `done(result)` on the calling
    // thread. An exception in `work` arrives as a failure. `done` is dropped when `receiver` is
    // gone or `stop` was called.
    //
    // When no thread is to be had the work runs here, since blocking is better than losing it.
    template <class Work, class Done>
    void run(QObject* receiver, Work work, Done done) {
        _run(receiver, std::move(work), std::move(done), true);
    }

    // As `run`, for work that the calling thread must never wait for: when no thread is to be
    // had, neither `work` nor `done` runs, and this is false.
    template <class Work, class Done>
    bool run_elsewhere(QObject* receiver, Work work, Done done) {
        return _run(receiver, std::move(work), std::move(done), false);
    }

    // Asks all work to stop, drops its answers and refuses new work. Waits at most `limit`, and
    // tells whether all work has ended.
    bool stop(Millis limit);

    // True when no answer is outstanding.
    bool is_idle() const { return _deliveries.empty(); }

private:
    struct Shared;

    template <class Work, class Done>
    bool _run(QObject* receiver, Work work, Done done, bool here_if_need_be) {
        using Answer = std::invoke_result_t<Work&, std::stop_token>;
        auto answer = std::make_shared<Answer>(fail(QString()));
        return _start(
            [answer, work = std::move(work)](std::stop_token stop) mutable {
                if (const auto ran = guarded_call("worker", [&] { *answer = work(stop); }); !ran)
                    *answer = fail(ran.error());
            },
            [answer, receiver = QPointer(receiver), done = std::move(done)]() mutable {
                if (receiver)
                    done(std::move(*answer));
            },
            here_if_need_be);
    }

    bool _start(std::function<void(std::stop_token)> work, std::function<void()> deliver,
                bool here_if_need_be);
    void _deliver(std::uint64_t id);

    QObject _mailbox;
    std::shared_ptr<Shared> _shared;
    // Kept here so that what they capture is only ever touched on the calling thread.
    std::map<std::uint64_t, std::function<void()>> _deliveries;
    std::uint64_t _last_id = 0;
    ThreadStart _thread_start;
};

} // namespace morvane
