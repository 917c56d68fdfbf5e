// Asks a data server for the times of the Asia, London and New York sessions, without blocking.
#pragma once

#include "base/core/json_fwd.h"
#include "base/net/http_client.h"

#include <functional>
#include <optional>

namespace morvane {

// The times record in a server's answer: an object keyed "AsiaStart", "AsiaEnd", "LondonStart",
// "LondonEnd", "NyStart" and "NyEnd", with the values as they were sent. When no key is recognised
// it is the server's own record, and for an unusable answer an empty object.
Json read_session_times(const QByteArray& body);

// Destroying it cancels the request.
class SessionTimesRequest {
public:
    using Callback = std::function<void(const Json& times)>;

    // Calls `done` once, from the event loop; with an empty object after any failure. A request
    // that is still open is dropped.
    void fetch(const QString& api_base, Callback done);
    void cancel();
    bool is_running() const { return _open_request.has_value(); }

private:
    HttpClient _http;
    std::optional<HttpClient::RequestId> _open_request;
};

} // namespace morvane
