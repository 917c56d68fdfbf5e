// The order in which the long-lived objects stop when the window closes.
#pragma once

#include <functional>
#include <map>

namespace morvane {

// A step that waits must bound its wait: the window does not respond meanwhile.
enum class ShutdownStage {
    TradeConnection, // The broker gateway's sockets.
    Charts,          // The panels are saved and closed.
    DrawingsWriter,  // Drained for 4 s at most and then stopped, since the store closes next.
    Updates,         // The periodic checks and the update manager.
    Feeds,
    Loading,
    Servers,
    Workers,
};

class ShutdownSequence {
public:
    // The steps of one stage run in the order in which they were added.
    void add(ShutdownStage stage, std::function<void()> step);
    // Runs every step once; one that fails does not keep the others from running.
    void run();

private:
    std::multimap<ShutdownStage, std::function<void()>> _steps;
};

} // namespace morvane
