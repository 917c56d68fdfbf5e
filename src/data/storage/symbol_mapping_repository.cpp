#include "data/storage/symbol_mapping_repository.h"

#include "data/market/symbol.h"
#include "data/storage/database.h"

namespace morvane {
namespace {

constexpr const char* REMOTE_TABLE = "remote_account_symbol_mappings";
constexpr const char* BROKER_TABLE = "broker_account_symbol_mappings";

} // namespace

Result<SymbolMappings>
SymbolMappingRepository::list_remote_account_symbol_mappings(std::int64_t account_id) {
    return _list(REMOTE_TABLE, account_id);
}

Result<QString> SymbolMappingRepository::set_remote_account_symbol_mapping(
    std::int64_t account_id, const QString& system_symbol, const QString& broker_symbol) {
    return _set(REMOTE_TABLE, account_id, system_symbol, broker_symbol);
}

Result<SymbolMappings>
SymbolMappingRepository::list_broker_account_symbol_mappings(std::int64_t account_id) {
    return _list(BROKER_TABLE, account_id);
}

Result<QString> SymbolMappingRepository::set_broker_account_symbol_mapping(
    std::int64_t account_id, const QString& system_symbol, const QString& broker_symbol) {
    return _set(BROKER_TABLE, account_id, system_symbol, broker_symbol);
}

Result<SymbolMappings> SymbolMappingRepository::_list(const std::string& table,
                                                      std::int64_t account_id) {
    const std::string query =
        "SELECT system_symbol, broker_symbol FROM " + table + " WHERE account_id = ?";
    return _database.read_apart([&](Sql& sql) {
        SqlStatement row = sql.prepare(query.c_str());
        row.bind(account_id);
        SymbolMappings mappings;
        while (row.next())
            mappings.insert(row.text(0), row.text(1));
        return mappings;
    });
}

Result<QString> SymbolMappingRepository::_set(const std::string& table, std::int64_t account_id,
                                              const QString& system_symbol,
                                              const QString& broker_symbol) {
    const QString ours = normalized_symbol(system_symbol);
    const QString theirs = normalized_symbol(broker_symbol);
    if (account_id <= 0 || ours.isEmpty())
        return QString();

    return _database.write([&](Sql& sql) {
        if (theirs.isEmpty() || theirs == ours) {
            const std::string remove =
                "DELETE FROM " + table + " WHERE account_id = ? AND system_symbol = ?";
            sql.execute(remove.c_str(), account_id, ours);
            return QString();
        }
        const std::string upsert =
            "INSERT INTO " + table +
            " (account_id, system_symbol, broker_symbol, created_at, updated_at)"
            " VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT (account_id, system_symbol)"
            " DO UPDATE SET broker_symbol = ?3, updated_at = ?4";
        sql.execute(upsert.c_str(), account_id, ours, theirs, _clock.now());
        return theirs;
    });
}

} // namespace morvane
