/*
 * Finds a symbol's decimals in falling order of trust: stored metadata, then two symbols known by
 * name, then the size of the last price, then the default of two digits. Metadata counts only when
 * it suits the data server now in use.
 */
#include "data/loading/symbol_precision.h"

#include "base/core/text.h"
#include "base/net/url.h"
#include "data/feeds/catalog/symbol_catalog_sync.h"
#include "data/loading/loading_host.h"
#include "data/market/symbol.h"
#include "data/storage/candle_store.h"

namespace morvane {
namespace {

constexpr PricePrecision FIVE_DIGITS{5, 0.00001};
constexpr PricePrecision THREE_DIGITS{3, 0.001};
constexpr double FIVE_DIGITS_BELOW = 5.0;
constexpr double THREE_DIGITS_BELOW = 50.0;

// After a failed download the stored rows are the best there is, whichever server sent them.
bool metadata_suits_server(StateRepository& state, const QString& api_base) {
    // `api_base` must come in normalized, as only the stored address is normalized here.
    const auto read = [&](const char* key) { return state.get_state(key).value_or(QString()); };
    return normalized_base(read(METADATA_SYNC_API_BASE_KEY)) == api_base ||
           trimmed_lower(read(METADATA_SYNC_STATUS_KEY)).startsWith("fallback:");
}

} // namespace

SymbolPrecision::SymbolPrecision(CandleStore& store, const LoadingHost& host)
    : _store(store), _host(host) {}

std::optional<ChartSymbolMetadata>
SymbolPrecision::chart_symbol_metadata_for(const QString& symbol) const {
    const QString bare = display_symbol_from_full(symbol);
    const QString api_base = normalized_base(_host.api_base_url());
    if (bare.isEmpty() || api_base.isEmpty() || !metadata_suits_server(_store.state(), api_base))
        return std::nullopt;
    // A failed read and a missing row both end as no metadata.
    const auto row = _store.symbols().get_chart_symbol_metadata(bare).value_or(std::nullopt);
    const bool is_complete =
        row && row->digits > 0 && row->point > 0.0 && row->point_value_usd != 0.0;
    return is_complete ? row : std::nullopt;
}

PricePrecision SymbolPrecision::precision_for(const QString& symbol, double last_close) const {
    if (const auto metadata = chart_symbol_metadata_for(symbol))
        return {metadata->digits, metadata->point};
    const QString bare = display_symbol_from_full(symbol);
    // Decided by name, so these two get five digits even when there is no last price yet.
    if (bare == u"EURUSD" || bare == u"GBPUSD")
        return FIVE_DIGITS;
    // 1.08 gives five digits and 34.2 three; 50 and above, like zero or a negative price, fall
    // through to the default.
    if (last_close > 0.0 && last_close < THREE_DIGITS_BELOW)
        return last_close < FIVE_DIGITS_BELOW ? FIVE_DIGITS : THREE_DIGITS;
    return {};
}

} // namespace morvane
