// The commands and queries of one demo account, for the length of one engine operation.
#pragma once

#include "base/core/result.h"
#include "trading/demo/book.h"
#include "trading/demo/market.h"
#include "trading/demo/runtime_account.h"
#include "trading/model/trade_requests.h"

namespace morvane::demo {

// Works inside one transaction, on an account that has just been brought up to date. A refusal
// writes nothing.
class AccountDesk {
public:
    AccountDesk(Book book, RuntimeAccount& runtime, Market market, EpochMillis now)
        : _book(std::move(book)), _runtime(runtime), _market(market), _now(now) {}

    Result<OrderResult> order_create(const OrderRequest& request);
    Result<OrderResult> position_modify(const PositionChange& change);
    Result<OrderResult> position_close(const PositionClose& request);
    Result<OrderResult> pending_order_modify(const PendingOrderChange& change);
    Result<OrderResult> pending_order_cancel(const PendingOrderCancel& request);

    std::vector<PositionRow> positions(const QString& symbol);
    std::vector<PendingOrderRow> pending_orders(const QString& symbol);
    std::vector<DealRow> history(EpochSeconds from, EpochSeconds to, const QString& symbol);
    std::vector<ClosedTradeRow> history_summary(EpochSeconds from, EpochSeconds to,
                                                const QString& symbol);
    TradeAccountInfo account_info();

private:
    Result<OrderResult> _open_position(const OrderRequest& request, const DemoSymbolSpec& spec,
                                       double market_price);
    Result<OrderResult> _place_order(const OrderRequest& request, const DemoSymbolSpec& spec,
                                     double market_price);
    Result<Position> _find_position(Ticket ticket, const QString& symbol);
    Result<PendingOrderRow> _find_order(Ticket ticket, const QString& symbol);

    Book _book;
    RuntimeAccount& _runtime;
    Market _market;
    EpochMillis _now;
};

} // namespace morvane::demo
