#include "app/workspace/drawings/drawings_writer.h"

#include "base/core/guarded_call.h"
#include "base/core/trace.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace morvane {

// Owned by the thread as well, which may outlive the writer.
struct DrawingsWriter::Queue {
    struct Task {
        DrawingsSnapshot snapshot;
        std::uint64_t revision = 0;
    };

    void run() {
        while (const std::optional<Task> task = take())
            write(*task);
    }

    std::optional<Task> take() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return is_stopped || !tasks.empty(); });
        if (is_stopped)
            return std::nullopt;
        Task task = std::move(tasks.front());
        tasks.pop_front();
        return task;
    }

    void write(const Task& task) {
        bool is_written = false;
        std::ignore = guarded_call("save drawings", [&] {
            is_written = succeeded_or_traced("save the drawings of " + task.snapshot.symbol,
                                             apply_snapshot_to_db(*store, task.snapshot));
        });

        const std::scoped_lock lock(mutex);
        if (is_written)
            written_revisions[task.snapshot.symbol] = task.revision;
        --unfinished;
        changed.notify_all();
    }

    std::shared_ptr<CandleStore> store;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    std::map<QString, std::uint64_t> written_revisions;
    int unfinished = 0;
    bool is_stopped = false;
};

DrawingsWriter::DrawingsWriter(std::shared_ptr<CandleStore> store)
    : _queue(std::make_shared<Queue>()) {
    _queue->store = std::move(store);
    std::ignore = guarded_call("start the drawings writer", [this] {
        _thread = std::thread([queue = _queue] { queue->run(); });
    });
}

DrawingsWriter::~DrawingsWriter() {
    std::unique_lock lock(_queue->mutex);
    _queue->is_stopped = true;
    const bool is_idle = _queue->unfinished == 0;
    _queue->changed.notify_all();
    lock.unlock();

    if (!_thread.joinable())
        return;
    if (is_idle)
        _thread.join();
    else
        _thread.detach();
}

void DrawingsWriter::submit(DrawingsSnapshot snapshot, std::uint64_t revision) {
    std::unique_lock lock(_queue->mutex);
    if (_queue->is_stopped)
        return;
    _queue->tasks.push_back({std::move(snapshot), revision});
    ++_queue->unfinished;
    _queue->changed.notify_all();
    lock.unlock();

    if (!_thread.joinable())
        _queue->write(*_queue->take());
}

std::optional<std::uint64_t> DrawingsWriter::written_revision(const QString& symbol) const {
    const std::scoped_lock lock(_queue->mutex);
    const auto found = _queue->written_revisions.find(symbol);
    if (found == _queue->written_revisions.end())
        return std::nullopt;
    return found->second;
}

void DrawingsWriter::wait_until_idle(Millis limit) {
    std::unique_lock lock(_queue->mutex);
    _queue->changed.wait_for(lock, limit, [this] { return _queue->unfinished == 0; });
}

bool DrawingsWriter::is_idle() const {
    const std::scoped_lock lock(_queue->mutex);
    return _queue->unfinished == 0;
}

void DrawingsWriter::stop() {
    const std::scoped_lock lock(_queue->mutex);
    _queue->is_stopped = true;
    _queue->unfinished -= static_cast<int>(_queue->tasks.size());
    _queue->tasks.clear();
    _queue->changed.notify_all();
}

} // namespace morvane
