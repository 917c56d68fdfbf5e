/*
 * Derives each form of a symbol by cutting at the first colon, then trimming and upper-casing the
 * parts.
 */
#include "data/market/symbol.h"

namespace morvane {
namespace {

// " fx: eurusd" with the bare "EURUSD" gives "FX:EURUSD", and plain "eurusd" gives ":EURUSD". An
// exchange with nothing after its colon gives an empty string.
QString with_exchange_of(const QString& symbol, const QString& bare) {
    if (bare.isEmpty())
        return {};
    const qsizetype colon = symbol.indexOf(u':');
    const QString exchange = colon < 0 ? QString() : normalized_symbol(symbol.left(colon));
    return exchange + u':' + bare;
}

} // namespace

QString normalized_symbol(const QString& symbol, const QString& fallback) {
    const QString trimmed = symbol.trimmed();
    return (trimmed.isEmpty() ? fallback.trimmed() : trimmed).toUpper();
}

QStringList normalized_symbol_list(const QStringList& symbols) {
    QStringList list;
    for (const QString& symbol : symbols)
        list.append(normalized_symbol(symbol));
    list.removeAll(QString());
    list.removeDuplicates();
    return list;
}

QString full_symbol(const QString& symbol) {
    return with_exchange_of(symbol, display_symbol_from_full(symbol));
}

QString normalize_symbol(const QString& typed) {
    const QString bare = display_symbol_from_full(typed);
    return with_exchange_of(typed, bare == u"GPBUSD" ? QStringLiteral("GBPUSD") : bare);
}

QString display_symbol_from_full(const QString& symbol) {
    // Without a colon `indexOf` gives -1, so `mid(0)` keeps the whole text.
    return normalized_symbol(symbol.mid(symbol.indexOf(u':') + 1));
}

} // namespace morvane
