/*
 * Answers order entry's questions about the selected account by passing them to the parts it was
 * given, so it holds no account state of its own. Trading is the exception: it puts together a
 * fresh snapshot for each call from the selection, the connection and the live book.
 */
#include "trading/orders/selected_account_source.h"

#include "trading/accounts/live_book.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/orders/local_trade_math.h"

namespace morvane {

SelectedTradeAccount SelectedAccountSource::selection() const {
    return _parts.selection.selection();
}

TradeConnectionContext SelectedAccountSource::connection() const {
    return _parts.selection.connection();
}

QString SelectedAccountSource::symbol_refusal(const QString& symbol) const {
    // An empty string means the symbol can be traded; the message is fetched only for a refusal.
    return _parts.selection.can_trade_symbol(symbol)
               ? QString()
               : _parts.selection.symbol_unavailable_message(symbol);
}

AccountTrading SelectedAccountSource::trading() const {
    AccountSnapshot account =
        make_account_snapshot(_parts.selection.selection(), _parts.selection.connection(),
                              _parts.symbol_maps, _parts.linked_accounts);
    // The snapshot is made without the book, so its positions and orders are set here, before the
    // account is moved into the result.
    account.positions = _parts.book.positions();
    account.pending_orders = _parts.book.pending_orders();
    return {_parts.client, std::move(account), _parts.on_refused};
}

std::optional<TradeAccountInfo> SelectedAccountSource::polled_account_info() const {
    return _parts.book.account_info();
}

int SelectedAccountSource::live_trade_price_digits(const QString& symbol) const {
    const auto math = _parts.local_math.math_for(symbol);
    return math ? math->digits : 5;
}

} // namespace morvane
