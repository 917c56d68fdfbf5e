// The composition root: builds the main window and everything behind it, wires them, and starts
// them.
#pragma once

#include "data/auth/site.h"
#include "data/settings/runtime_profile.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/model/release_gates.h"

#include <memory>

namespace morvane {

class CandleStore;
class Clock;
class MainWindow;
class Scheduler;
struct Services;

// What the start sequence has settled. The clock and the scheduler must outlive the workstation.
struct Environment {
    const Clock& clock;
    Scheduler& scheduler;
    std::shared_ptr<CandleStore> store;
    Site site;
    RuntimeProfile profile = runtime_profile(ProfileKind::Balanced);
    ReleaseGates gates = RELEASE_GATES;
    GatewayDeployment gateway = packaged_gateway_deployment();
};

// Closing the window, or destroying the workstation, stops everything in order. The store is left
// open for its owner to close.
class Workstation {
public:
    // The last workspace is open afterwards; its charts load once the window is shown.
    explicit Workstation(const Environment& environment);
    ~Workstation();

    MainWindow& window();
    // For tests and benchmarks that drive the whole program.
    Services& services() { return *_services; }

private:
    void _wire();
    void _start();

    std::unique_ptr<Services> _services;
};

} // namespace morvane
