#include "data/storage/alert_repository_thread.h"

namespace morvane {

// One thread, so that the jobs run in the order asked.
AlertRepositoryThread::AlertRepositoryThread(AlertRepository& repository)
    : _repository(repository), _thread("alert store") {}

AlertRepositoryThread::~AlertRepositoryThread() {
    wait();
}

void AlertRepositoryThread::wait() {
    _thread.wait();
}

void AlertRepositoryThread::_start(std::function<void(AlertRepository&)> work,
                                   std::function<void()> deliver) {
    ++_outstanding;
    _thread.start([this, work = std::move(work), deliver = std::move(deliver)]() mutable {
        work(_repository);
        // The mailbox lives until every job has run, and drops what it has not handed over.
        QMetaObject::invokeMethod(
            &_mailbox,
            [this, deliver = std::move(deliver)] {
                --_outstanding;
                (void)guarded_call("alert store answer", deliver);
            },
            Qt::QueuedConnection);
    });
}

} // namespace morvane
