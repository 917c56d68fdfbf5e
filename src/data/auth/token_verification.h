// Asks the site whether a desktop token is valid.
#pragma once

#include "base/core/result.h"
#include "data/auth/site.h"

#include <stop_token>

namespace morvane {

inline constexpr Millis TOKEN_VERIFY_TIMEOUT = 10s;

// The two reason codes that speak of the token itself. Any other ("NETWORK_TIMEOUT",
// "SERVER_ERROR", "BAD_RESPONSE", ...) means that nothing is known about it.
inline const QString TOKEN_MISSING = "TOKEN_MISSING";
inline const QString TOKEN_INVALID = "TOKEN_INVALID";

// A failure's message is a sentence for the user.
using VerifyResult = Result<>;

// Blocks until the site has answered.
VerifyResult verify_desktop_token(const Site& site, const QString& token,
                                  const std::stop_token& stop = {},
                                  Millis timeout = TOKEN_VERIFY_TIMEOUT);

// The failure to show when the site could not be asked.
Error site_unreachable(const Error& cause);

} // namespace morvane
