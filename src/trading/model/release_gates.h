// Which kinds of trade account this release offers.
#pragma once

namespace morvane {

struct ReleaseGates {
    bool remote_broker_disabled = false;
    bool remote_under_development = false;
};

inline constexpr ReleaseGates RELEASE_GATES{.remote_broker_disabled = true};

} // namespace morvane
