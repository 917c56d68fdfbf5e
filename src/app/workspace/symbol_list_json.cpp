/*
 * Converts between symbol lists and JSON arrays through the same normalization in both directions,
 * so an irregular array is put right on reading and a raw list on writing.
 */
#include "app/workspace/symbol_list_json.h"

#include "base/core/json.h"
#include "data/market/symbol.h"

namespace morvane {

QStringList symbols_from_json(const Json& array) {
    if (!array.is_array())
        return {};
    QStringList symbols;
    for (const Json& item : array)
        symbols.append(as_text(item));
    return normalized_symbol_list(symbols);
}

Json symbols_to_json(const QStringList& symbols) {
    Json array = Json::array();
    for (const QString& symbol : normalized_symbol_list(symbols))
        array.push_back(symbol);
    return array;
}

} // namespace morvane
