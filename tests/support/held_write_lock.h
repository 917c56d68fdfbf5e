// The write lock of a database file, held on a connection of its own as another writer would.
#pragma once

#include "data/storage/database.h"

#include <atomic>
#include <latch>
#include <semaphore>
#include <thread>

namespace morvane {

class HeldWriteLock {
public:
    // Returns once the lock is held. It is let go by itself after `longest`, so that code which
    // waits for it ends, and the test can tell by `was_let_go` that it waited.
    explicit HeldWriteLock(const QString& db_path, std::chrono::milliseconds longest)
        : _thread([this, db_path, longest] {
              const auto database = Database::open(db_path).value();
              std::ignore = database->write([&](Sql&) {
                  _held.count_down();
                  std::ignore = _asked_to_let_go.try_acquire_for(longest);
                  _was_let_go = true;
              });
          }) {
        _held.wait();
    }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;
    ~HeldWriteLock() { let_go(); }

    // Returns once the lock is free.
    void let_go() {
        if (!_thread.joinable())
            return;
        _asked_to_let_go.release();
        _thread.join();
    }
    bool was_let_go() const { return _was_let_go; }

private:
    std::latch _held{1};
    std::binary_semaphore _asked_to_let_go{0};
    std::atomic<bool> _was_let_go = false;
    std::thread _thread;
};

} // namespace morvane
