/*
 * Moves one symbol's drawings between memory and the store. Reading takes the active rows, then
 * the adoption lists in the key/value table, and last the old single document, which counts only
 * while the symbol's migration marker is blank. Writing turns a snapshot into rows first and then,
 * in one database write, stores charts, drawings, deletions and migration marks, stopping at the
 * first failure. Both directions build their keys with the same helpers, so a changed key format
 * would leave stored values unread.
 */
#include "app/workspace/drawings/stored_drawings.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "chart/drawings/model/payload_json.h"
#include "chart/drawings/saving/deleted_drawings.h"
#include "chart/drawings/saving/drawing_rows.h"
#include "data/market/plan_layout.h"
#include "data/storage/candle_store.h"

#include <algorithm>

namespace morvane {
namespace {

using namespace drawings;

// Only an open panel adopts, and no workspace has more.
constexpr int ADOPTING_SLOTS = std::ranges::max(LAYOUTS, {}, [](const PlanLayout& layout) {
                                   return layout.grid.slot_count();
                               }).grid.slot_count();

QString adoption_key(int slot, const QString& symbol) {
    return format_text("drawings_adopted:{}:{}", slot, symbol);
}

QString legacy_key(const QString& symbol) {
    return "drawings:" + symbol;
}

QString migration_key(const QString& symbol) {
    return "drawings_migrated:" + symbol;
}

// Inverts the lists that `write_adoptions` stores per slot: ids a and b listed under slot 2 both
// map to 2. Slots are read in ascending order and a later insert replaces an earlier one, so an id
// listed under two slots ends with the higher.
Result<QHash<QString, int>> read_adopters(StateRepository& state, const QString& symbol) {
    QHash<QString, int> adopters;
    for (int slot = 0; slot < ADOPTING_SLOTS; ++slot) {
        const Result<QString> text = state.get_kv(adoption_key(slot, symbol));
        if (!text)
            return fail(text.error());
        // A text that does not parse becomes a null value, which iterates as empty: a bad list
        // costs its own adoptions, not the whole read.
        for (const Json& id : parse_json_text(*text).value_or(Json()))
            adopters.insert(as_text(id), slot);
    }
    return adopters;
}

Result<> read_legacy_drawings(StateRepository& state, const QString& symbol, int asking_slot,
                              StoredDrawings& stored) {
    const Result<QString> marker = state.get_kv(migration_key(symbol));
    if (!marker)
        return fail(marker.error());
    if (!marker->trimmed().isEmpty())
        return {};

    // Relies on the rows having been read into `stored.shapes` before. If they gave any shapes,
    // the old document is not fetched and its text counts as empty, which leads to `MarkUnneeded`
    // below.
    const Result<QString> text =
        stored.shapes.isEmpty() ? state.get_kv(legacy_key(symbol)) : QString();
    if (!text)
        return fail(text.error());
    const auto document = parse_drawings_payload(*text, {.panel_slot = asking_slot});
    // If the document cannot be parsed, `legacy` stays at `Leave`. `write_migration` then sets no
    // marker and does not empty the text, so a later read can try it again.
    if (succeeded_or_traced("migrate the drawings of " + symbol, document)) {
        stored.legacy_shapes = document->shapes;
        stored.legacy =
            text->isEmpty() ? LegacyDrawings::MarkUnneeded : LegacyDrawings::MarkMigrated;
    }
    return {};
}

// One shape that cannot be split fails the whole conversion, so a snapshot is not stored with a
// drawing silently left out.
Result<std::vector<DrawingRow>> rows_of(const DrawingsSnapshot& snapshot) {
    std::vector<DrawingRow> rows;
    for (const OwnedSnapshot& list : snapshot.lists) {
        for (const DrawingShape& shape : list.shapes) {
            Result<DrawingRow> row = split_shape_for_db(shape, snapshot.symbol);
            if (!row)
                return fail(row.error());
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}

// Lists only the shapes whose first owner is another slot: if slot 2 holds a (owner 2) and b
// (owner 0), b alone is written. A list without adopted shapes gives empty text, which clears
// adoptions stored earlier.
Result<> write_adoptions(StateRepository& state, const QString& symbol, const OwnedSnapshot& list) {
    Json ids = Json::array();
    for (const DrawingShape& shape : list.shapes) {
        if (shape.owner_slot != list.slot)
            ids.push_back(shape.id);
    }
    const QString key = adoption_key(list.slot, symbol);
    const QString text = ids.empty() ? QString() : json_text(ids);
    return state.get_kv(key) == text ? Result<>() : state.set_kv(key, text);
}

// A drawing's row refers to the row of its chart, so these come first.
Result<> write_owners(CandleStore& store, const DrawingsSnapshot& snapshot) {
    for (const OwnedSnapshot& list : snapshot.lists) {
        Result<> written =
            store.drawings().upsert_chart(chart_id_of_slot(list.slot), snapshot.symbol,
                                          list.panel.timeframe, list.panel.sync_tools_enabled);
        // The lists of an incomplete snapshot lack the adoptions that could not be read. Writing
        // them would replace the stored ids with too few.
        if (written && snapshot.is_complete)
            written = write_adoptions(store.state(), snapshot.symbol, list);
        if (!written)
            return written;
    }
    return {};
}

// The purge follows the marking, so it already sees the rows deleted here. Without new deletions
// it does not run at all.
Result<> write_deletions(DrawingRepository& rows, const DrawingsSnapshot& snapshot) {
    if (snapshot.deleted_ids.isEmpty())
        return {};
    if (const Result<> deleted = rows.soft_delete_drawing_ids(snapshot.deleted_ids.values());
        !deleted)
        return deleted;
    return rows.purge_deleted_drawings(snapshot.symbol, DRAWINGS_TRASH_LIMIT);
}

// Both values are set within the write that stores the drawings, so the old document is not
// emptied unless its drawings have reached the rows.
Result<> write_migration(StateRepository& state, const DrawingsSnapshot& snapshot) {
    if (snapshot.legacy == LegacyDrawings::Leave)
        return {};
    const Result<> marked = state.set_kv(migration_key(snapshot.symbol), "1");
    if (!marked || snapshot.legacy == LegacyDrawings::MarkUnneeded)
        return marked;
    return state.set_kv(legacy_key(snapshot.symbol), "");
}

} // namespace

Result<StoredDrawings> read_stored_drawings(CandleStore& store, const QString& symbol,
                                            const SymbolDrawings& known, int asking_slot) {
    const auto rows = store.drawings().get_active_drawings_for_symbol(symbol);
    if (!rows)
        return fail(rows.error());
    const auto adopters = read_adopters(store.state(), symbol);
    if (!adopters)
        return fail(adopters.error());

    StoredDrawings stored{.adopters = *adopters};
    for (const DrawingRow& row : *rows) {
        // The caller's state is ahead of the store, so a row it already knows must not come back
        // beside it.
        if (known.knows(row.drawing_id))
            continue;
        if (auto shape = shape_from_db_parts(row); succeeded_or_traced("load a drawing", shape))
            stored.shapes.append(std::move(*shape));
    }
    if (const auto read = read_legacy_drawings(store.state(), symbol, asking_slot, stored); !read)
        return fail(read.error());
    return stored;
}

Result<> apply_snapshot_to_db(CandleStore& store, const DrawingsSnapshot& snapshot) {
    // Made before the store is locked, since the GUI thread may want to read.
    const Result<std::vector<DrawingRow>> rows = rows_of(snapshot);
    // Nothing has been written up to here, so a failed conversion leaves the store as it was.
    if (!rows)
        return fail(rows.error());
    // A drawing may name an owner whose chart row the window has only queued, such as a chart it
    // was adopted from: that row goes first.
    store.drawings().wait_for_queued();
    return store.database().write([&](Sql&) {
        Result<> written = write_owners(store, snapshot);
        if (written)
            written = store.drawings().upsert_drawings_batch(*rows);
        if (written)
            written = write_deletions(store.drawings(), snapshot);
        if (written)
            written = write_migration(store.state(), snapshot);
        return written;
    });
}

Result<std::optional<DrawingShape>> read_last_deleted_drawing(CandleStore& store,
                                                              const QString& symbol) {
    const auto ids = store.drawings().get_recent_deleted_drawing_ids(symbol, 1);
    if (!ids)
        return fail(ids.error());
    // `value(0)` on an empty list yields a default id instead of reading out of bounds, so the
    // case of no deleted drawing is left to the row lookup.
    const auto row = store.drawings().get_drawing_row(ids->value(0));
    if (!row)
        return fail(row.error());
    if (!*row)
        return std::nullopt;
    return shape_from_db_parts(**row);
}

} // namespace morvane
