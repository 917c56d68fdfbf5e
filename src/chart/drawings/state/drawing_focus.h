// Which drawing of a chart is selected and which is being dragged. An empty id is none.
#pragma once

#include <QString>

namespace morvane::drawings {

struct DrawingFocus {
    QString selected_id;
    QString moving_id;

    bool is_selected(const QString& id) const { return !id.isEmpty() && id == selected_id; }
    bool is_moving(const QString& id) const { return !id.isEmpty() && id == moving_id; }
    // A drawing has its normal look while it is dragged.
    bool looks_selected(const QString& id) const { return is_selected(id) && !is_moving(id); }

    bool operator==(const DrawingFocus&) const = default;
};

} // namespace morvane::drawings
