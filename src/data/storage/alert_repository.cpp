/*
 * Turns calls on alerts and their events into SQL on two tables, `price_alerts` and
 * `price_alert_events`. Symbols pass through `normalized_symbol` on the way in and in every
 * filter, so that spelling does not split one symbol's rows. Arguments that must be refused are
 * checked before the database is asked, and the statements of one call share a single read or
 * write. Times that the caller leaves out come from `_clock`.
 */
#include "data/storage/alert_repository.h"

#include "data/market/price.h"
#include "data/market/symbol.h"
#include "data/storage/database.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvane {
namespace {

constexpr int MAX_LISTED_EVENTS = 2000;
constexpr const char* NOT_AN_ALERT_ID = "An alert id must be positive.";

// `alert_from` reads these columns by position, so a column added or moved here must be added or
// moved there too. The trailing space lets a WHERE clause be appended.
constexpr const char* SELECT_ALERTS =
    "SELECT id, symbol, price, condition, is_active, is_one_shot, note, owner_chart_id,"
    " sync_all_charts, triggered_at, created_at, updated_at FROM price_alerts ";

PriceAlertRecord alert_from(const SqlRow& row) {
    return {.id = row.int64(0),
            .symbol = row.text(1),
            .price = row.real(2),
            .condition = alert_condition_from_name(row.text(3)),
            .is_active = row.flag(4),
            .is_one_shot = row.flag(5),
            .note = row.text(6),
            .owner_chart_id = row.integer(7),
            .sync_all_charts = row.flag(8),
            .triggered_at = row.optional_int64(9),
            .created_at = row.int64(10),
            .updated_at = row.int64(11)};
}

// The positions follow the column list in `list_price_alert_events`.
PriceAlertEventRecord event_from(const SqlRow& row) {
    return {.id = row.int64(0),
            .symbol = row.text(1),
            .alert_id = row.optional_int64(2),
            .condition = alert_condition_from_name(row.text(3)),
            .threshold = row.real(4),
            .hit_price = row.real(5),
            .note = row.text(6),
            .triggered_at = row.int64(7),
            .created_at = row.int64(8)};
}

} // namespace

Result<std::vector<PriceAlertRecord>>
AlertRepository::list_price_alerts(const std::optional<QString>& symbol, bool include_inactive) {
    const auto wanted = symbol ? std::optional(normalized_symbol(*symbol)) : std::nullopt;
    return _database.read([&](Sql& sql) {
        // `?1` is used twice but bound once. When it is null, every symbol passes; when `?2` is
        // true, inactive alerts pass as well. A blank symbol is not null: it is compared as it
        // stands, and `create_price_alert` stores no alert without a symbol.
        const std::string query = std::string(SELECT_ALERTS) +
                                  "WHERE (?1 IS NULL OR symbol = ?1) AND (?2 OR is_active)"
                                  " ORDER BY symbol, is_active DESC, price, id";
        return sql.rows(query.c_str(), alert_from, wanted, include_inactive);
    });
}

Result<std::optional<PriceAlertRecord>> AlertRepository::get_price_alert(std::int64_t id) {
    return _database.read([&](Sql& sql) {
        return sql.row((std::string(SELECT_ALERTS) + "WHERE id = ?").c_str(), alert_from, id);
    });
}

Result<std::int64_t> AlertRepository::create_price_alert(const PriceAlertRecord& alert) {
    const QString symbol = normalized_symbol(alert.symbol);
    if (symbol.isEmpty() || !is_price(alert.price))
        return fail("An alert needs a symbol and a positive price.");
    return _database.write([&](Sql& sql) {
        // `?9` fills both times, so a new alert has `created_at` equal to `updated_at`. An owner
        // chart of 0 or less is stored as 1.
        sql.execute("INSERT INTO price_alerts (symbol, price, condition, is_active, is_one_shot,"
                    " note, owner_chart_id, sync_all_charts, created_at, updated_at)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
                    symbol, alert.price, alert_condition_name(alert.condition), alert.is_active,
                    alert.is_one_shot, alert.note, std::max(1, alert.owner_chart_id),
                    alert.sync_all_charts, _clock.now());
        return sql.last_insert_id();
    });
}

