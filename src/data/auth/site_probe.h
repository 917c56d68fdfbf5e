// Finds the site to use among a region's candidates.
#pragma once

#include "base/core/result.h"
#include "data/auth/site.h"

#include <QStringList>
#include <stop_token>

namespace morvane {

inline constexpr Millis SITE_PROBE_TIMEOUT = 1800ms;

// Tries the candidates in order and keeps the first that answers with anything but a server
// error. A failure tells of the last candidate. It blocks, and sends no token.
Result<Site> probe_candidates(const QStringList& candidates, const std::stop_token& stop = {},
                              Millis timeout_each = SITE_PROBE_TIMEOUT);

} // namespace morvane
