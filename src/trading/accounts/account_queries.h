// Reads the selected account's book and symbol data, in system symbols.
#pragma once

#include "trading/accounts/account_snapshot.h"
#include "trading/commands/broker_gateway.h"
#include "trading/commands/trade_client.h"

namespace morvane {

enum class Refresh { Never, WhenMissing };

// Owns all that it reads, so a worker can hold it. Calls block, as the client's do.
class AccountQueries {
public:
    AccountQueries(TradeClient client, AccountSnapshot account)
        : _client(std::move(client)), _account(std::move(account)) {}

    const TradeClient& client() const { return _client; }
    // A copy whose waits end as soon as a stop is requested, as a worker's are asked to.
    AccountQueries stoppable_by(std::stop_token stop) const {
        return {_client.stoppable_by(std::move(stop)), _account};
    }
    const AccountSnapshot& account() const { return _account; }

    // An empty symbol takes all. A gateway's positions are repaired against the snapshot's.
    TradeEngineResult<std::vector<PositionRow>> positions_list(const QString& symbol = {}) const;
    TradeEngineResult<std::vector<PendingOrderRow>>
    pending_orders_list(const QString& symbol = {}) const;
    // From the snapshot, or from a fresh list.
    Result<PositionRow> find_open_position_snapshot(Ticket ticket, const QString& symbol,
                                                    Refresh refresh) const;

    // When the gateway's connection is lost, these reconnect and ask once more.
    TradeEngineResult<SymbolTick> symbol_tick(const QString& symbol) const;
    TradeEngineResult<SymbolTradeInfo> symbol_info(const QString& symbol) const;
    TradeEngineResult<SymbolCosts> symbol_costs(const QString& symbol, double lot = 1.0) const;

    // The connection to send on: for a broker account, one whose sockets are open.
    Result<TradeConnectionContext> ensure_connected(const TradeConnectionContext& connection,
                                                    const QString& broker_symbol,
                                                    StatusUpdates updates) const;

private:
    Result<> _refuse_demo_session() const;
    template <class Row>
    void _map_back(Row& row) const;
    template <class Send>
    auto _symbol_data(const QString& symbol, Send send) const;

    TradeClient _client;
    AccountSnapshot _account;
};

} // namespace morvane
