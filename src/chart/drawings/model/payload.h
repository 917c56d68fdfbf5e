// The drawings of one chart, or of one owner, in the order in which they are stacked.
#pragma once

#include "chart/drawings/model/shape.h"

#include <QList>
#include <QSet>
#include <optional>

namespace morvane::drawings {

using ShapeList = QList<DrawingShape>;
using ShapeIds = QSet<QString>;

inline constexpr int DRAWINGS_VERSION = 2;

struct DrawingsPayload {
    ShapeList shapes;
    int version = DRAWINGS_VERSION;
    std::optional<EpochMillis> timestamp_ms; // When the window built it. A chart's own has none.
    SharedRecord other_fields;

    // The pointer holds until the list changes.
    const DrawingShape* find(const QString& id) const;
    // Puts the shape in the place of the one with its id, and tells whether there was one.
    bool replace(const DrawingShape& shape);

    bool operator==(const DrawingsPayload&) const = default;
};

ShapeIds payload_shape_ids(const DrawingsPayload& payload);

// Whether both hold the same drawings, in whatever order and from whatever time. A chart that is
// handed what it already shows keeps its selection and its undo steps.
bool has_same_drawings(const DrawingsPayload& left, const DrawingsPayload& right);

DrawingsPayload strip_managed_trade_overlays_from_payload(DrawingsPayload payload);

// Whether a chart may show a stored shape: no trade line, and an automatic risk/reward box only
// while its account is the active one.
bool is_shown_for_account(const DrawingShape& shape, const QString& active_account_key);
DrawingsPayload filter_runtime_drawings_payload_for_active_account(DrawingsPayload payload,
                                                                   const QString& account_key);

// The shapes of both, each distinct content once. Shapes that share only their id are both kept.
DrawingsPayload merge_drawings_states(const DrawingsPayload& first, const DrawingsPayload& second,
                                      EpochMillis timestamp_ms);

// The lines of open positions among the shapes.
DrawingsPayload trade_positions_payload_from_drawings(DrawingsPayload payload);

} // namespace morvane::drawings
