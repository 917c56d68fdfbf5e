// Another thread that holds the database until released, or for ten seconds at most: what runs
// meanwhile on the test's thread shows whether it waits for the database. The limit is far above
// what a dialog takes to open and close on a loaded machine, so only a wait for the database
// reaches it.
#pragma once

#include "data/storage/database.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvane {

class HeldDatabase {
public:
    explicit HeldDatabase(Database& database)
        : _thread([this, &database] {
              (void)database.write([this](Sql&) {
                  std::unique_lock lock(_mutex);
                  _holding = true;
                  _changed.notify_all();
                  _released_in_time = _changed.wait_for(lock, std::chrono::seconds(10),
                                                        [this] { return _released; });
              });
          }) {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _holding; });
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;
    ~HeldDatabase() {
        if (_thread.joinable())
            release();
    }

    // Whether the database was still held when this was called.
    bool release() {
        {
            const std::lock_guard lock(_mutex);
            _released = true;
        }
        _changed.notify_all();
        _thread.join();
        return _released_in_time;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _holding = false, _released = false, _released_in_time = false;
    std::thread _thread;
};

} // namespace morvane
