// Follows the data proxy's control channel, which tells the broker's time and the proxy's state.
#pragma once

#include "base/net/http_client.h"
#include "data/feeds/control_reports.h"
#include "data/feeds/proxy_access.h"
#include "data/feeds/reconnecting_socket.h"

namespace morvane {

class DpControlSession final : public ControlReports {
    Q_OBJECT

public:
    DpControlSession(TokenProvider token, const Clock& clock, Scheduler& scheduler);

    // A new base starts the session anew, also when it was stopped.
    void set_api_base_url(const QString& api_base);

    // Does nothing while it runs, or without a base.
    void start();
    // No report follows; what was reported stays readable. Waits for nothing.
    void stop();

private:
    void _on_message(const QByteArray& utf8);
    void _on_seed(ControlSnapshot seed);
    void _report(const ControlSnapshot& report);

    ProxyAccess _access;
    HttpClient _http;
    ReconnectingSocket _socket;
    ControlSnapshot _heard_on_socket; // since the session was started
    bool _running = false;
};

} // namespace morvane
