/*
 * Finds the point in plot units where a label is pinned, and which point of the text's box is
 * pinned there. A style's alignment becomes a direction of -1, 0 or 1 on each axis, inside() turns
 * that into a place within a range, and anchor_towards() picks the side of the box that faces the
 * position. Gaps are shares of the view for lines, and of the zone itself for boxes and circles.
 * Labels of lines also depend on their angle, while boxes and circles share zone_of() and differ
 * in how they treat corners.
 */
#include "chart/drawings/layout/label_layout.h"

#include "chart/drawings/layout/zone_layout.h"
#include "chart/drawings/model/style_keys.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

// A gap is a share of what it lies in, but no less than so many bars or price steps.
struct Gap {
    double share;
    double least;

    // Of 100 bars a share of 0.02 gives 2; of 10 bars it gives 0.2, and a least of 0.5 takes over.
    double across(double bars) const { return std::max(share * bars, least * BAR_STEP); }
    double along(double prices, const ChartFrame& frame) const {
        return std::max(share * prices, least * price_step(frame.price_min_move));
    }
};

constexpr Gap PRICE_LINE_X_GAP{0.02, 0.5};
constexpr Gap PRICE_LINE_Y_GAP{0.008, 2.0};
constexpr Gap TIME_LINE_X_GAP{0.018, 0.65};
constexpr Gap TIME_LINE_Y_GAP{0.04, 2.0};
constexpr Gap SEGMENT_Y_GAP{0.01, 2.0};
constexpr Gap ZONE_X_GAP{0.03, 0.5};
constexpr Gap ZONE_Y_GAP{0.06, 2.0};

constexpr double SEGMENT_INSET_PX = 18.0;
constexpr double MIN_SEGMENT_INSET = 0.12;
constexpr double MAX_SEGMENT_INSET = 0.35;
constexpr double MIN_INNER_RADIUS = 0.35;
constexpr double QUARTER_TURN = 90.0;
constexpr double HALF_TURN = 180.0;
constexpr double ANGLE_TOLERANCE = 0.001;

// An alignment as a direction in the plot.
constexpr int LEFT = -1;
constexpr int RIGHT = 1;
constexpr int BOTTOM = -1;
constexpr int TOP = 1;
constexpr int CENTRE = 0;

struct Alignment {
    int x = CENTRE;
    int y = CENTRE;
};

Alignment alignment_of(const ShapeStyle& style, Alignment fallback) {
    const QString x = style.choice(keys::TEXT_ALIGN);
    const QString y = style.choice(keys::TEXT_VALIGN);
    Alignment alignment = fallback;
    // Each axis is settled by itself: a missing or unknown word keeps that axis at the fallback.
    if (x == "left" || x == "right" || x == "center")
        alignment.x = x == "center" ? CENTRE : (x == "left" ? LEFT : RIGHT);
    if (y == "top" || y == "bottom" || y == "middle")
        alignment.y = y == "middle" ? CENTRE : (y == "top" ? TOP : BOTTOM);
    return alignment;
}

// The anchor with which a text lies in that direction from its position.
QPointF anchor_towards(int x, int y) {
    // Right and up, (1, 1), gives (0, 1): the box's bottom left corner is on the position.
    return {(1 - x) / 2.0, (1 + y) / 2.0};
}

QPointF line_label_anchor(Alignment alignment, double angle) {
    // At a quarter turn the text runs along the screen's vertical, so the vertical alignment sets
    // the anchor's x and the horizontal one its y.
    if (std::abs(std::abs(angle) - QUARTER_TURN) <= ANGLE_TOLERANCE)
        return anchor_towards(alignment.y, -alignment.x);
    return anchor_towards(-alignment.x, alignment.y);
}

// The middle of the range, or a gap inside one of its ends.
double inside(plot::Range range, int direction, double gap) {
    // In 0 to 100, direction 1 and a gap of 2 give 98. A gap of -2 gives 102, which is how labels
    // are put outside a zone.
    return range.center() + direction * (range.span() / 2.0 - gap);
}

double segment_text_rotation_degrees(const QLineF& scene_line) {
    const double angle = qRadiansToDegrees(std::atan2(scene_line.dy(), scene_line.dx()));
    // The result is above -90 and at most 90: a line running right to left has 180 and gives 0,
    // and 135 gives -45.
    if (angle > QUARTER_TURN)
        return angle - HALF_TURN;
    return angle <= -QUARTER_TURN ? angle + HALF_TURN : angle;
}

struct Zone {
    plot::Range x;
    plot::Range y;
    double x_gap = 0.0;
    double y_gap = 0.0;
    Alignment alignment;
    bool outside = false;
};

Zone zone_of(const DrawingShape& shape, const ChartFrame& frame) {
    const QRectF rect = zone_display_plot_rect(shape, frame);
    return {.x = {rect.left(), rect.right()},
            .y = {rect.top(), rect.bottom()},
            .x_gap = ZONE_X_GAP.across(rect.width()),
            .y_gap = ZONE_Y_GAP.along(rect.height(), frame),
            .alignment = alignment_of(shape.style, {}),
            .outside = shape.style.choice(keys::TEXT_PLACEMENT) == "outside"};
}

} // namespace

LabelPlace price_line_label_place(const ShapeStyle& style, double price, plot::Range x,
                                  const ChartFrame& frame) {
    const Alignment alignment = alignment_of(style, {RIGHT, CENTRE});
    return {
        .position = {inside(x, alignment.x, PRICE_LINE_X_GAP.across(x.span())),
                     price + alignment.y * PRICE_LINE_Y_GAP.along(frame.pixels.y.span(), frame)},
        .anchor = line_label_anchor(alignment, 0.0),
        .cuts_line = alignment.y == CENTRE,
        .clears_controls = true};
}

