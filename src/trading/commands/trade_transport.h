// Carries one trade command to a TCP relay, an HTTP relay or the broker gateway, and reads the
// reply. Each command has a connection of its own and is put on the wire at most once.
#pragma once

#include "base/core/time_units.h"
#include "trading/model/trade_result.h"
#include "trading/model/trade_session.h"

#include <memory>
#include <stop_token>

namespace morvane {

class BrokerGateway;

// A command's name, how long its reply may take, and how its failures on the TCP road are worded.
struct TradeCommand {
    const char* name;
    Millis http_timeout = 45s; // Also the gateway's.
    Millis tcp_timeout = 15s;
    bool has_client_request_id = false;
    const char* empty_reply_error = "empty response";
    const char* unexplained_error = "error";
};

// True for an http(s) URL and for the gateway's pseudo host.
bool is_http_proxy_endpoint(const QString& host);

// 32 hexadecimal digits.
QString new_request_id();

// The fields that all requests open with, followed by the command's own.
Json make_trade_request(const TradeCommand& command, const TradeSessionId& session,
                        const Json& own_fields);

// Hides the secret wherever a peer has quoted it.
QString without_secret(QString text, const QString& secret);

class TradeTransport {
public:
    // No reply is waited for longer than `longest_wait`, whatever the command allows.
    explicit TradeTransport(std::shared_ptr<BrokerGateway> gateway,
                            Millis longest_wait = Millis::max())
        : _gateway(std::move(gateway)), _longest_wait(longest_wait) {}

    // Blocks, and answers the `data` of a reply that is ok. The request's "token" authorises it.
    TradeEngineResult<Json> send(const QString& host, int port, const TradeCommand& command,
                                 const Json& request, const std::stop_token& stop) const;

    BrokerGateway& gateway() const { return *_gateway; }

private:
    TradeEngineResult<Json> _exchange(const QString& host, int port, TradeCommand command,
                                      const Json& request, const std::stop_token& stop) const;

    std::shared_ptr<BrokerGateway> _gateway;
    Millis _longest_wait;
};

} // namespace morvane
