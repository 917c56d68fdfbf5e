// Asks the broker gateway over HTTPS for a session of a broker account, or resumes one with its
// reconnect token. Blocking calls for worker threads; both always answer a result.
#pragma once

#include "trading/desktop_api/gateway_urls.h"

#include "base/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace morvane {

struct SupportedBroker {
    QString slug;
    QString name;
    QString session_open_url;
};

QList<SupportedBroker> list_supported_brokers(const GatewayUrls& urls);
// By slug or name in any case; the first entry when nothing matches.
SupportedBroker get_supported_broker(const GatewayUrls& urls, const QString& key);

struct BrokerGatewayOpenSessionResult {
    bool ok = false;
    QString session_id;
    QString session_uuid;
    QString session_epoch;
    QString client_instance_id;
    QString socket_url;
    QString socket_ticket; // The tickets and the reconnect token are secrets.
    QString stream_url;
    QString stream_ticket;
    QString command_url;
    QString command_ticket;
    QString reconnect_url;
    QString reconnect_token;
    Json security_policy = Json::object();
    QString broker_slug;
    QString trading_account;
    QString manager_server;
    QString account_group;
    QStringList permissions;
    QString error;
    QString reason_code;
    int status_code = 0;
    QString response_preview; // Never shown or written anywhere.
};

struct SessionOpenRequest {
    QString client_token;
    QString broker_slug;
    QString trading_account;
    QString client_instance_id;
    QString broker_email;
    QString broker_password;
    QString symbol;
    QStringList requested_permissions;
    int timeout_s = 20;
};

struct SessionReconnectRequest {
    QString session_id;
    QString session_epoch;
    QString client_instance_id;
    QString reconnect_token;
    QString session_open_url;
    int timeout_s = 10;
    // When given, a reply for another broker or account is refused.
    QString expected_broker_slug;
    QString expected_trading_account;
};

BrokerGatewayOpenSessionResult open_broker_gateway_session(const GatewayUrls& urls,
                                                           const QString& session_open_url,
                                                           const SessionOpenRequest& request,
                                                           const std::stop_token& stop = {});
BrokerGatewayOpenSessionResult
reconnect_broker_gateway_session(const GatewayUrls& urls, const QString& reconnect_url,
                                 const SessionReconnectRequest& request,
                                 const std::stop_token& stop = {});

// Bodies are read only this far.
inline constexpr qint64 GATEWAY_REPLY_LIMIT_BYTES = 1048576;

} // namespace morvane
