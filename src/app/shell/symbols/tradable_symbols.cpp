/*
 * Keeps every account's symbol list in one JSON object, stored as text under a single state key
 * and indexed by account key. A lookup parses that text anew, and a change reads the object,
 * replaces one entry and queues the whole object again. The refresh only adds a fetch on a worker
 * in front of that same change.
 */
#include "app/shell/symbols/tradable_symbols.h"

#include "app/shell/symbols/symbol_account.h"
#include "app/workspace/symbol_list_json.h"
#include "base/core/json.h"
#include "base/core/json_records.h"
#include "base/core/trace.h"
#include "base/core/workers.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

constexpr char STATE_KEY_TRADE_ACCOUNT_SYMBOL_CACHE[] = "trade_accounts.symbols_cache";

// Text that does not parse counts as an empty cache, but a failed read is passed on as an error.
// The writer needs that difference: taking a failed read for an empty cache would replace all the
// stored lists with a single one.
Result<Json> read_cache(StateRepository& state) {
    const auto text = state.get_state(STATE_KEY_TRADE_ACCOUNT_SYMBOL_CACHE);
    if (!text)
        return fail(text.error());
    const Json cache = parse_json_text(*text).value_or(Json());
    return object_or_empty(cache);
}

} // namespace

QStringList TradableSymbols::cached_symbols_for_account(const SelectedTradeAccount& account) const {
    if (!account.requires_proxy())
        return {};
    // For a lookup a failed read is no more than an unknown list, so the error is dropped here.
    const Json cache = read_cache(_state).value_or(Json());
    const Json& symbols = field(cache, account.key.toStdString());
    // Earlier versions kept a remote account's list under its bare id.
    if (symbols.is_null() && account.is_remote())
        return symbols_from_json(field(cache, std::to_string(account.local_account_id)));
    return symbols_from_json(symbols);
}

void TradableSymbols::set_cached_symbols_for_account(const SelectedTradeAccount& account,
                                                     const QStringList& symbols) {
    auto cache = read_cache(_state);
    if (!account.requires_proxy() || !succeeded_or_traced("read the tradable symbols", cache))
        return;
    (*cache)[account.key.toStdString()] = symbols_to_json(symbols);
    // The whole object goes back, so the entries of the other accounts are kept.
    _state.queue_state(STATE_KEY_TRADE_ACCOUNT_SYMBOL_CACHE, json_text(*cache));
}

void TradableSymbols::refresh_remote_symbols_cache_async(const SymbolAccount& account) {
    // Taken before the fetch starts, because another account may be selected by the time it
    // answers. The list is filed under the account that was asked.
    const SelectedTradeAccount asked = account.selection();
    if (!asked.requires_proxy())
        return;
    SymbolAccount::SymbolsFetch fetch = account.tradable_symbols_fetch();
    if (!fetch)
        return;
    _workers.run(this, std::move(fetch), [this, asked](const Result<QStringList>& symbols) {
        if (!succeeded_or_traced("fetch the tradable symbols", symbols))
            return;
        // Nothing shown depends on them: an order reads them when it is placed.
        set_cached_symbols_for_account(asked, *symbols);
    });
}

} // namespace morvane
