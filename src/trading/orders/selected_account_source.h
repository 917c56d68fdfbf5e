// The selected trade account, its connection and its live book, as order entry reads them.
#pragma once

#include "trading/orders/order_entry_ports.h"

namespace morvane {

class AccountSelection;
class AccountSymbolMaps;
class LinkedAccountRepository;
class LiveBook;
class LocalTradeMath;

class SelectedAccountSource final : public OrderAccountSource {
public:
    struct Parts {
        const AccountSelection& selection;
        const LiveBook& book;
        const TradeClient& client;
        AccountSymbolMaps& symbol_maps;
        LinkedAccountRepository& linked_accounts;
        const LocalTradeMath& local_math;
        // Told, on the command's thread, when a trade finds no session of the account's own.
        SessionRefused on_refused = {};
    };

    explicit SelectedAccountSource(Parts parts) : _parts(parts) {}

    SelectedTradeAccount selection() const override;
    TradeConnectionContext connection() const override;
    QString symbol_refusal(const QString& symbol) const override;
    // With the positions and orders of the latest poll.
    AccountTrading trading() const override;
    std::optional<TradeAccountInfo> polled_account_info() const override;
    int live_trade_price_digits(const QString& symbol) const override;

private:
    Parts _parts;
};

} // namespace morvane
