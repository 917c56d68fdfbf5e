// What the accounts manager needs of the broker gateway: opening a session for an account, and
// the full test of a new account, which opens its two sockets and closes them again. Both block,
// and are called from workers. The gateway connection fills it.
#pragma once

#include "base/core/result.h"

#include <QStringList>
#include <memory>
#include <stop_token>

namespace morvane {

struct GatewayOpenRequest {
    QString session_open_url;
    QString client_token;
    QString broker_slug;
    QString trading_account;
    QString client_instance_id;
    QString broker_email;
    QString broker_password;
};

// What the gateway said of the session that it opened.
struct GatewaySessionFacts {
    QString session_id;
    QString manager_server;
    QString account_group;
    QStringList permissions;
};

struct GatewayTestResult {
    bool ok = false;
    QString error;
    GatewaySessionFacts facts; // Also when the sockets failed after the session opened.
};

class BrokerGatewayTester {
public:
    virtual ~BrokerGatewayTester() = default;
    // Opens a session and nothing more.
    virtual Result<GatewaySessionFacts> open_session(const GatewayOpenRequest& request,
                                                     const std::stop_token& stop) = 0;
    // Opens a session, connects its sockets and closes them: no session stays connected.
    virtual GatewayTestResult test_sockets(const GatewayOpenRequest& request,
                                           const std::stop_token& stop) = 0;
};

inline const QString GATEWAY_NOT_CONNECTED_ERROR = "broker gateway socket is not connected";

} // namespace morvane
