// Decides whether an HTTP redirect is followed, and which headers travel on with it.
#pragma once

#include "base/net/http_message.h"

#include <optional>

namespace morvane {

// The request to send next, or nothing when the answer stands. Only a GET is redirected, and never
// from https to http. Another origin gets no header but "User-Agent" and "Accept", since any other
// may hold a token.
std::optional<HttpRequest> redirected_request(const HttpRequest& request,
                                              const HttpResponse& answer);

} // namespace morvane
