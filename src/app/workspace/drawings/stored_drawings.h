// How the drawings of a symbol are read from the store and written to it.
#pragma once

#include "base/core/result.h"
#include "chart/drawings/saving/sync_policy.h"

namespace morvane {

class CandleStore;

// Earlier versions kept all drawings of a symbol as one document in the key/value table.
enum class LegacyDrawings {
    Leave,
    MarkUnneeded, // There is no such document, or the symbol has rows already.
    MarkMigrated, // Its drawings are in the lists, so it is emptied as well.
};

struct StoredDrawings {
    drawings::ShapeList shapes;   // Bottom first. Each names its first owner.
    QHash<QString, int> adopters; // The slot of each drawing that was adopted.
    drawings::ShapeList legacy_shapes;
    LegacyDrawings legacy = LegacyDrawings::Leave;
};

// Leaves out what `known` knows. A row or document that cannot be understood is traced and skipped;
// a failed read is a failure. Legacy drawings that name no owner go to `asking_slot`.
Result<StoredDrawings> read_stored_drawings(CandleStore& store, const QString& symbol,
                                            const drawings::SymbolDrawings& known, int asking_slot);

struct OwnedSnapshot {
    int slot = 0;
    drawings::PanelState panel;
    drawings::ShapeList shapes; // Each names its first owner.
};

// All that is unsaved of one symbol. Writing it twice does no harm.
struct DrawingsSnapshot {
    QString symbol;
    std::vector<OwnedSnapshot> lists;
    drawings::ShapeIds deleted_ids;
    // False while the stored drawings could not be read, so that the adoptions are not known.
    bool is_complete = true;
    LegacyDrawings legacy = LegacyDrawings::Leave;
};

// All or nothing, so that a drawing that moves between lists is never in both or in neither.
Result<> apply_snapshot_to_db(CandleStore& store, const DrawingsSnapshot& snapshot);

// The drawing of the symbol that was deleted last, if the store still has one.
Result<std::optional<drawings::DrawingShape>> read_last_deleted_drawing(CandleStore& store,
                                                                        const QString& symbol);

} // namespace morvane
