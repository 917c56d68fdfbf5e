// What the demo engine reads of the store's symbol and candle tables. It never writes them, and a
// table that cannot be read counts as empty.
#pragma once

#include "base/core/result.h"
#include "trading/demo/records.h"
#include "trading/demo/symbol_spec.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace morvane {
class Database;
}

namespace morvane::demo {

inline const QString DEMO_CATALOG_SYNC_ERROR =
    "Symbol catalog is not synced. Please connect to a data server and refresh symbols first.";

// Symbols may be given with or without an exchange.
QStringList catalog_symbols(Database& db);
Result<> check_tradable(Database& db, const QString& symbol);
std::optional<DemoSymbolSpec> spec_for_symbol(Database& db, const QString& symbol);

// The best stored price, for a symbol that no chart has pushed.
std::optional<Tick> stored_price(Database& db, const QString& symbol);

// The bars that end after a time, but for the current one, oldest first, at the shortest stored
// timeframe.
std::vector<Tick> stored_bars_after(Database& db, const QString& symbol, EpochMillis time);

} // namespace morvane::demo
