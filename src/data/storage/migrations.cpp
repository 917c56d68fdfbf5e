/*
 * Brings a database up to the current schema by running SQL scripts in sequence. Each script is
 * one step, and SQLite's user_version counts the steps a file has had, so that count is also the
 * index of the next one. A new file starts at 0 and gets them all; a file at 1 gets the second and
 * the third. The caller supplies the transaction, which keeps tables and count in agreement when a
 * step fails.
 */
#include "data/storage/migrations.h"

#include "data/storage/sql.h"

#include <array>
#include <string>

namespace morvane {
namespace {

// Nothing here says IF NOT EXISTS, so repeating the step on a file that has had it fails instead
// of passing unnoticed. `candles` keeps a row for each `t`, while `bar_current` leaves `t` out of
// its key and so holds one row per symbol and `tf`. WITHOUT ROWID stores rows in key order, which
// keeps the candles of one symbol and `tf` together. A NULL `value` in the first two tables reads
// as a missing key.
constexpr const char* SETTINGS_AND_MARKET_DATA = R"sql(
CREATE TABLE app_state (
    key TEXT PRIMARY KEY,
    value TEXT
);
CREATE TABLE kv_store (
    key TEXT PRIMARY KEY,
    value TEXT,
    updated_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE symbols (
    name TEXT PRIMARY KEY,
    priority INTEGER NOT NULL DEFAULT 0,
    display_name TEXT NOT NULL DEFAULT '',
    canonical_symbol TEXT NOT NULL DEFAULT '',
    provider_symbol TEXT NOT NULL DEFAULT '',
    provider_code TEXT NOT NULL DEFAULT '',
    broker_name TEXT NOT NULL DEFAULT '',
    broker_server_name TEXT NOT NULL DEFAULT '',
    account_type TEXT NOT NULL DEFAULT ''
);
CREATE TABLE chart_symbol_metadata (
    symbol TEXT PRIMARY KEY,
    digits INTEGER NOT NULL DEFAULT 0,
    point REAL NOT NULL DEFAULT 0.0,
    point_value_usd REAL NOT NULL DEFAULT 0.0
);
CREATE TABLE candles (
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    t INTEGER NOT NULL,
    broker_open_ts INTEGER NOT NULL DEFAULT 0,
    o REAL NOT NULL,
    h REAL NOT NULL,
    l REAL NOT NULL,
    c REAL NOT NULL,
    v REAL NOT NULL DEFAULT 0.0,
    confirmed INTEGER NOT NULL DEFAULT 1,
    source TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (symbol, tf, t)
) WITHOUT ROWID;
CREATE TABLE bar_current (
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    t INTEGER NOT NULL,
    broker_open_ts INTEGER NOT NULL DEFAULT 0,
    o REAL NOT NULL,
    h REAL NOT NULL,
    l REAL NOT NULL,
    c REAL NOT NULL,
    v REAL NOT NULL DEFAULT 0.0,
    source TEXT NOT NULL DEFAULT '',
    bid REAL NOT NULL DEFAULT 0.0,
    ask REAL NOT NULL DEFAULT 0.0,
    PRIMARY KEY (symbol, tf)
);
CREATE TABLE history_day_status (
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    day_start INTEGER NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    bar_count INTEGER NOT NULL DEFAULT 0,
    size_bytes INTEGER NOT NULL DEFAULT 0,
    sha256 TEXT NOT NULL DEFAULT '',
    rules_version INTEGER NOT NULL DEFAULT 0,
    source_server_time INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (symbol, tf, day_start)
) WITHOUT ROWID;
)sql";

// The cascades remove a plan's slots with the plan and a chart's drawings with the chart, on
// connections where SQLite's foreign_keys setting is on. Alerts name their chart, and alert events
// their alert, without such a reference, so these rows can outlive what they point to. The
// strftime defaults yield seconds since 1970 as text, which the INTEGER column turns into a
// number.
constexpr const char* PLANS_DRAWINGS_AND_ALERTS = R"sql(
CREATE TABLE plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    layout_code TEXT NOT NULL,
    priority INTEGER NOT NULL
);
CREATE TABLE plan_charts (
    plan_id INTEGER NOT NULL REFERENCES plans (id) ON DELETE CASCADE,
    slot INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    PRIMARY KEY (plan_id, slot)
);
CREATE TABLE charts (
    chart_id INTEGER PRIMARY KEY,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    sync_tools_enabled INTEGER NOT NULL DEFAULT 1,
    updated_at INTEGER NOT NULL
);
CREATE TABLE drawings (
    drawing_id TEXT PRIMARY KEY,
    symbol TEXT NOT NULL,
    type TEXT NOT NULL,
    owner_chart_id INTEGER NOT NULL REFERENCES charts (chart_id) ON DELETE CASCADE,
    points_json TEXT NOT NULL,
    props_json TEXT NOT NULL,
    deleted_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX idx_drawings_symbol ON drawings (symbol);
CREATE INDEX idx_drawings_owner ON drawings (owner_chart_id);
CREATE TABLE tool_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tool TEXT NOT NULL,
    mode TEXT NOT NULL,
    name TEXT NOT NULL,
    settings_json TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now'))
);
CREATE UNIQUE INDEX idx_tool_templates_unique ON tool_templates (tool, mode, name);
CREATE TABLE tool_last_settings (
    tool TEXT NOT NULL,
    mode TEXT NOT NULL,
    settings_json TEXT NOT NULL,
    updated_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')),
    PRIMARY KEY (tool, mode)
);
CREATE TABLE price_alerts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    symbol TEXT NOT NULL,
    price REAL NOT NULL,
    condition TEXT NOT NULL DEFAULT 'cross',
    is_active INTEGER NOT NULL DEFAULT 1,
    is_one_shot INTEGER NOT NULL DEFAULT 1,
    note TEXT NOT NULL DEFAULT '',
    triggered_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    owner_chart_id INTEGER NOT NULL DEFAULT 1,
    sync_all_charts INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_price_alerts_symbol ON price_alerts (symbol);
CREATE TABLE price_alert_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    symbol TEXT NOT NULL,
    alert_id INTEGER,
    condition TEXT NOT NULL,
    threshold REAL NOT NULL,
    hit_price REAL NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    triggered_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX idx_price_alert_events_symbol ON price_alert_events (symbol, triggered_at);
)sql";

