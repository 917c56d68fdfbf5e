// Measures the round trip to a host by timing a TCP connect, which needs no privileges.
#pragma once

#include "base/core/time_units.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace morvane {

// Calls `done` once, from the event loop, with the milliseconds that the connect took, or with
// nothing when it failed or timed out. Destroying `owner` cancels it.
void tcp_ping(const QString& host, quint16 port, Millis timeout, QObject& owner,
              std::function<void(std::optional<double> rtt_ms)> done);

} // namespace morvane
