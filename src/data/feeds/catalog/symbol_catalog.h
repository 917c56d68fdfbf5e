// The stored symbol catalog as lists show it: its symbols, and the label and tooltip of each.
#pragma once

#include "data/market/symbol_records.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace morvane {

class SymbolRepository;

// A snapshot; load it again after a sync.
class SymbolCatalog {
public:
    explicit SymbolCatalog(const std::vector<SymbolCatalogEntry>& entries = {});
    // Empty when the store cannot be read.
    static SymbolCatalog load(SymbolRepository& symbols);

    // In catalog order, upper case, each once.
    const QStringList& morvane_catalog_symbols() const { return _symbols; }

    // "EURUSD | broker | account type". Both are plain text, and empty for an empty symbol.
    QString symbol_display_label(const QString& symbol) const;
    QString symbol_tooltip_text(const QString& symbol) const;

private:
    QStringList _symbols;
    QHash<QString, SymbolCatalogEntry> _entries;
};

} // namespace morvane