// The two mapping tables allow one broker symbol per account and system symbol. Their indexes on
// the broker symbol are not unique, so two system symbols of an account may share one. In
// `linked_accounts_cache` an id counts only within its `family`, so the same number may occur once
// in each.
constexpr const char* TRADE_ACCOUNTS = R"sql(
CREATE TABLE demo_accounts_cache (
    account_no TEXT PRIMARY KEY,
    display_name TEXT NOT NULL DEFAULT '',
    initial_margin REAL NOT NULL DEFAULT 0.0,
    leverage INTEGER NOT NULL DEFAULT 0,
    fetched_at INTEGER NOT NULL DEFAULT 0,
    raw_json TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE linked_accounts_cache (
    family TEXT NOT NULL,
    id INTEGER NOT NULL,
    record_json TEXT NOT NULL,
    secret TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (family, id)
);
CREATE TABLE remote_account_symbol_mappings (
    account_id INTEGER NOT NULL,
    system_symbol TEXT NOT NULL,
    broker_symbol TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, system_symbol)
);
CREATE INDEX idx_remote_account_symbol_mappings_broker
    ON remote_account_symbol_mappings (account_id, broker_symbol);
CREATE TABLE broker_account_symbol_mappings (
    account_id INTEGER NOT NULL,
    system_symbol TEXT NOT NULL,
    broker_symbol TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, system_symbol)
);
CREATE INDEX idx_broker_account_symbol_mappings_broker
    ON broker_account_symbol_mappings (account_id, broker_symbol);
)sql";

// Append only: users' files have already had the steps that were released.
constexpr std::array MIGRATIONS{
    SETTINGS_AND_MARKET_DATA,
    PLANS_DRAWINGS_AND_ALERTS,
    TRADE_ACCOUNTS,
};

} // namespace

// Follows from the length of the list, so appending a step raises it without another edit: three
// steps make version 3.
int latest_schema_version() {
    return static_cast<int>(MIGRATIONS.size());
}

// SQLite reports 0 for a file whose user_version was never set, which makes a new database start
// with the first step.
int stored_schema_version(Sql& sql) {
    return static_cast<int>(sql.scalar("PRAGMA user_version").value_or(0));
}

// A file whose count equals or exceeds the latest passes through untouched, as the loop never
// starts.
void migrate(Sql& sql) {
    // Read again under the write lock: another connection may have got there first.
    for (int version = stored_schema_version(sql); version < latest_schema_version(); ++version) {
        sql.run_script(MIGRATIONS[static_cast<std::size_t>(version)]);
        sql.run_script(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
    }
}

} // namespace morvane
