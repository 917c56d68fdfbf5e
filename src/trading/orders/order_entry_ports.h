// What order entry needs of the parts that own the selected account, the charts and the trade
// lines. Each is attached by the program; until one is, the steps that need it are skipped.
#pragma once

#include "trading/accounts/account_trading.h"
#include "trading/model/account_selection.h"
#include "trading/orders/pending/pending_order_state.h"

#include <optional>

namespace morvane {

// The selected account and its connection, as they stand now.
class OrderAccountSource {
public:
    virtual ~OrderAccountSource() = default;
    virtual SelectedTradeAccount selection() const = 0;
    // Empty while the account is not connected.
    virtual TradeConnectionContext connection() const = 0;
    // Why the account may not trade the symbol; empty when it may.
    virtual QString symbol_refusal(const QString& symbol) const = 0;
    // A snapshot of the account for a worker, taken at the call.
    virtual AccountTrading trading() const = 0;
    // The account values of the latest live poll; absent before the first.
    virtual std::optional<TradeAccountInfo> polled_account_info() const = 0;
    // How many decimals the live trades show for the symbol's prices.
    virtual int live_trade_price_digits(const QString& symbol) const = 0;
};

// The chart panels that trades come from, by chart id.
class OrderCharts {
public:
    virtual ~OrderCharts() = default;
    // Empty when no panel has the id.
    virtual std::optional<QString> symbol(int chart_id) const = 0;
    // 0 until the chart has shown a price.
    virtual double last_price(int chart_id) const = 0;
    virtual void clear_parallel_draft(int chart_id) = 0;
};

enum class OpenTradeKind { Magic, Parallel, Classic };
QString open_trade_kind_name(OpenTradeKind kind);
// "Morvane-magic", "Morvane-parallel" or "Morvane-classic".
QString trade_open_comment(OpenTradeKind kind);

// A position that an order of ours has just opened, as the lines and money management take it.
struct OpenedPosition {
    int chart_id = 0;
    QString symbol;
    Side side = Side::Buy;
    double volume = 0;
    Ticket ticket = 0;
    double entry = 0;
    std::optional<double> sl;
    std::optional<double> tp;
    QString account_key;
    OpenTradeKind kind = OpenTradeKind::Classic;
    QString comment;
    EpochSeconds open_time = 0;
    // The account has only queued the order: the ticket stands in until the position shows up.
    bool provisional = false;
};

// What follows a trade on the charts and in the live book: lines, hints, holds, money management,
// sync bursts and polls.
class OrderFollowUp {
public:
    virtual ~OrderFollowUp() = default;
    virtual void position_opened(const OpenedPosition& position) = 0;
    // On a demo account the projection of the order book draws the order; else its line is drawn.
    virtual void pending_order_placed(const PendingOrderState& state, bool on_demo) = 0;
    virtual void kick_sync_burst() = 0;
};

} // namespace morvane
