// The selected account as it stood when a command was started. It is copied on the GUI thread, so a
// worker never reads what that thread is changing.
#pragma once

#include "trading/accounts/symbol_maps.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <optional>
#include <vector>

namespace morvane {

class LinkedAccountRepository;

// An order that order entry follows; the broker may not have listed it yet.
struct TrackedPendingOrder {
    Ticket ticket = 0;
    QString symbol;
    std::optional<OrderKind> kind;
};

// The rows hold system symbols, and are looked up by them.
struct AccountSnapshot {
    SelectedTradeAccount selection;
    TradeConnectionContext connection;
    AccountSymbolMap symbols;
    QString broker_account_number;
    std::vector<PositionRow> positions;
    std::vector<PendingOrderRow> pending_orders;
    std::vector<TrackedPendingOrder> tracked_orders;

    // Whether the ticket is known as a pending order, and nowhere as a market order.
    bool pending_order_ticket_supported(Ticket ticket, const QString& symbol = {}) const;
    // The broker's name for `fallback`, or without one for the order's symbol. Empty when unknown.
    QString pending_order_symbol_hint(Ticket ticket, const QString& fallback = {}) const;
};

// With the account's stored mappings and number. The caller adds the rows that it holds.
AccountSnapshot make_account_snapshot(const SelectedTradeAccount& selection,
                                      TradeConnectionContext connection, AccountSymbolMaps& maps,
                                      LinkedAccountRepository& accounts);

// Null when there is none. An empty symbol matches any.
const PositionRow* find_position(const std::vector<PositionRow>& positions, Ticket ticket,
                                 const QString& symbol = {});

} // namespace morvane
