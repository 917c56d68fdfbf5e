/*
 * Stores charts and the drawings that belong to them, with deletion in two stages: a drawing is
 * first marked with deleted_at, can then be restored, and is removed for good only by a purge.
 * Chart rows can be written at once or queued on a background thread, and both ways end in
 * _write_chart. Drawing calls run on the calling thread. Symbols are normalized before they are
 * stored or compared, so callers may pass them in any form that normalizes to the same text.
 */
#include "data/storage/drawing_repository.h"

#include "base/core/job_thread.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/market/symbol.h"
#include "data/market/timeframe.h"
#include "data/storage/database.h"

#include <algorithm>
#include <string>

namespace morvane {
namespace {

// drawing_from reads these columns by index, so their order must match it.
constexpr const char* SELECT_DRAWINGS =
    "SELECT drawing_id, symbol, type, owner_chart_id, points_json, props_json, deleted_at"
    " FROM drawings ";

// Times are whole seconds, so a batch shares one; the rowid keeps it in the order it was written.
constexpr const char* RECENTLY_DELETED =
    "SELECT drawing_id FROM drawings WHERE symbol = ?1 AND deleted_at IS NOT NULL"
    " ORDER BY deleted_at DESC, rowid DESC LIMIT ?2";

DrawingRow drawing_from(const SqlRow& row) {
    return {.drawing_id = row.text(0),
            .symbol = row.text(1),
            .type = text_or(row.text(2), "shape"),
            .owner_chart_id = row.integer(3),
            .points_json = text_or(row.text(4), "{}"),
            .props_json = text_or(row.text(5), "{}"),
            .deleted_at = row.optional_int64(6)};
}

// Of one owner, or of all.
std::vector<DrawingRow> active_drawings(Sql& sql, const QString& symbol, std::optional<int> owner) {
    // With no owner, ?2 is NULL and the first half of the condition lets every chart's drawings
    // through. Drawings changed within the same second share updated_at and are then ordered by
    // rowid.
    const std::string query = std::string(SELECT_DRAWINGS) +
                              "WHERE symbol = ?1 AND (?2 IS NULL OR owner_chart_id = ?2)"
                              " AND deleted_at IS NULL ORDER BY updated_at, rowid";
    return sql.rows(query.c_str(), drawing_from, normalized_symbol(symbol), owner);
}

// The statement takes the id first, then `values`.
template <class... Values>
void run_for_each_id(Sql& sql, const char* statement_text, const QStringList& ids,
                     const Values&... values) {
    // Prepared once and bound anew for each id. The id is ?1, so the first of `values` is ?2. An
    // id that matches no row changes nothing.
    SqlStatement statement = sql.prepare(statement_text);
    for (const QString& id : ids)
        statement.bind(id.trimmed(), values...).run();
}

// Zero and negative requests mean the default, so no caller can ask for an empty trash this way.
int trash_limit(int requested) {
    return requested > 0 ? requested : DrawingRepository::DEFAULT_TRASH_LIMIT;
}

} // namespace

DrawingRepository::DrawingRepository(Database& database, const Clock& clock)
    : _database(database),
      _clock(clock),
      _writer(std::make_unique<JobThreadOnDemand>("chart rows")) {}

// The queued jobs hold `this`, so the destructor must not go on until they are done.
DrawingRepository::~DrawingRepository() {
    // While all that the jobs touch is still there.
    _writer->wait();
}

Result<> DrawingRepository::upsert_chart(int chart_id, const QString& symbol,
                                         const QString& timeframe, bool sync_tools_enabled) {
    return _write_chart(chart_id, symbol, timeframe, sync_tools_enabled, _clock.now());
}

// Returns no result: a failed write is only traced. Use upsert_chart where the caller must know
// the outcome.
void DrawingRepository::queue_chart(int chart_id, const QString& symbol, const QString& timeframe,
                                    bool sync_tools_enabled) {
    // _write_chart would ignore such a chart as well; checking here avoids starting a job for
    // nothing.
    if (normalized_symbol(symbol).isEmpty())
        return;
    // The clock is read here, on the caller's thread.
    const EpochSeconds at = _clock.now();
    // The strings are captured by value because the job can run after the caller's own have gone.
    const auto write = [this, chart_id, symbol, timeframe, sync_tools_enabled, at] {
        succeeded_or_traced("save a chart",
                            _write_chart(chart_id, symbol, timeframe, sync_tools_enabled, at));
    };
    // Without a thread of its own each row is written by the caller.
    if (!_writer->start(write))
        write();
}

// Call it before relying on chart rows that were queued earlier.
void DrawingRepository::wait_for_queued() {
    _writer->wait();
}

Result<> DrawingRepository::_write_chart(int chart_id, const QString& symbol,
                                         const QString& timeframe, bool sync_tools_enabled,
                                         EpochSeconds at) {
    // A chart without a symbol is not stored, and this counts as success.
    if (normalized_symbol(symbol).isEmpty())
        return {};
    return _database.write([&](Sql& sql) {
        // Replacing the row instead would cascade and delete the chart's drawings.
        sql.execute("INSERT INTO charts (chart_id, symbol, tf, sync_tools_enabled, updated_at)"
                    " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (chart_id) DO UPDATE"
                    " SET symbol = ?2, tf = ?3, sync_tools_enabled = ?4, updated_at = ?5",
                    std::max(1, chart_id), normalized_symbol(symbol),
                    normalized_timeframe(timeframe), sync_tools_enabled, at);
    });
}

// Inserts new drawings and updates known ones in one transaction, so a failing row undoes the
// whole batch. Rows with an empty id or symbol are skipped without an error.
Result<> DrawingRepository::upsert_drawings_batch(const std::vector<DrawingRow>& rows) {
    if (rows.empty())
        return {};
    return _database.write([&](Sql& sql) {
        // An update leaves owner_chart_id and created_at as first stored: a drawing inserted for
        // chart 2 and sent again with owner 3 stays with chart 2. Clearing deleted_at means that
        // writing a deleted drawing again brings it back.
        SqlStatement upsert = sql.prepare(
            "INSERT INTO drawings (drawing_id, symbol, type, owner_chart_id, points_json,"
            " props_json, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)"
            " ON CONFLICT (drawing_id) DO UPDATE SET symbol = ?2, type = ?3, points_json = ?5,"
            " props_json = ?6, deleted_at = NULL, updated_at = ?7");
        // One time for the whole batch, so its drawings tie on updated_at and the rowid decides
        // their order.
        const EpochSeconds now = _clock.now();
        for (const DrawingRow& row : rows) {
            const QString id = row.drawing_id.trimmed();
            const QString symbol = normalized_symbol(row.symbol);
            if (id.isEmpty() || symbol.isEmpty())
                continue;
            upsert.bind(id, symbol, row.type, row.owner_chart_id, row.points_json, row.props_json,
                        now);
            upsert.run();
        }
    });
}

Result<QStringList> DrawingRepository::get_active_drawing_ids(const QString& symbol,
                                                              int owner_chart_id) {
    return _database.read([&](Sql& sql) {
        QStringList ids;
        // Goes through the same query as get_active_drawings, so the ids come in the same order as
        // its rows.
        for (const DrawingRow& row : active_drawings(sql, symbol, owner_chart_id))
            ids.append(row.drawing_id);
        return ids;
    });
}

Result<std::vector<DrawingRow>> DrawingRepository::get_active_drawings(const QString& symbol,
                                                                       int owner_chart_id) {
    return _database.read([&](Sql& sql) { return active_drawings(sql, symbol, owner_chart_id); });
}

Result<std::vector<DrawingRow>>
DrawingRepository::get_active_drawings_for_symbol(const QString& symbol) {
    return _database.read([&](Sql& sql) { return active_drawings(sql, symbol, std::nullopt); });
}

Result<bool> DrawingRepository::has_any_active_drawings(const QString& symbol) {
    return _database.read([&](Sql& sql) {
        // The value selected doesn't matter: a matching row gives one, and no row gives none.
        const auto found =
            sql.scalar("SELECT 1 FROM drawings WHERE symbol = ? AND deleted_at IS NULL",
                       normalized_symbol(symbol));
        return found.has_value();
    });
}

// Has no condition on deleted_at, so it finds deleted drawings too; the caller tells them apart by
// that field.
Result<std::optional<DrawingRow>> DrawingRepository::get_drawing_row(const QString& drawing_id) {
    return _database.read([&](Sql& sql) {
        const std::string query = std::string(SELECT_DRAWINGS) + "WHERE drawing_id = ?";
        return sql.row(query.c_str(), drawing_from, drawing_id.trimmed());
    });
}

// Drawings already deleted are passed over and keep their first deletion time. Otherwise deleting
// one again would move it to the front of the recently deleted. The clock is read once, so all the
// ids of a call share a time.
Result<> DrawingRepository::soft_delete_drawing_ids(const QStringList& ids) {
    return _database.write([&](Sql& sql) {
        run_for_each_id(sql,
                        "UPDATE drawings SET deleted_at = ?2, updated_at = ?2"
                        " WHERE drawing_id = ?1 AND deleted_at IS NULL",
                        ids, _clock.now());
    });
}

// Ids that belong to another symbol or another chart are left alone, unlike in
// soft_delete_drawing_ids, which goes by id only.
Result<> DrawingRepository::soft_delete_drawings(const QString& symbol, int owner_chart_id,
                                                 const QStringList& ids) {
    return _database.write([&](Sql& sql) {
        run_for_each_id(sql,
                        "UPDATE drawings SET deleted_at = ?2, updated_at = ?2 WHERE drawing_id = ?1"
                        " AND symbol = ?3 AND owner_chart_id = ?4 AND deleted_at IS NULL",
                        ids, _clock.now(), normalized_symbol(symbol), owner_chart_id);
    });
}

// The new updated_at puts a restored drawing at the end of the active ones. This holds for an id
// that was not deleted, too, since the statement doesn't check.
Result<> DrawingRepository::restore_drawing_ids(const QStringList& ids) {
    return _database.write([&](Sql& sql) {
        run_for_each_id(
            sql, "UPDATE drawings SET deleted_at = NULL, updated_at = ?2 WHERE drawing_id = ?1",
            ids, _clock.now());
    });
}

// Newest deletion first. Of drawings deleted in the same second, the one inserted last comes
// first.
Result<QStringList> DrawingRepository::get_recent_deleted_drawing_ids(const QString& symbol,
                                                                      int limit) {
    return _database.read([&](Sql& sql) {
        const auto ids =
            sql.rows(RECENTLY_DELETED, text_column, normalized_symbol(symbol), trash_limit(limit));
        return QStringList(ids.begin(), ids.end());
    });
}

// Removes the symbol's deleted drawings for good, except the latest `keep_last`: with five deleted
// and 2 to keep, the three oldest go. Active drawings are never touched. Passing 0 keeps the
// default number instead of removing all.
Result<> DrawingRepository::purge_deleted_drawings(const QString& symbol, int keep_last) {
    return _database.write([&](Sql& sql) {
        // The inner query is the one that lists the trash, so what is kept is exactly what
        // get_recent_deleted_drawing_ids would give for the same limit. Its numbered parameters
        // are shared with the outer statement, so ?1 is bound once for both.
        const std::string purge =
            std::string("DELETE FROM drawings WHERE symbol = ?1"
                        " AND deleted_at IS NOT NULL AND drawing_id NOT IN (") +
            RECENTLY_DELETED + ")";
        sql.execute(purge.c_str(), normalized_symbol(symbol), trash_limit(keep_last));
    });
}

} // namespace morvane
