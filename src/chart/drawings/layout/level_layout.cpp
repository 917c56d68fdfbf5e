/*
 * Places the level lines and labels of Fibonacci and risk/reward drawings, and estimates the
 * rectangle that they cover. Both kinds turn their two ends and their style into a list of levels,
 * which lay_out() cuts to the plot and labels, dropping or spreading labels that collide. The two
 * extent functions work out the same prices and bars without measuring text, and
 * level_band_scene_rect() turns an extent into pixels. Layout and extent share the helpers for
 * prices and for the width of flat drawings, so a change there moves both together.
 */
#include "chart/drawings/layout/level_layout.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/theming/color.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/pens.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/plot/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace morvane::drawings {
namespace {

constexpr double FIB_BARS_WHEN_FLAT = 1.0;
constexpr double RR_BARS_WHEN_FLAT = 3.0;

constexpr double LABEL_GAP_PX = 2.0; // From the line's end, and from the plot's sides.
constexpr double LABEL_PADDING_PX = 4.0;
constexpr double MIN_LABEL_SIDE_PX = 8.0;

// Room around the levels, estimated from the font size so that picking needs no font metrics.
constexpr double LEFT_PAD_PX = 4.0;
constexpr double RIGHT_PAD_PX = 16.0;
constexpr double UNLABELLED_RIGHT_PAD_PX = 8.0;
constexpr double VERTICAL_PAD_PX = 6.0;
constexpr double FIB_LABEL_WIDTH_PER_POINT = 4.0;
constexpr double RR_LABEL_WIDTH_PER_POINT = 3.5;
constexpr double HALF_LABEL_HEIGHT_PER_POINT = 0.75;

plot::Range plot_x_bounds(const DrawingShape& shape, const ChartFrame& frame,
                          double bars_when_flat) {
    const QLineF guide = frame.plot_line(shape.ends());
    const double left = std::min(guide.x1(), guide.x2());
    const double right = std::max(guide.x1(), guide.x2());
    // Both ends on one bar would leave lines without length, which clamp_level_band_scene_line()
    // drops, so such a drawing runs some bars to the right.
    return {left, right > left ? right : left + bars_when_flat * BAR_STEP};
}

double fib_level_price(TwoPoints ends, double value) {
    // Value 0 is the second end and 1 the first: from 100 to 200, 0.618 lies at 138.2. Values
    // outside 0 to 1 lie beyond the ends.
    return ends.second.price + (ends.first.price - ends.second.price) * value;
}

QList<RrLevelDescriptor> rr_levels_of(const DrawingShape& shape) {
    const TwoPoints ends = shape.ends();
    return rr_level_descriptors(ends.first.price, ends.second.price,
                                rr_tp_level_specs(shape.style));
}

plot::Range price_bounds(QList<double> prices, TwoPoints ends) {
    // std::ranges::minmax needs at least one value, so without visible levels the ends stand in.
    if (prices.isEmpty())
        prices = {ends.first.price, ends.second.price};
    const auto [low, high] = std::ranges::minmax(prices);
    return {low, high};
}

double vertical_pad(int font_size) {
    // A font of 12 points gives 6 + 0.75 * 12 = 15 px.
    return VERTICAL_PAD_PX + HALF_LABEL_HEIGHT_PER_POINT * font_size;
}

std::optional<QLineF> clamp_level_band_scene_line(plot::Range x, double price,
                                                  const plot::Mapping& pixels) {
    const QRectF& clip = pixels.area;
    const double y = pixels.scene_y(price);
    const double left = std::max(clip.left(), pixels.scene_x(x.low));
    const double right = std::min(clip.right(), pixels.scene_x(x.high));
    // When the band lies wholly to one side of the plot, the cut ends meet or cross, and there is
    // no line.
    if (y >= clip.top() && y <= clip.bottom() && left < right)
        return QLineF(left, y, right, y);
    return std::nullopt;
}

QRectF clamp_level_band_label_position(QPointF line_end, QSizeF text_size, const QRectF& clip) {
    const double width = std::max(MIN_LABEL_SIDE_PX, text_size.width()) + LABEL_PADDING_PX;
    const double height = std::max(MIN_LABEL_SIDE_PX, text_size.height());
    const double left = std::max(line_end.x(), clip.left()) + LABEL_GAP_PX;
    const double top = std::max(line_end.y() - height / 2.0, clip.top());
    // In a plot that ends at 800, a text 36 px wide gets a box of 40. After a line ending at 790
    // it would start at 792, and is pulled back to 758.
    return {std::min(left, clip.right() - width - LABEL_GAP_PX),
            std::min(top, clip.bottom() - height), width, height};
}

// Levels closer together than a label is high would print their labels over each other. A label
// then moves off its line as little as the others allow, and stays inside the plot.
void spread_labels(QList<LevelBandLabel>& labels, const QRectF& clip) {
    if (labels.size() < 2)
        return;
    std::vector<double> centres;
    double height = 0.0;
    for (const LevelBandLabel& label : labels) {
        centres.push_back(label.box.center().y());
        height = std::max(height, label.box.height());
    }
    // The tallest label sets the distance for all, and placed[i] is read as the new centre of
    // labels[i], so both lists must keep the same order.
    const std::vector<double> placed = plot::spread_apart(centres, height);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QRectF& box = labels[i].box;
        const double top = placed[static_cast<std::size_t>(i)] - box.height() / 2.0;
        // The plot's top is applied last, so it wins when the plot is lower than a label.
        box.moveTop(std::max(clip.top(), std::min(top, clip.bottom() - box.height())));
    }
}

