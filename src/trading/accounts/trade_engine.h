// How the positions of one family of accounts are opened, changed and closed. Only broker accounts
// have an engine that acts; the others trade through plain commands.
#pragma once

#include "trading/model/account_selection.h"
#include "trading/model/trade_requests.h"
#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"

#include <memory>

namespace morvane {

class AccountQueries;

// Holds no state but its selection. Requests name system symbols, and calls block.
class TradeEngine {
public:
    explicit TradeEngine(SelectedTradeAccount selection) : _selection(std::move(selection)) {}
    virtual ~TradeEngine() = default;

    QString account_type() const;
    QString display_name() const;
    bool can_trade() const { return _selection.can_trade(); }

    // These fail as unsupported unless an engine overrides them.
    virtual TradeEngineResult<OrderResult> open_market_order(const AccountQueries& account,
                                                             const OrderRequest& order) const;
    virtual TradeEngineResult<OrderResult> modify_position(const AccountQueries& account,
                                                           const PositionChange& change) const;
    // Wholly or in part.
    virtual TradeEngineResult<OrderResult> close_position(const AccountQueries& account,
                                                          const PositionClose& request) const;

private:
    std::unexpected<TradeError> _unsupported(const char* command) const;

    SelectedTradeAccount _selection;
};

class BrokerAccountTradeEngine final : public TradeEngine {
public:
    using TradeEngine::TradeEngine;

    // After a lost connection it reconnects, and sends the order again only if it cannot have been
    // carried out.
    TradeEngineResult<OrderResult> open_market_order(const AccountQueries& account,
                                                     const OrderRequest& order) const override;
    // Fills a level that is not being changed with the position's present one.
    TradeEngineResult<OrderResult> modify_position(const AccountQueries& account,
                                                   const PositionChange& change) const override;
    // Always names the volume, and refuses one above the position's.
    TradeEngineResult<OrderResult> close_position(const AccountQueries& account,
                                                  const PositionClose& request) const override;
};

std::shared_ptr<const TradeEngine> build_trade_engine(const SelectedTradeAccount& selection);

} // namespace morvane
