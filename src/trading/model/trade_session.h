// The session text of the connected trade account. Its form decides how a command travels.
#pragma once

#include <QString>
#include <cstdint>

namespace morvane {

// "demo:<account number>", "broker-gateway:<id>", or a relay's "<id>" or "<id>::<token>". Empty
// while no account is connected. It may hold a token, so it is never traced.
using TradeSessionId = QString;

inline const QString DEMO_SESSION_PREFIX = "demo:";
inline const QString DEMO_LOCAL_HOST = "demo-local";
inline constexpr int DEMO_LOCAL_PORT = 1;
inline const QString BROKER_GATEWAY_HOST = "broker-gateway";

TradeSessionId make_demo_session(const QString& account_no);
bool is_demo_session(const TradeSessionId& session);
// Empty when the text is no demo session.
QString parse_demo_account_no(const TradeSessionId& session);

bool is_broker_gateway_session(const TradeSessionId& session);
bool is_broker_gateway_host(const QString& host);

struct SessionAuth {
    QString session;
    QString token;
};
SessionAuth split_proxy_session_auth(const TradeSessionId& session);

// Where the commands of the connected account go.
struct TradeConnectionContext {
    QString host; // A name, a relay's http(s) URL, or one of the two pseudo hosts above.
    int port = 0;
    TradeSessionId session;
    std::int64_t account_id = 0; // The local id of a remote or broker account.

    bool is_ready() const;
    bool operator==(const TradeConnectionContext&) const = default;
};

} // namespace morvane
