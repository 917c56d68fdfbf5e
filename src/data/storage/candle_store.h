// The program's store: one connection to the database, and the repositories that work on it. A
// class takes the repository that it needs. Every call is safe from any thread. The state, the
// symbols, their mappings, the cached accounts and the plans are read apart from the writes
// (`Database::read_apart`), so that the window's reads of them never wait for another thread's
// write.
#pragma once

#include "data/storage/alert_repository.h"
#include "data/storage/candle_repository.h"
#include "data/storage/database.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/drawing_repository.h"
#include "data/storage/linked_account_repository.h"
#include "data/storage/plan_repository.h"
#include "data/storage/state_repository.h"
#include "data/storage/symbol_mapping_repository.h"
#include "data/storage/symbol_repository.h"

#include <memory>

namespace morvane {

class CandleStore {
public:
    // Shared, so that a worker which may outlive shutdown can hold on to it. The clock and the
    // protector must live until `close`.
    static Result<std::shared_ptr<CandleStore>> open(const QString& db_path, const Clock& clock,
                                                     const SecretProtector& secrets,
                                                     DatabaseOptions options = {});
    CandleStore(std::unique_ptr<Database> database, const Clock& clock,
                const SecretProtector& secrets);

    // Writes what is queued, and then later calls on any repository fail with DATABASE_CLOSED.
    void close() {
        _state.wait_for_queued();
        _plans.wait_for_queued();
        _drawings.wait_for_queued();
        _linked_accounts.wait_for_queued();
        _database->close();
    }
    const QString& db_path() const { return _database->path(); }

    StateRepository& state() { return _state; }
    CandleRepository& candles() { return _candles; }
    SymbolRepository& symbols() { return _symbols; }
    PlanRepository& plans() { return _plans; }
    DrawingRepository& drawings() { return _drawings; }
    AlertRepository& alerts() { return _alerts; }
    DemoAccountRepository& demo_accounts() { return _demo_accounts; }
    LinkedAccountRepository& linked_accounts() { return _linked_accounts; }
    SymbolMappingRepository& symbol_mappings() { return _symbol_mappings; }

    // Repository calls made inside its `write` form one transaction.
    Database& database() { return *_database; }

private:
    std::unique_ptr<Database> _database;
    StateRepository _state;
    CandleRepository _candles;
    SymbolRepository _symbols;
    PlanRepository _plans;
    DrawingRepository _drawings;
    AlertRepository _alerts;
    DemoAccountRepository _demo_accounts;
    LinkedAccountRepository _linked_accounts;
    SymbolMappingRepository _symbol_mappings;
};

} // namespace morvane