Result<> AlertRepository::update_price_alert(std::int64_t id, PriceAlertChanges changes) {
    if (id <= 0)
        return fail(NOT_AN_ALERT_ID);
    // Dropped before the comparison below, so a change with nothing but a price of -1 fails, while
    // a price of -1 together with a new note stores the note and keeps the old price.
    if (changes.price && !is_price(*changes.price))
        changes.price.reset();
    if (changes == PriceAlertChanges{})
        return fail("There is nothing to change in the alert.");

    const auto condition =
        changes.condition ? std::optional(alert_condition_name(*changes.condition)) : std::nullopt;
    return _database.write([&](Sql& sql) {
        // A field that is not set is bound as null, and `coalesce` then keeps the column's value;
        // a column can therefore be replaced here but not set to null. The plain `?` marks are
        // filled in order, so the arguments must follow the order of the columns. `updated_at`
        // moves even when the new values equal the old ones.
        sql.execute("UPDATE price_alerts SET price = coalesce(?, price),"
                    " condition = coalesce(?, condition), is_active = coalesce(?, is_active),"
                    " is_one_shot = coalesce(?, is_one_shot), note = coalesce(?, note),"
                    " sync_all_charts = coalesce(?, sync_all_charts), updated_at = ? WHERE id = ?",
                    changes.price, condition, changes.is_active, changes.is_one_shot, changes.note,
                    changes.sync_all_charts, _clock.now(), id);
    });
}

Result<> AlertRepository::set_price_alert_active(std::int64_t id, bool active) {
    // With the other fields unset, the alert keeps its `triggered_at` when it is switched on
    // again.
    return update_price_alert(id, {.is_active = active});
}

Result<> AlertRepository::mark_price_alert_triggered(std::int64_t id,
                                                     std::optional<EpochSeconds> time) {
    if (id <= 0)
        return fail(NOT_AN_ALERT_ID);
    // `is_active` stays as it was, for a one-shot alert too; switching it off takes a call of
    // `set_price_alert_active`.
    return _database.write([&](Sql& sql) {
        const EpochSeconds now = _clock.now();
        sql.execute("UPDATE price_alerts SET triggered_at = ?, updated_at = ? WHERE id = ?",
                    time.value_or(now), now, id);
    });
}

Result<> AlertRepository::delete_price_alert(std::int64_t id) {
    if (id <= 0)
        return fail(NOT_AN_ALERT_ID);
    return _database.write(
        [&](Sql& sql) { sql.execute("DELETE FROM price_alerts WHERE id = ?", id); });
}

Result<> AlertRepository::log_price_alert_event(const PriceAlertEventRecord& event) {
    const QString symbol = normalized_symbol(event.symbol);
    // The prices need only be finite: unlike an alert's price, a threshold of 0 or below is
    // accepted.
    const bool has_prices = std::isfinite(event.threshold) && std::isfinite(event.hit_price);
    if (symbol.isEmpty() || !has_prices || (event.triggered_at && *event.triggered_at <= 0))
        return fail("An alert event needs a symbol, both prices and a positive time.");

    // An empty optional compares as less than any number, so a missing id, 0 and -1 are all stored
    // as null.
    const auto alert_id = event.alert_id > 0 ? event.alert_id : std::nullopt;
    return _database.write([&](Sql& sql) {
        const EpochSeconds now = _clock.now();
        sql.execute("INSERT INTO price_alert_events (symbol, alert_id, condition, threshold,"
                    " hit_price, note, triggered_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                    symbol, alert_id, alert_condition_name(event.condition), event.threshold,
                    event.hit_price, event.note, event.triggered_at.value_or(now), now);
        // Skips the newest 500 events of the symbol and deletes the rest: with 501 rows, one goes.
        // SQLite takes OFFSET only after a LIMIT, and -1 means no limit. Age is judged by
        // `triggered_at`, not by when the event was logged, so an event with a very old time can
        // be deleted by the same call that adds it to a full log.
        sql.execute("DELETE FROM price_alert_events WHERE id IN (SELECT id FROM price_alert_events"
                    " WHERE symbol = ? ORDER BY triggered_at DESC, id DESC LIMIT -1 OFFSET ?)",
                    symbol, EVENTS_KEPT_PER_SYMBOL);
    });
}

Result<std::vector<PriceAlertEventRecord>>
AlertRepository::list_price_alert_events(const QString& symbol, int limit) {
    return _database.read([&](Sql& sql) {
        // A limit of 0 or less becomes 1, since SQLite would read a negative one as no limit; 5000
        // becomes 2000.
        return sql.rows("SELECT id, symbol, alert_id, condition, threshold, hit_price, note,"
                        " triggered_at, created_at FROM price_alert_events WHERE symbol = ?"
                        " ORDER BY triggered_at DESC, id DESC LIMIT ?",
                        event_from, normalized_symbol(symbol),
                        std::clamp(limit, 1, MAX_LISTED_EVENTS));
    });
}

Result<> AlertRepository::clear_price_alert_events(const QString& symbol) {
    if (normalized_symbol(symbol).isEmpty())
        return fail("Alert events are cleared for one symbol.");
    return _database.write([&](Sql& sql) {
        sql.execute("DELETE FROM price_alert_events WHERE symbol = ?", normalized_symbol(symbol));
    });
}

} // namespace morvane
