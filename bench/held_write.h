// Another thread that holds a database's write lock for a while from the moment it is made, as
// the chart cache and the day files do in their turns: what runs meanwhile shows whether it waits.
#pragma once

#include "data/storage/database.h"

#include <chrono>
#include <future>
#include <thread>

namespace morvane {

class HeldWrite {
public:
    HeldWrite(Database& database, std::chrono::milliseconds hold)
        : _thread([this, &database, hold] {
              (void)database.write([&](Sql&) {
                  _holding.set_value();
                  std::this_thread::sleep_for(hold);
              });
          }) {
        _holding.get_future().wait();
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
    ~HeldWrite() { _thread.join(); }

private:
    std::promise<void> _holding;
    std::thread _thread;
};

} // namespace morvane
