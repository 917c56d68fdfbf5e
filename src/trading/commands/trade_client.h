// Sends each trade command where its session belongs: to the demo engine, the broker gateway or a
// relay. It knows nothing of accounts, so symbols go out and come back as the far side names them.
#pragma once

#include "trading/commands/trade_transport.h"
#include "trading/model/trade_requests.h"
#include "trading/model/trade_rows.h"

#include <QStringList>
#include <memory>
#include <stop_token>
#include <vector>

namespace morvane {

class Clock;
class DemoEngine;

struct TradeHistoryQuery {
    EpochSeconds from = 0;
    EpochSeconds to = 0;
    QString symbol;
    QString mode = "deals";
};

struct RelayLogin {
    QString host;
    int port = 0;
    QString login;
    QString password;
    QString server;
    QString token;
};

// Every command blocks, and only those of a demo session may run on the GUI thread. A copy is cheap
// and keeps the engine and the gateway alive, so a worker takes one.
class TradeClient {
public:
    using Connection = TradeConnectionContext;

    TradeClient(std::shared_ptr<DemoEngine> demo, TradeTransport transport, const Clock& clock)
        : _demo(std::move(demo)), _transport(std::move(transport)), _clock(&clock) {}

    // A copy whose waits end as soon as a stop is requested.
    TradeClient stoppable_by(std::stop_token stop) const;
    const std::stop_token& stop_token() const { return _stop; }
    BrokerGateway& gateway() const { return _transport.gateway(); }

    // Opens a relay session. The session that it answers carries the token.
    TradeEngineResult<TradeSessionId> mt5_connect(const RelayLogin& login) const;

    TradeEngineResult<OrderResult> order_create(const Connection&, const OrderRequest&) const;
    TradeEngineResult<OrderResult> position_create_magic(const Connection&,
                                                         const MagicOrderRequest&) const;
    TradeEngineResult<OrderResult> position_modify(const Connection&, const PositionChange&) const;
    TradeEngineResult<OrderResult> position_close(const Connection&, const PositionClose&) const;
    TradeEngineResult<OrderResult> pending_order_modify(const Connection&,
                                                        const PendingOrderChange&) const;
    TradeEngineResult<OrderResult> pending_order_cancel(const Connection&,
                                                        const PendingOrderCancel&) const;

    // An empty symbol takes all.
    TradeEngineResult<std::vector<PositionRow>> positions_list(const Connection&,
                                                               const QString& symbol = {}) const;
    TradeEngineResult<std::vector<PendingOrderRow>>
    pending_orders_list(const Connection&, const QString& symbol = {}) const;
    // The rows as they came: besides trades they can be deposits, reversals or orders.
    TradeEngineResult<std::vector<Json>> history_get(const Connection&,
                                                     const TradeHistoryQuery&) const;
    TradeEngineResult<TradeAccountInfo> account_info(const Connection&) const;
    // The record of the broker's clock and its offset from UTC.
    TradeEngineResult<Json> broker_time(const Connection&, bool force = false) const;

    TradeEngineResult<QStringList> symbols_list(const Connection&) const;
    TradeEngineResult<SymbolTick> symbol_tick(const Connection&, const QString& symbol) const;
    TradeEngineResult<SymbolTradeInfo> symbol_info(const Connection&, const QString& symbol) const;
    TradeEngineResult<SymbolCosts> symbol_costs(const Connection&, const QString& symbol,
                                                double lot = 1.0) const;

private:
    // Answers the reply's `data`, or the failure of `fields` without sending.
    TradeEngineResult<Json> _send(const Connection& connection, const TradeCommand& command,
                                  const Result<Json>& fields = Json::object()) const;

    std::shared_ptr<DemoEngine> _demo;
    TradeTransport _transport;
    const Clock* _clock;
    std::stop_token _stop;
};

} // namespace morvane
