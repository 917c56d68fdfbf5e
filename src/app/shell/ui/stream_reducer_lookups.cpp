/*
 * Answers symbol, trade value and hold questions by passing them to the account maps, the local
 * trade math and the trade holds. Both name lookups go from the broker's name to the system's
 * through an account's mapping, then trim and upper-case the result.
 */
#include "app/shell/ui/stream_reducer_lookups.h"

#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/symbol_scope.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/lines/trade_holds.h"
#include "trading/orders/local_trade_math.h"

namespace morvane {

// The mapping is that of the given account within the current selection, which is read anew on
// each call.
QString ShellStreamLookups::resolve_system_symbol_for_account(std::int64_t account_id,
                                                              const QString& broker_symbol) {
    return _maps.get_account_symbol_map(selected_mapping_scope(_selection.selection(), account_id))
        .resolve_system_symbol(broker_symbol)
        .trimmed()
        .toUpper();
}

Json ShellStreamLookups::mm_symbol_metadata_trade_math(const QString& symbol) {
    const auto math = _math.math_for(symbol);
    // A symbol without figures gives an empty object, so a reader has to expect missing keys.
    if (!math)
        return Json::object();
    // Tick size and tick value are each written under two keys, from the same source, so the pairs
    // agree.
    return {{"digits", math->digits},
            {"point", math->point},
            {"point_value_usd", math->point_value_usd},
            {"tick_size", math->tick_size()},
            {"tick_value", math->tick_value()},
            {"trade_tick_size", math->tick_size()},
            {"trade_tick_value", math->tick_value()},
            {"pip_size", math->pip_size},
            {"pip_value", math->pip_value}};
}

QString quote_system_symbol(const SelectedTradeAccount& selection, AccountSymbolMaps& maps,
                            const QString& broker_symbol) {
    // With no positive local account id there is no mapping to ask, and the name goes back
    // untouched, neither trimmed nor upper-cased.
    if (selection.local_account_id <= 0)
        return broker_symbol;
    return maps.get_account_symbol_map(selected_mapping_scope(selection))
        .resolve_system_symbol(broker_symbol)
        .trimmed()
        .toUpper();
}

void ShellStreamLookups::mark_recently_closed_position_hold(Ticket ticket, Millis hold) {
    _holds.mark_recently_closed(ticket, hold);
}

} // namespace morvane
