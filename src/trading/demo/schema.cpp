/*
 * Brings the demo engine's tables to their present shape, whether the database is new or was
 * filled by earlier runs. The work goes in three steps whose order matters: create what is absent,
 * add the columns that an existing positions table lacks, then fill those columns from the current
 * values. Each step can be repeated without harm to rows that are already complete, so no version
 * number is kept.
 */
#include "trading/demo/schema.h"

#include "data/storage/sql.h"

#include <string>

namespace morvane::demo {
namespace {

// IF NOT EXISTS leaves an existing table exactly as it is, so a column written into this text
// would reach new databases only; a later column of demo_positions belongs in the list below.
// Positions, orders and deals each count their own tickets, so the same number can occur in all
// three, and a ticket means something only together with its table. AUTOINCREMENT keeps the number
// of a deleted row from being given out again. No foreign keys are declared: position_id and
// order_id are plain numbers, 0 when not given.
constexpr const char* TABLES = R"(
CREATE TABLE IF NOT EXISTS demo_account_state (
    account_no TEXT PRIMARY KEY,
    balance REAL NOT NULL DEFAULT 0.0,
    base_balance REAL NOT NULL DEFAULT 0.0,
    leverage INTEGER NOT NULL DEFAULT 100,
    currency TEXT NOT NULL DEFAULT 'USD',
    updated_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))
);
CREATE TABLE IF NOT EXISTS demo_positions (
    ticket INTEGER PRIMARY KEY AUTOINCREMENT,
    account_no TEXT NOT NULL,
    symbol TEXT NOT NULL,
    type INTEGER NOT NULL,
    volume REAL NOT NULL,
    price_open REAL NOT NULL,
    sl REAL NOT NULL DEFAULT 0.0,
    tp REAL NOT NULL DEFAULT 0.0,
    magic INTEGER NOT NULL DEFAULT 2026,
    comment TEXT NOT NULL DEFAULT '',
    time INTEGER NOT NULL,
    time_msc INTEGER NOT NULL,
    time_update INTEGER NOT NULL,
    time_update_msc INTEGER NOT NULL,
    swap REAL NOT NULL DEFAULT 0.0,
    commission REAL NOT NULL DEFAULT 0.0,
    closed INTEGER NOT NULL DEFAULT 0,
    close_time INTEGER NOT NULL DEFAULT 0,
    close_time_msc INTEGER NOT NULL DEFAULT 0,
    close_price REAL NOT NULL DEFAULT 0.0,
    close_reason INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_demo_positions_account_open
    ON demo_positions (account_no, closed, time_update DESC);
CREATE TABLE IF NOT EXISTS demo_pending_orders (
    ticket INTEGER PRIMARY KEY AUTOINCREMENT,
    account_no TEXT NOT NULL,
    symbol TEXT NOT NULL,
    type INTEGER NOT NULL,
    type_name TEXT NOT NULL,
    volume REAL NOT NULL,
    price REAL NOT NULL,
    sl REAL NOT NULL DEFAULT 0.0,
    tp REAL NOT NULL DEFAULT 0.0,
    magic INTEGER NOT NULL DEFAULT 2026,
    comment TEXT NOT NULL DEFAULT '',
    time_setup INTEGER NOT NULL,
    time_setup_msc INTEGER NOT NULL,
    state TEXT NOT NULL DEFAULT 'placed'
);
CREATE INDEX IF NOT EXISTS idx_demo_pending_orders_account
    ON demo_pending_orders (account_no, state, time_setup DESC);
CREATE TABLE IF NOT EXISTS demo_deals (
    ticket INTEGER PRIMARY KEY AUTOINCREMENT,
    account_no TEXT NOT NULL,
    position_id INTEGER NOT NULL DEFAULT 0,
    order_id INTEGER NOT NULL DEFAULT 0,
    symbol TEXT NOT NULL,
    type INTEGER NOT NULL,
    entry INTEGER NOT NULL,
    reason INTEGER NOT NULL DEFAULT 0,
    volume REAL NOT NULL,
    price REAL NOT NULL,
    profit REAL NOT NULL DEFAULT 0.0,
    swap REAL NOT NULL DEFAULT 0.0,
    commission REAL NOT NULL DEFAULT 0.0,
    magic INTEGER NOT NULL DEFAULT 2026,
    comment TEXT NOT NULL DEFAULT '',
    time INTEGER NOT NULL,
    time_msc INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_demo_deals_account_time
    ON demo_deals (account_no, time DESC, ticket DESC);
CREATE INDEX IF NOT EXISTS idx_demo_deals_position ON demo_deals (account_no, position_id);
CREATE TABLE IF NOT EXISTS demo_spread_overrides (
    account_no TEXT NOT NULL,
    symbol TEXT NOT NULL,
    spread_points REAL NOT NULL,
    PRIMARY KEY (account_no, symbol)
);
CREATE TABLE IF NOT EXISTS demo_position_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_no TEXT NOT NULL,
    position_id INTEGER NOT NULL,
    event_type TEXT NOT NULL,
    old_sl REAL NOT NULL DEFAULT 0.0,
    new_sl REAL NOT NULL DEFAULT 0.0,
    old_tp REAL NOT NULL DEFAULT 0.0,
    new_tp REAL NOT NULL DEFAULT 0.0,
    note TEXT NOT NULL DEFAULT '',
    time INTEGER NOT NULL,
    time_msc INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_demo_position_events_pos
    ON demo_position_events (account_no, position_id, time_msc ASC, id ASC);
)";

// Columns of demo_positions that the CREATE TABLE text does not have, so a new database gets them
// by the same path as an old one. SQLite adds a NOT NULL column to a table only with a default
// that is not null, hence the default in every entry.
constexpr struct {
    const char* name;
    const char* type;
} LATER_POSITION_COLUMNS[] = {
    {"initial_volume", "REAL NOT NULL DEFAULT 0.0"},
    {"initial_sl", "REAL NOT NULL DEFAULT 0.0"},
    {"initial_tp", "REAL NOT NULL DEFAULT 0.0"},
    {"source_order_id", "INTEGER NOT NULL DEFAULT 0"},
};

// Runs at every start, so a level that was first set after the opening becomes the initial one.
constexpr const char* BACK_FILL = R"(
UPDATE demo_positions SET initial_volume = volume WHERE initial_volume <= 0;
UPDATE demo_positions SET initial_sl = sl WHERE initial_sl <= 0 AND sl > 0;
UPDATE demo_positions SET initial_tp = tp WHERE initial_tp <= 0 AND tp > 0;
)";

} // namespace

void ensure_schema(Sql& sql) {
    sql.run_script(TABLES);
    for (const auto& [name, type] : LATER_POSITION_COLUMNS) {
        // SQLite has no IF NOT EXISTS for ADD COLUMN, and adding a column twice is an error, so
        // the table is asked first. From the second start on, all four are found and skipped.
        if (sql.scalar("SELECT 1 FROM pragma_table_info('demo_positions') WHERE name = ?",
                       QString(name)))
            continue;
        // Column names and types cannot be bound as parameters, so they are joined into the text.
        // They come from the constant list above and not from input.
        const auto statement =
            std::string("ALTER TABLE demo_positions ADD COLUMN ") + name + ' ' + type;
        sql.run_script(statement.c_str());
    }
    // Has to come last, since its statements name columns that the loop may only just have added.
    sql.run_script(BACK_FILL);
}

} // namespace morvane::demo
