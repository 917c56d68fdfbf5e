// The stored drawings and the charts that own them. A deleted drawing is only marked, so that it
// can be restored, until it is purged. Symbols are trimmed and upper-cased.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace morvane {

class Database;
class JobThreadOnDemand;

struct DrawingRow {
    QString drawing_id;
    QString symbol;
    QString type;
    int owner_chart_id = 0;
    QString points_json;
    QString props_json;
    std::optional<EpochSeconds> deleted_at; // ignored when writing

    friend bool operator==(const DrawingRow&, const DrawingRow&) = default;
};

class DrawingRepository {
public:
    // Also stands in for a count of 0 or less.
    static constexpr int DEFAULT_TRASH_LIMIT = 100;

    DrawingRepository(Database& database, const Clock& clock);
    DrawingRepository(const DrawingRepository&) = delete;
    DrawingRepository& operator=(const DrawingRepository&) = delete;
    // Writes what is still queued.
    ~DrawingRepository();

    // A chart id below 1 becomes 1. Does nothing for a blank symbol.
    Result<> upsert_chart(int chart_id, const QString& symbol, const QString& timeframe,
                          bool sync_tools_enabled = true);
    // The same, written soon on a thread of the repository's own, in the order queued, so that the
    // window never waits for another writer of the store. Nothing reads a chart's row back, but a
    // drawing's row needs its owner's: a writer of drawings waits for what was queued first (not
    // inside a transaction, which the queued write would wait for in turn). A failure is traced.
    void queue_chart(int chart_id, const QString& symbol, const QString& timeframe,
                     bool sync_tools_enabled);
    // Returns once all that was queued has been written, or its write has failed.
    void wait_for_queued();

    // All or nothing; every owner must be a stored chart. A drawing that exists becomes active
    // again and keeps its owner.
    Result<> upsert_drawings_batch(const std::vector<DrawingRow>& rows);

    // Least recently updated first.
    Result<QStringList> get_active_drawing_ids(const QString& symbol, int owner_chart_id);
    Result<std::vector<DrawingRow>> get_active_drawings(const QString& symbol, int owner_chart_id);
    Result<std::vector<DrawingRow>> get_active_drawings_for_symbol(const QString& symbol);
    Result<bool> has_any_active_drawings(const QString& symbol);

    // Deleted or not.
    Result<std::optional<DrawingRow>> get_drawing_row(const QString& drawing_id);

    Result<> soft_delete_drawing_ids(const QStringList& ids);
    Result<> soft_delete_drawings(const QString& symbol, int owner_chart_id,
                                  const QStringList& ids);
    Result<> restore_drawing_ids(const QStringList& ids);

    // Most recently deleted first.
    Result<QStringList> get_recent_deleted_drawing_ids(const QString& symbol,
                                                       int limit = DEFAULT_TRASH_LIMIT);
    Result<> purge_deleted_drawings(const QString& symbol, int keep_last = DEFAULT_TRASH_LIMIT);

private:
    Result<> _write_chart(int chart_id, const QString& symbol, const QString& timeframe,
                          bool sync_tools_enabled, EpochSeconds at);

    Database& _database;
    const Clock& _clock;
    std::unique_ptr<JobThreadOnDemand> _writer; // last, so that it ends before the rest
};

} // namespace morvane
