// The commands that change the selected account's book, with all that the account needs around
// them. Requests name system symbols; each is mapped once, as it is sent.
#pragma once

#include "trading/accounts/account_queries.h"
#include "trading/accounts/trade_engine.h"

#include <functional>

namespace morvane {

// Hears that a trade was refused because the remote or broker account has no session of its own.
// It is called on the command's thread.
using SessionRefused = std::function<void(const TradeConnectionContext&)>;

// Owns all that it reads, so a worker can hold it. Calls block, as the client's do.
class AccountTrading {
public:
    AccountTrading(TradeClient client, AccountSnapshot account, SessionRefused on_refused = {});

    const AccountQueries& queries() const { return _queries; }
    // A copy whose waits end as soon as a stop is requested, as a worker's are asked to.
    AccountTrading stoppable_by(std::stop_token stop) const;

    TradeEngineResult<OrderResult> order_create(OrderRequest order) const;
    // Through the account's engine, which only a broker account's supports.
    TradeEngineResult<OrderResult> open_market_order(const OrderRequest& order) const;

    TradeEngineResult<OrderResult> position_modify(PositionChange change) const;
    TradeEngineResult<OrderResult> position_close(PositionClose close) const;

    // What the gateway says it cannot do goes to the trade-manager service.
    TradeEngineResult<OrderResult> pending_order_modify(const PendingOrderChange& change) const;
    TradeEngineResult<OrderResult> pending_order_cancel(const PendingOrderCancel& cancel) const;

private:
    template <class Request>
    using Command = TradeEngineResult<OrderResult> (TradeClient::*)(const TradeConnectionContext&,
                                                                    const Request&) const;

    const AccountSnapshot& _account() const { return _queries.account(); }
    bool _is_on_gateway() const;
    bool _uses_broker_engine() const;
    Result<> _require_session() const;
    Result<> _require_session_and_broker_time() const;
    PositionClose _with_position_hints(PositionClose close) const;
    template <class Request>
    TradeEngineResult<OrderResult> _change_pending(const Request& request,
                                                   Command<Request> command) const;

    AccountQueries _queries;
    std::shared_ptr<const TradeEngine> _engine;
    SessionRefused _on_refused;
};

} // namespace morvane
