/*
 * Opens the database and builds every repository on that one `Database`, handing a failure to open
 * back before any repository exists.
 */
#include "data/storage/candle_store.h"

namespace morvane {

Result<std::shared_ptr<CandleStore>> CandleStore::open(const QString& db_path, const Clock& clock,
                                                       const SecretProtector& secrets,
                                                       DatabaseOptions options) {
    auto database = Database::open(db_path, options);
    if (!database)
        return fail(database.error());
    return std::make_shared<CandleStore>(std::move(*database), clock, secrets);
}

// Each repository is handed `*_database`, so `_database` has to stay the first member of the
// class: members are built in the order of their declaration and destroyed in reverse.
CandleStore::CandleStore(std::unique_ptr<Database> database, const Clock& clock,
                         const SecretProtector& secrets)
    : _database(std::move(database)),
      _state(*_database, clock, secrets),
      _candles(*_database, clock),
      _symbols(*_database),
      _plans(*_database),
      _drawings(*_database, clock),
      _alerts(*_database, clock),
      _demo_accounts(*_database, clock),
      _linked_accounts(*_database, clock, secrets),
      _symbol_mappings(*_database, clock) {}

} // namespace morvane
