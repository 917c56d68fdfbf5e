// Money management's view of the drawings kept for the charts: each slot's own list and the lists
// that earlier versions kept for single panels, where risk/reward boxes of open positions live.
#pragma once

#include "chart/drawings/saving/symbol_drawings.h"
#include "trading/orders/money/auto_rr_ports.h"

#include <QSet>

namespace morvane {

class DrawingsPersistence;
class LocalDrawings;

class KeptDrawingBoxes final : public AutoRrDrawings {
public:
    KeptDrawingBoxes(DrawingsPersistence& persistence, LocalDrawings& local)
        : _persistence(persistence), _local(local) {}

    std::vector<CachedShapes> cached_shapes(const QString& symbol,
                                            std::optional<int> preferred_chart) override;
    // Only the boxes go: the rest of each list is saved as it was.
    void remove_boxes(const BoxOwner& owner, std::optional<int> chart_id) override;

private:
    drawings::OwnedLists _local_lists(const QString& symbol);

    DrawingsPersistence& _persistence;
    LocalDrawings& _local;
    QSet<QString> _local_read; // Symbols whose lists have been read once.
};

} // namespace morvane
