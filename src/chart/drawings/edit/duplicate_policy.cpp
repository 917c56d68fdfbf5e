/*
 * Decides which drawings can be duplicated, how far a copy moves, and what a copy carries over.
 * The shift from `drawing_copy_offsets` is one that `clone_shape_with_offsets` accepts.
 */
#include "chart/drawings/edit/duplicate_policy.h"

#include "chart/drawings/model/shape_tags.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

constexpr double PASTE_SHIFT_PRICE_STEPS = 8.0;
constexpr double PASTE_SHIFT_OF_VISIBLE_SPAN = 0.01;

} // namespace

bool is_copyable_drawing_shape(const DrawingShape& shape) {
    return is_drawable(shape) && !is_auto_rr_drawing_shape(shape) &&
           !is_managed_trade_overlay_shape(shape);
}

GeometryShift drawing_copy_offsets(const ChartFrame& frame) {
    // Without a positive timeframe the copy still moves by one minute.
    return {.time = frame.timeframe_seconds > 0 ? frame.timeframe_seconds : SECONDS_PER_MINUTE,
            .price = std::max(PASTE_SHIFT_PRICE_STEPS * price_step(frame.price_min_move),
                              PASTE_SHIFT_OF_VISIBLE_SPAN * std::abs(frame.pixels.y.span()))};
}

DrawingShape clone_shape_with_offsets(DrawingShape source, ShapeHome home, GeometryShift shift) {
    // The id and owner are replaced before normalizing, so `normalize_shape` works on the copy's
    // own identity and shifted position.
    source.id = generate_shape_id(home.panel_slot);
    source.owner_slot = home.panel_slot;
    source.geometry = shifted(std::move(source.geometry), shift);
    return normalize_shape(std::move(source), home);
}

} // namespace morvane::drawings
