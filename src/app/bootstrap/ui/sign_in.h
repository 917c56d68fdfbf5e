// The part of the start that needs the network: finding the site, and the login.
#pragma once

#include "app/bootstrap/start_exit.h"
#include "data/auth/regions.h"
#include "data/auth/site.h"

#include <expected>

namespace morvane {

class Scheduler;
class StateRepository;

// Probes the saved region and verifies the saved token behind the splash, and asks for a token
// when that fails. On success the saved token is one that the returned site has just accepted.
std::expected<Site, StartExit> sign_in(StateRepository& state, const Regions& regions,
                                       Scheduler& scheduler);

} // namespace morvane
