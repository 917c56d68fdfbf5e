/*
 * Both steps measure spacing with `far_apart`, in plot units taken from the current frame, so the
 * same stroke keeps more or fewer points as the zoom changes.
 */
#include "chart/drawings/pointer/freehand.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

constexpr double SAMPLE_DISTANCE_PX = 1.5;
constexpr double MIN_SAMPLE_BARS = 0.035;
constexpr double MIN_SAMPLE_PRICE_STEPS = 0.25;

bool far_apart(StrokePoint left, StrokePoint right, const ChartFrame& frame) {
    const QSizeF thresholds = freehand_sample_thresholds(frame);
    const QPointF way = frame.plot_point(right) - frame.plot_point(left);
    // Enough distance along one axis will do, so a steep or flat stroke is sampled too.
    return std::abs(way.x()) >= thresholds.width() || std::abs(way.y()) >= thresholds.height();
}

} // namespace

QSizeF freehand_sample_thresholds(const ChartFrame& frame) {
    // The floor takes over when zoomed in: at 0.01 bars per pixel, 1.5 pixels make 0.015 bars, so
    // 0.035 applies.
    return {std::max(SAMPLE_DISTANCE_PX * frame.pixels.x_per_pixel(), MIN_SAMPLE_BARS * BAR_STEP),
            std::max(SAMPLE_DISTANCE_PX * frame.pixels.y_per_pixel(),
                     MIN_SAMPLE_PRICE_STEPS * price_step(frame.price_min_move))};
}

void extend_freehand_points(QList<StrokePoint>& points, StrokePoint next, const ChartFrame& frame) {
    if (points.size() < 2 || far_apart(points[points.size() - 2], points.last(), frame))
        points.append(next);
    else
        points.last() = next;
}

QList<StrokePoint> simplify_freehand_points(const QList<StrokePoint>& points,
                                            const ChartFrame& frame) {
    QList<StrokePoint> kept;
    for (const StrokePoint& point : points) {
        if (kept.isEmpty() || far_apart(kept.last(), point, frame))
            kept.append(point);
    }
    // The stroke must end where the pointer did, even if that point lies within the thresholds.
    if (!kept.isEmpty() && kept.last() != points.last())
        kept.append(points.last());
    return kept;
}

} // namespace morvane::drawings
