// The local demo trading engine: simulated USD accounts, priced from the bars that the charts push
// and store. It has no timer. An account is brought up to date by each push of a symbol that it
// holds, and at the start of each operation on it. A push returns at once: the bar is taken in on
// a thread of the engine's own, and an operation on an account takes in every bar pushed before it.
#pragma once

#include "base/core/result.h"
#include "trading/demo/symbol_spec.h"
#include "trading/model/trade_requests.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace morvane {

class Clock;
struct CandlePayload;

// Usable from any thread. Every command and every pass is one transaction. The database is opened
// at the first use, and again at the next one when that failed. Once it is open, what is asked
// about a symbol (the catalog, a spec, its costs and trade info) is read on a connection of its
// own, so that it never waits behind an operation that is waiting for the database.
class DemoEngine {
public:
    DemoEngine(QString database_path, const Clock& clock);
    ~DemoEngine();

    // These four never fail: they fall back to nothing, a default name and the built-in specs.
    void push_live_bar(const QString& symbol, const QString& timeframe, const CandlePayload& bar);
    QString account_label(const QString& account_no);
    QStringList catalog_symbols();
    std::optional<demo::DemoSymbolSpec> spec_for_symbol(const QString& symbol);

    // All that follow fail with "not connected" unless the session names a demo account.
    Result<OrderResult> order_create(const TradeSessionId& session, const OrderRequest& request);
    Result<OrderResult> position_modify(const TradeSessionId& session,
                                        const PositionChange& change);
    Result<OrderResult> position_close(const TradeSessionId& session, const PositionClose& request);
    Result<OrderResult> pending_order_modify(const TradeSessionId& session,
                                             const PendingOrderChange& change);
    Result<OrderResult> pending_order_cancel(const TradeSessionId& session,
                                             const PendingOrderCancel& request);

    // An empty symbol takes all. Positions and orders come by ticket, deals by time.
    Result<std::vector<PositionRow>> positions(const TradeSessionId& session,
                                               const QString& symbol = {});
    Result<std::vector<PendingOrderRow>> pending_orders(const TradeSessionId& session,
                                                        const QString& symbol = {});
    // The deals from `from` to `to`, both included. Without an end, up to a day from now.
    Result<std::vector<DealRow>> history(const TradeSessionId& session, EpochSeconds from = 0,
                                         std::optional<EpochSeconds> to = {},
                                         const QString& symbol = {});
    // The positions closed from `from` until just before `to`, the latest opened first.
    Result<std::vector<ClosedTradeRow>> history_summary(const TradeSessionId& session,
                                                        EpochSeconds from = 0,
                                                        std::optional<EpochSeconds> to = {},
                                                        const QString& symbol = {});
    Result<TradeAccountInfo> account_info(const TradeSessionId& session);

    Result<QStringList> symbols(const TradeSessionId& session);
    Result<SymbolTick> quote(const TradeSessionId& session, const QString& symbol);
    Result<SymbolTradeInfo> symbol_info(const TradeSessionId& session, const QString& symbol);
    Result<SymbolCosts> symbol_costs(const TradeSessionId& session, const QString& symbol,
                                     double lot = 1.0);

private:
    class State;
    std::unique_ptr<State> _state;
};

} // namespace morvane
