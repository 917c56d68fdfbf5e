#include "data/storage/symbol_repository.h"

#include "data/market/symbol.h"
#include "data/storage/database.h"

namespace morvane {
namespace {

SymbolCatalogEntry catalog_entry_from(const SqlRow& row) {
    return {.name = row.text(0),
            .display_name = row.text(1),
            .canonical_symbol = row.text(2),
            .provider_symbol = row.text(3),
            .provider_code = row.text(4),
            .broker_name = row.text(5),
            .broker_server_name = row.text(6),
            .account_type = row.text(7),
            .priority = row.integer(8)};
}

ChartSymbolMetadata metadata_from(const SqlRow& row) {
    return {.symbol = row.text(0),
            .digits = row.integer(1),
            .point = row.real(2),
            .point_value_usd = row.real(3)};
}

} // namespace

Result<> SymbolRepository::seed_default_symbols() {
    return _database.write([](Sql& sql) {
        if (sql.scalar("SELECT 1 FROM symbols LIMIT 1"))
            return;
        int priority = 0;
        for (const QString& name : DEFAULT_SYMBOLS)
            sql.execute("INSERT INTO symbols (name, priority) VALUES (?, ?)", name, ++priority);
    });
}

Result<QStringList> SymbolRepository::get_symbols() {
    return _database.read_apart([](Sql& sql) {
        const auto names =
            sql.rows("SELECT name FROM symbols ORDER BY priority, name", text_column);
        return QStringList(names.begin(), names.end());
    });
}

Result<std::vector<SymbolCatalogEntry>> SymbolRepository::get_symbol_catalog() {
    return _database.read_apart([](Sql& sql) {
        return sql.rows("SELECT name, display_name, canonical_symbol, provider_symbol,"
                        " provider_code, broker_name, broker_server_name, account_type, priority"
                        " FROM symbols ORDER BY priority, name",
                        catalog_entry_from);
    });
}

Result<std::optional<ChartSymbolMetadata>>
SymbolRepository::get_chart_symbol_metadata(const QString& symbol) {
    return _database.read_apart([&](Sql& sql) {
        return sql.row("SELECT symbol, digits, point, point_value_usd FROM chart_symbol_metadata"
                       " WHERE symbol = ?",
                       metadata_from, normalized_symbol(symbol));
    });
}

Result<std::vector<ChartSymbolMetadata>> SymbolRepository::list_chart_symbol_metadata() {
    return _database.read_apart([](Sql& sql) {
        return sql.rows("SELECT symbol, digits, point, point_value_usd FROM chart_symbol_metadata"
                        " ORDER BY symbol",
                        metadata_from);
    });
}

Result<int>
SymbolRepository::replace_symbol_catalog(const std::vector<SymbolCatalogEntry>& entries) {
    return _database.write([&](Sql& sql) {
        SqlStatement insert = sql.prepare(
            "INSERT OR IGNORE INTO symbols (name, display_name, canonical_symbol, provider_symbol,"
            " provider_code, broker_name, broker_server_name, account_type, priority)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int stored = 0;
        for (const SymbolCatalogEntry& entry : entries) {
            const QString name = normalized_symbol(entry.name);
            if (name.isEmpty())
                continue;
            if (stored == 0)
                sql.execute("DELETE FROM symbols");
            insert.bind(name, normalized_symbol(entry.display_name),
                        normalized_symbol(entry.canonical_symbol),
                        normalized_symbol(entry.provider_symbol), entry.provider_code,
                        entry.broker_name, entry.broker_server_name, entry.account_type,
                        entry.priority);
            stored += insert.run();
        }
        return stored;
    });
}

Result<int>
SymbolRepository::replace_chart_symbol_metadata(const std::vector<ChartSymbolMetadata>& entries) {
    return _database.write([&](Sql& sql) {
        SqlStatement insert =
            sql.prepare("INSERT INTO chart_symbol_metadata (symbol, digits, point, point_value_usd)"
                        " VALUES (?, ?, ?, ?) ON CONFLICT (symbol) DO NOTHING");
        int stored = 0;
        for (const ChartSymbolMetadata& entry : entries) {
            const QString symbol = display_symbol_from_full(entry.symbol);
            if (symbol.isEmpty())
                continue;
            if (stored == 0)
                sql.execute("DELETE FROM chart_symbol_metadata");
            stored += insert.bind(symbol, entry.digits, entry.point, entry.point_value_usd).run();
        }
        return stored;
    });
}

} // namespace morvane
