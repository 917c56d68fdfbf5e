// What trade commands need of the broker gateway.
#pragma once

#include "base/core/time_units.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <memory>
#include <stop_token>
#include <vector>

namespace morvane {

// Whether a reconnect also refreshes what the window shows of the account.
enum class StatusUpdates { Off, On };

// Called from worker threads, several at once. Calls that take a stop token may block.
class BrokerGateway {
public:
    virtual ~BrokerGateway() = default;

    // Answers the whole reply. A failure's `delivery` decides whether an order is sent again, so it
    // must be Unknown whenever the request went out and no refusal came back.
    virtual TradeEngineResult<Json> proxy_call(const TradeSessionId& session, const Json& request,
                                               Millis timeout, const std::stop_token& stop) = 0;

    virtual bool socket_connected(const TradeSessionId& session) const = 0;
    // Both answer the connection to go on with, which is a new one after a reconnect.
    virtual Result<TradeConnectionContext>
    ensure_socket_connected(const TradeConnectionContext& connection, const QString& broker_symbol,
                            StatusUpdates updates, const std::stop_token& stop) = 0;
    virtual Result<TradeConnectionContext> reconnect(std::int64_t account_id,
                                                     const QString& broker_symbol,
                                                     StatusUpdates updates,
                                                     const std::stop_token& stop) = 0;
    virtual bool error_needs_reconnect(const Error& error) const = 0;

    // Succeeds when the broker's clock is known. Does not ask the broker.
    virtual Result<> ensure_required_broker_time_context() = 0;
    virtual bool broker_time_error_is_transient(const Error& error) const = 0;
    // The positions with their opening and update times moved from the broker's clock to UTC.
    virtual std::vector<PositionRow>
    enrich_time_fields(std::vector<PositionRow> positions,
                       const MonitorAccountKey& account_key) const = 0;
};

// A gateway that is never connected.
std::shared_ptr<BrokerGateway> make_detached_gateway();

class GatewaySessions;

// Commands travel over the sessions' command sockets. Reconnects and the broker's clock answer as
// the detached gateway does.
std::shared_ptr<BrokerGateway> make_session_gateway(std::shared_ptr<GatewaySessions> sessions);

} // namespace morvane
