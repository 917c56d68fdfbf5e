// The thread that writes drawings, one snapshot at a time and in the order given.
#pragma once

#include "app/workspace/drawings/stored_drawings.h"
#include "base/core/time_units.h"

#include <memory>
#include <thread>

namespace morvane {

class DrawingsWriter {
public:
    // Should the thread not start, every snapshot is written by the caller instead.
    explicit DrawingsWriter(std::shared_ptr<CandleStore> store);
    DrawingsWriter(const DrawingsWriter&) = delete;
    DrawingsWriter& operator=(const DrawingsWriter&) = delete;
    // Drops what is still queued, and does not wait for a write that is blocked.
    ~DrawingsWriter();

    // A failed write is traced and not tried again.
    void submit(DrawingsSnapshot snapshot, std::uint64_t revision);
    // That of the symbol's last snapshot that was committed.
    std::optional<std::uint64_t> written_revision(const QString& symbol) const;

    void wait_until_idle(Millis limit);
    bool is_idle() const;
    // Lets a write that has begun finish, and starts no other: the store is about to close.
    // Snapshots submitted later are dropped.
    void stop();

private:
    struct Queue;

    std::shared_ptr<Queue> _queue;
    std::thread _thread;
};

} // namespace morvane