// Beside levels shorter than their labels are wide, a stack of labels moved off their lines no
// longer tells which level each names. There a label that would cover one already placed, the
// stop's and the entry's first, is left out.
void drop_crowded_labels(QList<LevelBandLabel>& labels) {
    QList<LevelBandLabel> kept;
    for (const LevelBandLabel& label : std::as_const(labels)) {
        const auto covers = [&](const LevelBandLabel& other) {
            // Only heights are compared, and boxes that just touch do not cover each other.
            return label.box.top() < other.box.bottom() && other.box.top() < label.box.bottom();
        };
        if (std::ranges::none_of(kept, covers))
            kept.append(label);
    }
    labels = std::move(kept);
}

struct Level {
    double price = 0.0;
    QString label; // Empty for none.
    QColor color;
};

LevelBandLayout lay_out(const QList<Level>& levels, plot::Range x, int font_size, QPen pen,
                        const plot::Mapping& pixels, const LevelBandLook& look) {
    LevelBandLayout layout{.pen = std::move(pen), .font_size = font_size};
    double widest_label = 0.0;
    for (const Level& level : levels) {
        const auto line = clamp_level_band_scene_line(x, level.price, pixels);
        if (!line)
            continue;
        layout.lines.append({*line, level.color});
        if (level.label.isEmpty())
            continue;
        // look.measure has to be set once a level in sight has a label, as calling an empty
        // std::function throws.
        const QSizeF size = look.measure(level.label, font_size);
        layout.labels.append({level.label,
                              clamp_level_band_label_position(line->p2(), size, pixels.area),
                              level.color});
        widest_label = std::max(widest_label, layout.labels.back().box.width());
    }
    // All levels share x, so the first line's length stands for the rest. Dropping comes before
    // spreading, because it looks for the overlaps that spreading takes away.
    if (!layout.lines.isEmpty() && layout.lines.front().line.length() < widest_label)
        drop_crowded_labels(layout.labels);
    spread_labels(layout.labels, pixels.area);
    return layout;
}

} // namespace

LevelBandLayout fib_level_band_layout(const DrawingShape& shape, const ChartFrame& frame,
                                      const LevelBandLook& look) {
    const QPen pen = shape_pen(shape, look.theme, look.selected);
    const bool show_text = shape.style.get(keys::FIB_SHOW_TEXT, true);
    QList<Level> levels;
    for (const FibLevelSpec& spec : fib_level_specs(shape.style, {})) {
        if (!spec.visible)
            continue;
        levels.append({fib_level_price(shape.ends(), spec.value),
                       show_text ? fib_level_label(spec.value) : QString(),
                       parse_color(spec.color, pen.color())});
    }
    return lay_out(levels, plot_x_bounds(shape, frame, FIB_BARS_WHEN_FLAT),
                   fib_text_size(shape.style), pen, frame.pixels, look);
}

LevelBandLayout rr_level_band_layout(const DrawingShape& shape, const ChartFrame& frame,
                                     const LevelBandLook& look) {
    QList<Level> levels;
    for (const RrLevelDescriptor& level : rr_levels_of(shape))
        levels.append(
            {level.price, level.label, rr_level_color(shape.style, level.role, look.theme)});
    return lay_out(levels, plot_x_bounds(shape, frame, RR_BARS_WHEN_FLAT),
                   rr_text_size(shape.style), shape_pen(shape, look.theme, look.selected),
                   frame.pixels, look);
}

