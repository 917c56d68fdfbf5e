// The compact form in which every frame of the broker gateway's two sockets travels: an envelope
// with a version, short aliases for the common member names and event types, and the other names
// as pairs. The gateway reads and writes the same tables, so they must not change.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QString>

namespace morvane {

inline constexpr int WIRE_COMPACT_VERSION = 1;

// The body compacted; with `wrap`, inside the envelope.
Json compact_payload(const Json& value, bool wrap = true);
// The expanded body of an envelope; any other value comes back as it is.
Json expand_payload(const Json& value);
bool is_compact_payload(const Json& value);
// The envelope as frame text: no blanks, characters outside ASCII as they are.
QString compact_json(const Json& value);

// A frame as the gateway sends it, expanded. Fails on an empty frame, bad JSON and a value that is
// not an envelope. The tokens NaN, Infinity and -Infinity are read as null.
Result<Json> read_wire_frame(const QString& frame);
// The message with `compact` set, as frame text.
QString write_wire_frame(const Json& message);

// True when a number anywhere in the value is not finite.
bool holds_non_finite_number(const Json& value);

} // namespace morvane
