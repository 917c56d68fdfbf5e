// The data proxy's control socket, and the report that stands in until the socket has spoken.
#pragma once

#include "base/net/http_message.h"
#include "base/net/websocket_client.h"
#include "data/feeds/control_snapshot.h"

namespace morvane {

class ProxyAccess;

WebSocketRequest control_request(const ProxyAccess& access);
HttpRequest report_request(const ProxyAccess& access);

// Both give a snapshot without parts for anything that they cannot use.
ControlSnapshot read_control_message(const QByteArray& utf8);
ControlSnapshot read_report(const HttpResult& result);

} // namespace morvane
