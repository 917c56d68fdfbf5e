#include "data/feeds/catalog/symbol_catalog.h"

#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/symbol_repository.h"

namespace morvane {
namespace {

QString symbol_of(const SymbolCatalogEntry& entry) {
    for (const QString& name :
         {entry.name, entry.display_name, entry.canonical_symbol, entry.provider_symbol}) {
        if (const QString symbol = trimmed_upper(name); !symbol.isEmpty())
            return symbol;
    }
    return {};
}

} // namespace

SymbolCatalog::SymbolCatalog(const std::vector<SymbolCatalogEntry>& entries) {
    for (const SymbolCatalogEntry& entry : entries) {
        const QString symbol = symbol_of(entry);
        if (symbol.isEmpty() || _entries.contains(symbol))
            continue;
        _symbols.append(symbol);
        _entries.insert(symbol, entry);
    }
}

SymbolCatalog SymbolCatalog::load(SymbolRepository& symbols) {
    const auto entries = symbols.get_symbol_catalog();
    return succeeded_or_traced("symbol catalog", entries) ? SymbolCatalog(*entries)
                                                          : SymbolCatalog();
}

QString SymbolCatalog::symbol_display_label(const QString& symbol) const {
    const QString name = trimmed_upper(symbol);
    const SymbolCatalogEntry entry = _entries.value(name);
    QStringList parts{text_or(trimmed_upper(entry.display_name), name), entry.broker_name,
                      entry.account_type};
    parts.removeAll(QString());
    return parts.join(" | ");
}

QString SymbolCatalog::symbol_tooltip_text(const QString& symbol) const {
    const QString name = trimmed_upper(symbol);
    const SymbolCatalogEntry entry = _entries.value(name);
    QStringList lines{name};
    const auto add = [&lines](const QString& label, const QString& value) {
        if (!value.isEmpty())
            lines.append(label + value);
    };
    add("Broker: ", entry.broker_name);
    add("Server: ", entry.broker_server_name);
    add("Account: ", entry.account_type);
    if (entry.provider_symbol != name)
        add("Provider Symbol: ", entry.provider_symbol);
    if (entry.canonical_symbol != name)
        add("Canonical: ", entry.canonical_symbol);
    add("Provider Code: ", entry.provider_code);
    return lines.join('\n');
}

} // namespace morvane
