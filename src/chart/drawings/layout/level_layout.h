// The level lines and labels of Fibonacci and risk/reward drawings, in scene pixels. What lies
// outside the plot is left out, and labels are pulled inside it.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/level_specs.h"

#include <QColor>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace morvane::drawings {

struct LevelBandLine {
    QLineF line;
    QColor color;

    bool operator==(const LevelBandLine&) const = default;
};

struct LevelBandLabel {
    QString text;
    QRectF box; // The text is left-aligned and vertically centred in it.
    QColor color;

    bool operator==(const LevelBandLabel&) const = default;
};

struct LevelBandLayout {
    QList<LevelBandLine> lines;
    QList<LevelBandLabel> labels;
    QPen pen; // The width and dashes of all lines; each has its own colour.
    int font_size = MIN_LEVEL_TEXT_SIZE;

    bool operator==(const LevelBandLayout&) const = default;
};

struct LevelBandLook {
    ThemeMode theme = ThemeMode::Dark;
    bool selected = false;
    // The advance and the line height of a text at a size in points.
    std::function<QSizeF(const QString& text, int font_size)> measure;
};

LevelBandLayout fib_level_band_layout(const DrawingShape& shape, const ChartFrame& frame,
                                      const LevelBandLook& look);
LevelBandLayout rr_level_band_layout(const DrawingShape& shape, const ChartFrame& frame,
                                     const LevelBandLook& look);

QString fib_level_label(double value);

enum class RrLevelRole { Stop, Entry, Target };

struct RrLevelDescriptor {
    QString label;
    double price = 0.0;
    RrLevelRole role = RrLevelRole::Target;

    bool operator==(const RrLevelDescriptor&) const = default;
};

// The stop, the entry and the visible targets; nothing when the stop lies on the entry.
QList<RrLevelDescriptor> rr_level_descriptors(double entry, double stop,
                                              const QList<RrTpLevelSpec>& targets);
QColor rr_level_color(const ShapeStyle& style, RrLevelRole role, ThemeMode theme);

// What the visible levels cover, in plot units, and the room that their labels take.
struct LevelExtent {
    plot::Range x;
    plot::Range prices;
    double right_pad_px = 0.0;
    double vertical_pad_px = 0.0;
};

LevelExtent fib_level_extent(const DrawingShape& shape, const ChartFrame& frame);
LevelExtent rr_level_extent(const DrawingShape& shape, const ChartFrame& frame);

// The extent with its labels, cut to the plot. Empty when it is flat or out of sight.
QRectF level_band_scene_rect(const LevelExtent& extent, const plot::Mapping& pixels);

} // namespace morvane::drawings
