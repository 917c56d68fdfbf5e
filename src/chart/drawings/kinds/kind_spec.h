// Everything that differs by type of drawing, gathered in one record per type. A new type needs its
// `ShapeKind`, a record in one of the files beside this one, and a scene item.
#pragma once

#include "chart/drawings/model/geometry.h"
#include "chart/drawings/model/shape_kind.h"
#include "chart/drawings/model/shape_style.h"

#include <QPointF>
#include <QRectF>
#include <optional>

namespace morvane::drawings {

struct ChartFrame;
struct DrawingColors;
struct DrawingShape;

// What the floating properties panel may change.
struct QuickCapabilities {
    std::optional<StyleKey<QString>> color_key;
    bool line_width = false;
    bool dash = false;
    bool opacity = false;
    bool fill = false; // A second colour and a border switch; the opacity is then the fill's.
    bool extend_side = false;
    bool properties = false; // There is a properties dialog.
};

// The middle of a drawing's upper and of its lower edge, in scene pixels.
struct VerticalBounds {
    QPointF top;
    QPointF bottom;

    static VerticalBounds of(const QRectF& rect) {
        return {{rect.center().x(), rect.top()}, {rect.center().x(), rect.bottom()}};
    }
};

inline constexpr int DEFAULT_PANEL_GAP_PX = 10;

struct KindSpec {
    QString name;
    QString title;
    GeometryForm form = GeometryForm::None;

    ShapeStyle (*default_style)(const DrawingColors&) = nullptr;
    // Without a colour or width of its own it is a thin line in the tool colour, as opposed to a
    // thicker one in the selection colour.
    bool uses_common_tool_defaults = true;
    std::optional<StyleKey<bool>> guide_visible_key;
    QuickCapabilities quick;

    // Absent for a kind that is found only through its scene items.
    std::optional<double> (*hit_distance)(const DrawingShape&, const ChartFrame&,
                                          QPointF scene_point) = nullptr;
    // False where the item's area is much larger than what the trader sees.
    bool direct_hit_selects = true;

    // Absent for a kind whose panel is placed against its anchor or its scene item.
    VerticalBounds (*panel_bounds)(const DrawingShape&, const ChartFrame&) = nullptr;
    int panel_gap_px = DEFAULT_PANEL_GAP_PX;
    // Strokes come in runs, so where the panel was dragged for one holds for all of them.
    bool shares_panel_offset = false;
};

const KindSpec& kind_spec(ShapeKind kind);

} // namespace morvane::drawings
