/*
 * Collects the shape lists stored for a symbol from two stores, the owned lists and the local
 * ones, and deletes one position's boxes from both. Both jobs work on the trimmed, upper-case
 * symbol and share the local lists, which are loaded on a symbol's first use. Slots count from 0
 * here, while charts are numbered from 1 for callers.
 */
#include "app/shell/ui/kept_drawing_boxes.h"

#include "app/workspace/drawings/drawings_persistence.h"
#include "app/workspace/drawings/local_drawings.h"

namespace morvane {
namespace {

constexpr int CHART_SLOTS = 8;

// Adds up to two entries for one slot, the owned list before the local one. Slot 2 is reported as
// chart 3.
void add_lists(std::vector<CachedShapes>& lists, const drawings::OwnedLists& owned,
               const drawings::OwnedLists& local, int slot) {
    if (const auto found = owned.find(slot); found != owned.end())
        lists.push_back({found->second, slot + 1});
    if (const auto found = local.find(slot); found != local.end())
        lists.push_back({found->second, slot + 1});
}

} // namespace

drawings::OwnedLists KeptDrawingBoxes::_local_lists(const QString& symbol) {
    // An empty list is not kept, so each is read once per run rather than at every pass.
    if (!_local_read.contains(symbol)) {
        _local_read.insert(symbol);
        for (int slot = 0; slot < CHART_SLOTS; ++slot)
            (void)_local.load_local_drawings(slot, symbol);
    }
    return _local.lists(symbol);
}

std::vector<CachedShapes> KeptDrawingBoxes::cached_shapes(const QString& symbol,
                                                          std::optional<int> preferred_chart) {
    const QString name = symbol.trimmed().toUpper();
    if (name.isEmpty())
        return {};
    const drawings::OwnedLists owned = _persistence.owned().load_owned_drawings(name).lists();
    const drawings::OwnedLists local = _local_lists(name);
    std::vector<CachedShapes> lists;
    // Chart 3 becomes slot 2, so the order is 2, 0, 1, 3 and on to 7. No preference becomes -1,
    // which equals no slot in the loop, and the slots are then taken from 0 to 7.
    const int preferred = preferred_chart ? *preferred_chart - 1 : -1;
    if (preferred >= 0)
        add_lists(lists, owned, local, preferred);
    for (int slot = 0; slot < CHART_SLOTS; ++slot) {
        if (slot != preferred)
            add_lists(lists, owned, local, slot);
    }
    return lists;
}

void KeptDrawingBoxes::remove_boxes(const BoxOwner& owner, std::optional<int>) {
    const QString symbol = owner.symbol.trimmed().toUpper();
    // Without a uid or a positive ticket nothing identifies the position, so no list is touched.
    if (symbol.isEmpty() || (owner.uid.trimmed().isEmpty() && owner.ticket <= 0))
        return;
    bool changed = false;
    const drawings::OwnedLists owned = _persistence.owned().load_owned_drawings(symbol).lists();
    // The loop variable is a copy of the stored entry: the removal edits that copy, and the save
    // below makes it last.
    for (auto [slot, shapes] : owned) {
        if (remove_auto_rr_boxes(shapes, owner).isEmpty())
            continue;
        // The deleted boxes are saved at once, by id.
        (void)_persistence.owned().persist_owned_drawings(slot, symbol, shapes);
        changed = true;
    }
    for (auto [slot, shapes] : _local_lists(symbol)) {
        if (!remove_auto_rr_boxes(shapes, owner).isEmpty())
            _local.persist_local_drawings(slot, symbol, shapes);
    }
    // Only the owned lists set this flag. A removal confined to the local lists has been saved
    // above and needs neither the flush nor the broadcast of the owned store.
    if (!changed)
        return;
    _persistence.owned().flush();
    _persistence.broadcast_synced_drawings(symbol);
}

} // namespace morvane