QString fib_level_label(double value) {
    return trimmed_text(value, 3);
}

QList<RrLevelDescriptor> rr_level_descriptors(double entry, double stop,
                                              const QList<RrTpLevelSpec>& targets) {
    // Without a distance from entry to stop there is nothing to multiply, and every target would
    // fall on the entry.
    if (entry == stop)
        return {};
    // The order matters: drop_crowded_labels() keeps the earlier of two labels that collide.
    QList<RrLevelDescriptor> levels{{"SL", stop, RrLevelRole::Stop},
                                    {"E", entry, RrLevelRole::Entry}};
    // Targets lie away from the stop, in multiples of its distance: entry 100 and stop 90 put a
    // target of 2 at 120, and a stop at 110 puts it at 80.
    for (const RrTpLevelSpec& target : targets) {
        if (target.visible)
            levels.append({format_text("{:g}", target.value), entry + (entry - stop) * target.value,
                           RrLevelRole::Target});
    }
    return levels;
}

QColor rr_level_color(const ShapeStyle& style, RrLevelRole role, ThemeMode theme) {
    const DrawingColors& colors = drawing_colors(theme);
    QColor color;
    switch (role) {
    case RrLevelRole::Stop:
        color = style_color(style, {keys::SL_COLOR, keys::SELL_COLOR}, colors.bear);
        break;
    case RrLevelRole::Entry:
        color = style_color(style, {keys::ENTRY_COLOR, keys::LABEL_COLOR}, colors.accent);
        break;
    case RrLevelRole::Target:
        color = style_color(style, {keys::TP_COLOR, keys::BUY_COLOR}, colors.bull);
        break;
    }
    // Levels are drawn opaque, whatever transparency the style's colour carries.
    color.setAlphaF(1.0F);
    return color;
}

LevelExtent fib_level_extent(const DrawingShape& shape, const ChartFrame& frame) {
    // The same levels that fib_level_band_layout() starts from, before any cut to the plot.
    QList<double> prices;
    for (const FibLevelSpec& spec : fib_level_specs(shape.style, {})) {
        if (spec.visible)
            prices.append(fib_level_price(shape.ends(), spec.value));
    }
    const int font_size = fib_text_size(shape.style);
    const bool show_text = shape.style.get(keys::FIB_SHOW_TEXT, true);
    // At 12 points a labelled band takes 16 + 4 * 12 = 64 px on its right.
    return {plot_x_bounds(shape, frame, FIB_BARS_WHEN_FLAT), price_bounds(prices, shape.ends()),
            show_text ? RIGHT_PAD_PX + FIB_LABEL_WIDTH_PER_POINT * font_size
                      : UNLABELLED_RIGHT_PAD_PX,
            vertical_pad(font_size)};
}

LevelExtent rr_level_extent(const DrawingShape& shape, const ChartFrame& frame) {
    QList<double> prices;
    // An entry equal to the stop gives no levels, and price_bounds() then returns the flat range
    // of the ends.
    for (const RrLevelDescriptor& level : rr_levels_of(shape))
        prices.append(level.price);
    const int font_size = rr_text_size(shape.style);
    return {plot_x_bounds(shape, frame, RR_BARS_WHEN_FLAT), price_bounds(prices, shape.ends()),
            RIGHT_PAD_PX + RR_LABEL_WIDTH_PER_POINT * font_size, vertical_pad(font_size)};
}

QRectF level_band_scene_rect(const LevelExtent& extent, const plot::Mapping& pixels) {
    // The high price is the top in scene pixels, where y grows downwards. Swapped, the rectangle
    // would have a negative height and count as empty.
    const QRectF levels(pixels.to_scene({extent.x.low, extent.prices.high}),
                        pixels.to_scene({extent.x.high, extent.prices.low}));
    // Tested before the padding, which would give a flat band a height.
    if (levels.isEmpty())
        return {};
    return levels
        .adjusted(-LEFT_PAD_PX, -extent.vertical_pad_px, extent.right_pad_px,
                  extent.vertical_pad_px)
        .intersected(pixels.area);
}

} // namespace morvane::drawings
