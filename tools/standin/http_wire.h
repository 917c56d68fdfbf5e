// Reads and writes the little of HTTP/1.1 that Morvane's client speaks.
#pragma once

#include "standin/message.h"

#include <optional>

namespace morvane::standin {

// The request once all of it is among the bytes received, else nothing.
std::optional<Request> parse_request(const QByteArray& received);

// The answer as it goes on the wire. It announces that the connection closes after it.
QByteArray serialize(const Response& response);

} // namespace morvane::standin