// The same margins as between the strips of trade lines: rectangles within 2 px of each other
// count as touching, and one that gives way stops 6 px short of the other.
double shift_clear_of_controls(const QRectF& label, const QRectF& controls) {
    constexpr double TOUCHING_PX = 2.0;
    constexpr double GAP_PX = 6.0;
    if (label.isEmpty() || controls.isEmpty())
        return 0.0;
    const bool level = label.bottom() >= controls.top() - TOUCHING_PX &&
                       controls.bottom() >= label.top() - TOUCHING_PX;
    const double right = controls.left() - GAP_PX;
    if (!level || label.right() <= right || label.left() >= controls.right())
        return 0.0;
    // With controls that start at x 700, a label ending at 720 has to end at 694, and so moves by
    // -26.
    return right - label.right();
}

LabelPlace time_line_label_place(const DrawingShape& shape, const ChartFrame& frame) {
    const Alignment alignment = alignment_of(shape.style, {CENTRE, TOP});
    const plot::Mapping& view = frame.pixels;
    const double x = frame.plot_x(shape.time());
    return {.position = {x + alignment.x * TIME_LINE_X_GAP.across(view.x.span()),
                         inside(view.y, alignment.y, TIME_LINE_Y_GAP.along(view.y.span(), frame))},
            .anchor = line_label_anchor(alignment, QUARTER_TURN),
            .angle = QUARTER_TURN,
            .cuts_line = alignment.x == CENTRE};
}

LabelPlace segment_label_place(const DrawingShape& shape, const ChartFrame& frame) {
    const Alignment alignment = alignment_of(shape.style, {CENTRE, TOP});
    const QLineF line = frame.plot_line(shape.ends());
    const QLineF scene_line(frame.pixels.to_scene(line.p1()), frame.pixels.to_scene(line.p2()));
    // A share of the line's length: 18 px of a 100 px line is 0.18, so an alignment to the right
    // puts the label at 0.82 of the way to the second end. The upper bound is below a half, which
    // keeps the label from crossing the middle, and a line without length is taken as 1 px long.
    const double inset = std::clamp(SEGMENT_INSET_PX / std::max(scene_line.length(), 1.0),
                                    MIN_SEGMENT_INSET, MAX_SEGMENT_INSET);
    const double lift = alignment.y * SEGMENT_Y_GAP.along(frame.pixels.y.span(), frame);
    const double angle = segment_text_rotation_degrees(scene_line);
    // The text is centred on its point along the line, so only the vertical alignment reaches the
    // anchor.
    return {.position = line.pointAt(inside({0.0, 1.0}, alignment.x, inset)) + QPointF(0.0, lift),
            .anchor = line_label_anchor({CENTRE, alignment.y}, angle),
            .angle = angle,
            .cuts_line = alignment.y == CENTRE};
}

LabelPlace box_label_place(const DrawingShape& shape, const ChartFrame& frame) {
    const Zone zone = zone_of(shape, frame);
    const auto [x, y] = zone.alignment;
    const double plot_x = inside(zone.x, x, zone.x_gap);
    // Inside, the text stands clear of the left or right edge and above or below its point.
    if (!zone.outside)
        return {{plot_x, inside(zone.y, y, zone.y_gap)}, anchor_towards(-x, y)};

    // The middle has no outside, so a label centred in height goes above the box.
    const int side = y == BOTTOM ? BOTTOM : TOP;
    return {{plot_x, inside(zone.y, side, -zone.y_gap)}, anchor_towards(-x, side)};
}

LabelPlace circle_label_place(const DrawingShape& shape, const ChartFrame& frame) {
    const Zone zone = zone_of(shape, frame);
    const auto [x, y] = zone.alignment;
    if (zone.outside) {
        // A direction of 0 still gives the centre of its axis, so a gap counts only where the
        // label is aligned to a side.
        return {{inside(zone.x, x, -zone.x_gap), inside(zone.y, y, -zone.y_gap)},
                anchor_towards(x, y)};
    }

    const auto inner_radius = [](plot::Range range, double gap) {
        const double radius = range.span() / 2.0;
        // A gap larger than the radius would carry the label past the centre, so at least 0.35 of
        // the radius is kept.
        return std::max(radius - gap, MIN_INNER_RADIUS * radius);
    };
    const double x_radius = inner_radius(zone.x, zone.x_gap);
    const double y_radius = inner_radius(zone.y, zone.y_gap);
    const QPointF centre(zone.x.center(), zone.y.center());
    const QPointF anchor = anchor_towards(-x, y);
    if (x == CENTRE || y == CENTRE)
        return {centre + QPointF(x * x_radius, y * y_radius), anchor};

    // In a corner, the point is where the diagonal, of equal steps in bars and in price, meets
    // the inner ellipse.
    constexpr double LEAST_SQUARE = 1e-9;
    // Inner radii of 3 and 4 give a travel of 2.4, and 5.76 / 9 + 5.76 / 16 = 1 puts that point on
    // the ellipse. The floor under the squares avoids a division by zero when the circle is flat.
    const double travel = 1.0 / std::sqrt(1.0 / std::max(x_radius * x_radius, LEAST_SQUARE) +
                                          1.0 / std::max(y_radius * y_radius, LEAST_SQUARE));
    return {centre + QPointF(x * travel, y * travel), anchor};
}

} // namespace morvane::drawings
