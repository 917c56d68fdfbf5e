// Extra polls of the account right after a trade command, so that its result reaches the book and
// the charts at once: a burst of a few polls, each later burst silencing what is left of the one
// before, and single follow-up polls that nothing silences.
#pragma once

#include "base/core/scheduler.h"

#include <QObject>
#include <functional>

namespace morvane {

class TradeSyncBursts final : public QObject {
public:
    struct Parts {
        Scheduler& scheduler;
        // Whether the connected session is a broker gateway's, which answers sooner.
        std::function<bool()> gateway_session;
        // A forced poll of the positions alone.
        std::function<void()> poll_positions;
    };
    explicit TradeSyncBursts(Parts parts, QObject* parent = nullptr)
        : QObject(parent), _p(std::move(parts)) {}

    void kick_sync_burst();
    void schedule_follow_up(Millis delay);

private:
    void _step(std::uint64_t token);

    Parts _p;
    std::uint64_t _token = 0;
};

} // namespace morvane
