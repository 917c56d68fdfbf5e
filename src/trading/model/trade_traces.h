// The two opt-in traces that the trading code shares. Both may be written from any thread, and
// neither writes a password, token or key.
#pragma once

#include "base/core/json_fwd.h"

#include <QString>

namespace morvane {

// The way of a Magic, Parallel or classic order from the gesture to the answer.
void magic_trace_log(const QString& event, const Json& fields);

// The stages of closing part of a broker position. Also needs MORVANE_BROKER_PARTIAL_TRACE.
void broker_partial_trace(const QString& stage, const Json& fields);

} // namespace morvane
