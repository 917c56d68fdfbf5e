// Per account, the broker's own name for each of our symbols that it calls differently.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"

#include <QMap>
#include <QString>

#include <string>

namespace morvane {

class Database;

// From system symbol to broker symbol, both upper case.
using SymbolMappings = QMap<QString, QString>;

// Setting a blank broker symbol, or the system symbol itself, removes the mapping. A setter
// answers the broker symbol that is now stored, empty when there is none.
class SymbolMappingRepository {
public:
    SymbolMappingRepository(Database& database, const Clock& clock)
        : _database(database), _clock(clock) {}

    Result<SymbolMappings> list_remote_account_symbol_mappings(std::int64_t account_id);
    Result<QString> set_remote_account_symbol_mapping(std::int64_t account_id,
                                                      const QString& system_symbol,
                                                      const QString& broker_symbol);

    Result<SymbolMappings> list_broker_account_symbol_mappings(std::int64_t account_id);
    Result<QString> set_broker_account_symbol_mapping(std::int64_t account_id,
                                                      const QString& system_symbol,
                                                      const QString& broker_symbol);

private:
    Result<SymbolMappings> _list(const std::string& table, std::int64_t account_id);
    Result<QString> _set(const std::string& table, std::int64_t account_id,
                         const QString& system_symbol, const QString& broker_symbol);

    Database& _database;
    const Clock& _clock;
};

} // namespace morvane
