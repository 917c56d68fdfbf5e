// The symbol catalog and the price metadata of its symbols. Symbols are bare here ("EURUSD").
#pragma once

#include "base/core/result.h"
#include "data/market/symbol_records.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace morvane {

class Database;

class SymbolRepository {
public:
    explicit SymbolRepository(Database& database) : _database(database) {}

    // Fills an empty catalog with DEFAULT_SYMBOLS and leaves any other alone.
    Result<> seed_default_symbols();

    // Both are ordered by priority, then name.
    Result<QStringList> get_symbols();
    Result<std::vector<SymbolCatalogEntry>> get_symbol_catalog();

    Result<std::optional<ChartSymbolMetadata>> get_chart_symbol_metadata(const QString& symbol);
    Result<std::vector<ChartSymbolMetadata>> list_chart_symbol_metadata();

    // Both replace every row and answer how many they stored. Entries without a symbol are left
    // out, and the first of a symbol wins. When none is left the stored rows are kept.
    Result<int> replace_symbol_catalog(const std::vector<SymbolCatalogEntry>& entries);
    Result<int> replace_chart_symbol_metadata(const std::vector<ChartSymbolMetadata>& entries);

private:
    Database& _database;
};

} // namespace morvane
