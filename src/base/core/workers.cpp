#include "base/core/workers.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace morvane {

struct Workers::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    std::stop_source stop;
};

Workers::Workers()
    : Workers([](std::function<void()> body) {
          try {
              std::thread(std::move(body)).detach();
              return true;
          } catch (const std::system_error&) {
              return false;
          }
      }) {}

Workers::Workers(ThreadStart start)
    : _shared(std::make_shared<Shared>()), _thread_start(std::move(start)) {}

Workers::~Workers() {
    stop(0ms);
}

bool Workers::stop(Millis limit) {
    _deliveries.clear();
    _shared->stop.request_stop();
    std::unique_lock lock(_shared->mutex);
    return _shared->ended.wait_for(lock, limit, [this] { return _shared->running == 0; });
}

bool Workers::_start(std::function<void(std::stop_token)> work, std::function<void()> deliver,
                     bool here_if_need_be) {
    if (_shared->stop.stop_requested())
        return true; // Refused like any work after the stop, which drops its answer.
    const std::uint64_t id = ++_last_id;
    _deliveries.emplace(id, std::move(deliver));
    {
        const std::lock_guard lock(_shared->mutex);
        ++_shared->running;
    }

    auto job = std::make_shared<decltype(work)>(std::move(work));
    const auto body = [this, id, job, shared = _shared] {
        (*job)(shared->stop.get_token());
        *job = nullptr; // Release what the work owns before it counts as ended.

        // `stop` takes this lock after its request, so `this` lives while none has been made.
        const std::lock_guard lock(shared->mutex);
        if (!shared->stop.stop_requested())
            QMetaObject::invokeMethod(
                &_mailbox, [this, id] { _deliver(id); }, Qt::QueuedConnection);
        --shared->running;
        shared->ended.notify_all();
    };
    if (_thread_start(body))
        return true;
    if (here_if_need_be) {
        body(); // No thread is to be had; blocking is better than losing the work.
        return true;
    }
    _deliveries.erase(id);
    const std::lock_guard lock(_shared->mutex);
    --_shared->running;
    _shared->ended.notify_all();
    return false;
}

void Workers::_deliver(std::uint64_t id) {
    if (const auto delivery = _deliveries.extract(id))
        guarded_call("worker answer", delivery.mapped());
}

} // namespace morvane
