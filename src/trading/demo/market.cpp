/*
 * Joins the pushed quotes with the stored tables: each price is looked up by the symbol's spec and
 * rounded by it.
 */
#include "trading/demo/market.h"

namespace morvane::demo {

Result<DemoSymbolSpec> Market::spec(const QString& symbol) const {
    if (const auto found = spec_for_symbol(db, symbol))
        return *found;
    return fail("symbol is not supported in Morvane Demo");
}

Result<Tick> Market::public_quote(const QString& symbol) const {
    const auto terms = spec(symbol);
    if (!terms)
        return fail(terms.error());
    // The lookup uses the symbol name from the spec, since the caller's may carry an exchange.
    std::optional<Tick> tick = live.latest(terms->symbol);
    if (!tick)
        tick = stored_price(db, terms->symbol);
    if (!tick)
        return fail("no market data for " + terms->symbol);
    tick->price = terms->round_price(tick->price);
    return *tick;
}

std::optional<Tick> Market::quote_for_market_actions(const DemoSymbolSpec& spec) const {
    std::optional<Tick> tick = live.for_market_actions(spec.symbol);
    // Without enough pushes the result stays empty, with no stored fallback.
    if (tick)
        tick->price = spec.round_price(tick->price);
    return tick;
}

} // namespace morvane::demo
