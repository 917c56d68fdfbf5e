// Runs the work of the price alerts' store on a thread of its own, one job at a time and in the
// order asked, and hands each answer back to the thread that made it. The window thus never waits
// for the database while another thread writes, and a read still sees every change asked before it.
#pragma once

#include "base/core/guarded_call.h"
#include "base/core/job_thread.h"
#include "base/core/result.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>

namespace morvane {

class AlertRepository;

// Call it from one thread.
class AlertRepositoryThread {
public:
    explicit AlertRepositoryThread(AlertRepository& repository);
    AlertRepositoryThread(const AlertRepositoryThread&) = delete;
    AlertRepositoryThread& operator=(const AlertRepositoryThread&) = delete;
    // Lets every job that was asked run, so that a change made before the end is stored. Answers
    // that have not been handed over are dropped.
    ~AlertRepositoryThread();

    // Runs `work(AlertRepository&)`, which answers a Result, after what was asked before; then
    // `done(answer)` here, unless `receiver` is gone. What `work` throws arrives as a failure.
    template <class Work, class Done>
    void run(QObject* receiver, Work work, Done done) {
        using Answer = std::invoke_result_t<Work&, AlertRepository&>;
        auto answer = std::make_shared<Answer>(fail(QString()));
        _start(
            [answer, work = std::move(work)](AlertRepository& repository) mutable {
                if (const auto ran =
                        guarded_call("alert store", [&] { *answer = work(repository); });
                    !ran)
                    *answer = fail(ran.error());
            },
            [answer, receiver = QPointer(receiver), done = std::move(done)]() mutable {
                if (receiver)
                    done(std::move(*answer));
            });
    }

    // True when every answer asked for has been handed over or dropped.
    bool is_idle() const { return _outstanding == 0; }
    // Returns once every job asked has run; their answers come at a later turn of the event loop.
    void wait();

private:
    void _start(std::function<void(AlertRepository&)> work, std::function<void()> deliver);

    AlertRepository& _repository;
    QObject _mailbox;
    int _outstanding = 0;
    JobThread _thread; // last, so that its jobs have run before the rest goes
};

} // namespace morvane
