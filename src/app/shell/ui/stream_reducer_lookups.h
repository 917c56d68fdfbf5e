// What the gateway stream's reducer asks of the rest of the window: the account's symbol mapping,
// the symbol's trade values on this machine, and the trade lines' recently-closed hold.
#pragma once

#include "trading/accounts/gateway_stream_reducer.h"

namespace morvane {

class AccountSelection;
class AccountSymbolMaps;
class LocalTradeMath;
class TradeHolds;

class ShellStreamLookups final : public StreamReducerLookups {
public:
    ShellStreamLookups(AccountSymbolMaps& maps, const AccountSelection& selection,
                       const LocalTradeMath& math, TradeHolds& holds)
        : _maps(maps), _selection(selection), _math(math), _holds(holds) {}

    QString system_symbol(std::int64_t account_id, const QString& broker_symbol) override;
    Json symbol_trade_math(const QString& symbol) override;
    void mark_recently_closed_position(Ticket ticket, Millis hold) override;

private:
    AccountSymbolMaps& _maps;
    const AccountSelection& _selection;
    const LocalTradeMath& _math;
    TradeHolds& _holds;
};

} // namespace morvane
