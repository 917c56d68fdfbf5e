// Account records in the form in which they are cached. Each keeps the keys that it came with.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"

#include <optional>

namespace morvane {

class GatewayUrls;

// Nothing for an item without an account number.
std::optional<Json> normalize_demo_account(const Json& item, EpochSeconds now);

// Nothing for an item without a positive id. No password survives, and the relay's token only as
// "connection_token" and "socket_token", which the store protects.
std::optional<Json> normalize_remote_account(const Json& item, const GatewayUrls& gateway);

} // namespace morvane
