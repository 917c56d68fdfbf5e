// What the gateway stream's reducer asks of the rest of the window: the account's symbol mapping,
// the symbol's trade values on this machine, and the trade lines' recently-closed hold.
#pragma once

#include "trading/accounts/gateway_stream_reducer.h"

namespace morvane {

class AccountSelection;
class AccountSymbolMaps;
class LocalTradeMath;
class TradeHolds;
struct SelectedTradeAccount;

class ShellStreamLookups final : public StreamReducerLookups {
public:
    ShellStreamLookups(AccountSymbolMaps& maps, const AccountSelection& selection,
                       const LocalTradeMath& math, TradeHolds& holds)
        : _maps(maps), _selection(selection), _math(math), _holds(holds) {}

    QString resolve_system_symbol_for_account(std::int64_t account_id,
                                              const QString& broker_symbol) override;
    Json mm_symbol_metadata_trade_math(const QString& symbol) override;
    void mark_recently_closed_position_hold(Ticket ticket, Millis hold) override;

private:
    AccountSymbolMaps& _maps;
    const AccountSelection& _selection;
    const LocalTradeMath& _math;
    TradeHolds& _holds;
};

// The chart's name of a symbol that the broker's quote names: through the mapping of a remote or
// broker account, upper case; a name that the account does not map, or whose mapping cannot be
// read, stays as it is.
QString quote_system_symbol(const SelectedTradeAccount& selection, AccountSymbolMaps& maps,
                            const QString& broker_symbol);

} // namespace morvane
