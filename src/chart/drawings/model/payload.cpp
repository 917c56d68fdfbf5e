/*
 * Looks up, compares, filters and merges lists of drawings. The filters take their payload by
 * value, remove what does not belong and return the rest in its stacking order, so the caller's
 * payload is unchanged. Version, time stamp and other fields pass through a filter, but a merge
 * starts a fresh payload.
 */
#include "chart/drawings/model/payload.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <algorithm>
#include <vector>

namespace morvane::drawings {
namespace {

// Holds pointers into the list, which must outlive the result and stay unchanged. The sort is
// stable, so shapes that share an id keep their stacking order and are compared in it.
std::vector<const DrawingShape*> sorted_by_id(const ShapeList& shapes) {
    std::vector<const DrawingShape*> sorted;
    sorted.reserve(shapes.size());
    for (const DrawingShape& shape : shapes)
        sorted.push_back(&shape);
    std::ranges::stable_sort(sorted, std::less<>(), &DrawingShape::id);
    return sorted;
}

} // namespace

const DrawingShape* DrawingsPayload::find(const QString& id) const {
    const auto found = std::ranges::find(shapes, id, &DrawingShape::id);
    return found == shapes.end() ? nullptr : &*found;
}

bool DrawingsPayload::replace(const DrawingShape& shape) {
    const DrawingShape* old = find(shape.id);
    // With a repeated id, only the first shape is replaced. Writing may move a shared list to new
    // storage, so `old` is afterwards compared with null but never read.
    if (old)
        shapes.replace(old - shapes.constData(), shape);
    return old != nullptr;
}

ShapeIds payload_shape_ids(const DrawingsPayload& payload) {
    ShapeIds ids;
    for (const DrawingShape& shape : payload.shapes)
        ids.insert(shape.id);
    return ids;
}

// The time stamp and the other fields are left out of the comparison, while a different version
// counts as a difference.
bool has_same_drawings(const DrawingsPayload& left, const DrawingsPayload& right) {
    if (left.version != right.version || left.shapes.size() != right.shapes.size())
        return false;
    return std::ranges::equal(sorted_by_id(left.shapes), sorted_by_id(right.shapes),
                              [](const auto* a, const auto* b) { return *a == *b; });
}

DrawingsPayload strip_managed_trade_overlays_from_payload(DrawingsPayload payload) {
    payload.shapes.removeIf(is_managed_trade_overlay_shape);
    return payload;
}

bool is_shown_for_account(const DrawingShape& shape, const QString& active_account_key) {
    if (!is_auto_rr_drawing_shape(shape))
        return !is_managed_trade_overlay_shape(shape);
    const QString active = active_account_key.trimmed();
    // The check for an empty key matters: without it, a box that stores no account would match
    // when no account is active.
    return !active.isEmpty() && active == shape.style.get(keys::ACCOUNT_KEY).trimmed();
}

DrawingsPayload filter_runtime_drawings_payload_for_active_account(DrawingsPayload payload,
                                                                   const QString& account_key) {
    payload.shapes.removeIf(
        [&](const DrawingShape& shape) { return !is_shown_for_account(shape, account_key); });
    return payload;
}

DrawingsPayload merge_drawings_states(const DrawingsPayload& first, const DrawingsPayload& second,
                                      EpochMillis timestamp_ms) {
    // Lists A, B and B, C give A, B, C. The version is the current one, and the other fields of
    // both inputs are dropped.
    DrawingsPayload merged{.timestamp_ms = timestamp_ms};
    for (const ShapeList* shapes : {&first.shapes, &second.shapes}) {
        for (const DrawingShape& shape : *shapes) {
            // Compares whole shapes, so a repeat within one input is dropped as well.
            if (!merged.shapes.contains(shape))
                merged.shapes.append(shape);
        }
    }
    return merged;
}

DrawingsPayload trade_positions_payload_from_drawings(DrawingsPayload payload) {
    payload.shapes.removeIf([](const DrawingShape& shape) {
        return shape.kind != ShapeKind::HLine || shape_tag(shape) != ShapeTag::PositionLine;
    });
    return payload;
}

} // namespace morvane::drawings
