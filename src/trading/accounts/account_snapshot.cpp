#include "trading/accounts/account_snapshot.h"

#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/linked_account_repository.h"
#include "trading/model/row_readers.h"

#include <algorithm>

namespace morvane {
namespace {

// The listed orders first.
std::vector<TrackedPendingOrder> known_orders(const AccountSnapshot& account) {
    std::vector<TrackedPendingOrder> orders;
    for (const PendingOrderRow& row : account.pending_orders) {
        TrackedPendingOrder order{row.ticket, row.symbol};
        if (pending_order_row_is_explicit_market(row.fields))
            order.kind = side_of(row.kind) == Side::Buy ? OrderKind::Buy : OrderKind::Sell;
        else if (row.kind_is_known)
            order.kind = row.kind;
        orders.push_back(order);
    }
    orders.insert(orders.end(), account.tracked_orders.begin(), account.tracked_orders.end());
    return orders;
}

bool names_a_symbol(const QString& symbol) {
    return !symbol.trimmed().isEmpty() && symbol.trimmed() != "-";
}

} // namespace

bool AccountSnapshot::pending_order_ticket_supported(Ticket ticket, const QString& symbol) const {
    const QString wanted = trimmed_upper(symbol);
    bool is_pending = false;
    for (const TrackedPendingOrder& order : known_orders(*this)) {
        const bool is_other_symbol =
            !wanted.isEmpty() && !order.symbol.isEmpty() && trimmed_upper(order.symbol) != wanted;
        if (order.ticket != ticket || is_other_symbol || !order.kind)
            continue;
        if (is_market_order(*order.kind))
            return false;
        is_pending = true;
    }
    return ticket > 0 && is_pending;
}

QString AccountSnapshot::pending_order_symbol_hint(Ticket ticket, const QString& fallback) const {
    if (names_a_symbol(fallback))
        return symbols.resolve_trade_symbol(fallback);
    for (const TrackedPendingOrder& order : known_orders(*this)) {
        const bool is_other_order = ticket > 0 && order.ticket > 0 && order.ticket != ticket;
        if (!is_other_order && names_a_symbol(order.symbol))
            return symbols.resolve_trade_symbol(order.symbol);
    }
    return {};
}

AccountSnapshot make_account_snapshot(const SelectedTradeAccount& selection,
                                      TradeConnectionContext connection, AccountSymbolMaps& maps,
                                      LinkedAccountRepository& accounts) {
    const MappingScope scope = selected_mapping_scope(selection, connection.account_id);
    connection.account_id = scope.account_id;
    AccountSnapshot snapshot{.selection = selection,
                             .connection = std::move(connection),
                             .symbols = maps.get_account_symbol_map(scope)};
    // A remote account's id may equal that of an unrelated broker account.
    if (scope.family == MappingFamily::Broker) {
        const auto record = accounts.get_broker_account_cache(scope.account_id);
        if (succeeded_or_traced("reading a broker account", record) && *record) {
            snapshot.broker_account_number =
                first_text(**record, {"account_number", "account_no", "login"});
        }
    }
    return snapshot;
}

const PositionRow* find_position(const std::vector<PositionRow>& positions, Ticket ticket,
                                 const QString& symbol) {
    const QString wanted = trimmed_upper(symbol);
    const auto found = std::ranges::find_if(positions, [&](const PositionRow& position) {
        return position.ticket == ticket && (wanted.isEmpty() || position.symbol == wanted);
    });
    return found == positions.end() ? nullptr : &*found;
}

} // namespace morvane
