// Whether and where the properties panel and the lock badge show beside the selected drawing.
// Positions are pixels of the chart's viewport, which are also those of its scene.
#pragma once

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/payload.h"
#include "chart/drawings/state/drawing_focus.h"
#include "chart/drawings/templates/drawing_template.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace morvane::drawings {

inline constexpr int PANEL_MARGIN_PX = 8;
inline constexpr QSize LOCK_BADGE_SIZE{24, 24};

enum class PanelVisibility {
    Visible,
    MissingShape,
    AutoRiskReward,
    DraftActive,
    Moving,
    MissingItem,
    PendingOrder,
};

PanelVisibility drawing_focus_panel_visibility_plan(const DrawingShape* selected,
                                                    const DrawingFocus& focus, bool has_items,
                                                    bool draft_active);

// What the panel shows. It is filled again only when this changes, and otherwise just moved.
struct PanelSignature {
    QString shape_id;
    ShapeKind kind = ShapeKind::Unknown;
    bool locked = false;
    ShapeStyle style;
    QList<DrawingTemplate> templates;
    TemplateId selected_template_id = DEFAULT_TEMPLATE_ID;

    bool operator==(const PanelSignature&) const = default;
};

PanelSignature drawing_focus_panel_signature(const DrawingShape& shape,
                                             QList<DrawingTemplate> templates,
                                             TemplateId selected_template_id);

// What the panel is placed against.
struct FocusTarget {
    QPointF anchor;
    std::optional<VerticalBounds> bounds; // With these it can also go below the drawing.
    int gap = DEFAULT_PANEL_GAP_PX;
};

// Nothing for a shape that is not drawn. Only its item knows how large a text drawing is, so the
// caller passes its rectangle; for other kinds that is ignored.
std::optional<FocusTarget> drawing_focus_target(const DrawingShape& shape, const ChartFrame& frame,
                                                const QRectF& item_scene_rect = {});

struct PanelPositionPlan {
    QPoint placement; // Before the trader's offset, which is measured from here.
    QPoint position;
    QPoint lock_badge;
};

PanelPositionPlan drawing_focus_panel_position_plan(const FocusTarget& target, QSize panel,
                                                    QSize viewport, QPoint offset = {});

// A widget that lies under a cover goes to a free place inside the viewport, if there is one: the
// one that hides least of the drawing, and of those the nearest.
QPoint position_clear_of(const QList<QRect>& covers, const QRect& widget, QSize viewport,
                         const QRect& drawing = {});

// How far the trader dragged the panel from its placement, for each drawing. Kept in memory only.
class PanelOffsets {
public:
    QPoint saved_offset(const DrawingShape& shape) const;
    void store(const DrawingShape& shape, QPoint dragged_to, QPoint placement);
    // Forgets the offsets of drawings that are gone.
    void prune(const DrawingsPayload& payload);

private:
    QHash<QString, QPoint> _by_shape_id;
    QPoint _of_strokes;
};

} // namespace morvane::drawings
