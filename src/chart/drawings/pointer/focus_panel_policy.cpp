#include "chart/drawings/pointer/focus_panel_policy.h"

#include "base/core/numbers.h"
#include "chart/drawings/model/shape_tags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

namespace morvane::drawings {
namespace {

constexpr int LOCK_BADGE_GAP_PX = 6;
constexpr int COVER_GAP_PX = 4;

QPointF anchor_plot_point(const DrawingShape& shape, const ChartFrame& frame) {
    switch (form_of(shape.geometry)) {
    case GeometryForm::AtPrice:
        return {frame.pixels.x.low, shape.price()};
    case GeometryForm::AtTime:
        return {frame.plot_x(shape.time()), frame.pixels.y.center()};
    case GeometryForm::Anchor:
        return frame.plot_point(shape.anchor());
    case GeometryForm::TwoPoints:
        return frame.plot_point(shape.ends().first);
    case GeometryForm::PointList:
        return frame.plot_point(shape.points().constFirst());
    case GeometryForm::None:
        break;
    }
    return {};
}

// The room for the top-left corner of a widget along one side of the viewport. It works on doubles
// because a drawing may lie farther away than an int counts.
struct Room {
    int last = PANEL_MARGIN_PX;

    Room(int viewport, int widget)
        : last(std::max(PANEL_MARGIN_PX, viewport - widget - PANEL_MARGIN_PX)) {}

    int clamp(double start) const {
        return std::clamp(saturate_to_int(round_to_int(start)), PANEL_MARGIN_PX, last);
    }
};

double panel_top(const FocusTarget& target, int height, Room room) {
    const QPointF top = target.bounds ? target.bounds->top : target.anchor;
    const double above = std::trunc(top.y()) - height - target.gap;
    if (!target.bounds || above >= PANEL_MARGIN_PX)
        return above;
    const double below = std::trunc(target.bounds->bottom.y()) + target.gap;
    return below <= room.last ? below : above;
}

QPoint drawing_focus_lock_badge_position(QPointF anchor, QPoint placement, QSize viewport) {
    const QSize badge = LOCK_BADGE_SIZE;
    const int half_width = badge.width() / 2;
    return {Room(viewport.width(), badge.width()).clamp(std::trunc(anchor.x()) - half_width),
            Room(viewport.height(), badge.height())
                .clamp(placement.y() - badge.height() - LOCK_BADGE_GAP_PX)};
}

// A side of a rectangle as the inclusive span that QRect's own tests read: a reversed side is read
// as its normalized rectangle has it, and an empty one still stands between its neighbours.
struct Span {
    int low = 0;
    int high = 0;

    Span(int first, int last)
        : low(last < first - 1 ? last + 1 : first), high(last < first - 1 ? first - 1 : last) {}

    bool meets(Span other) const { return low <= other.high && other.low <= high; }
    bool inside(Span outer) const { return low >= outer.low && high <= outer.high; }
    int shared(Span other) const {
        return meets(other) ? std::min(high, other.high) - std::max(low, other.low) + 1 : 0;
    }
};

Span across_of(const QRect& rect) {
    return {rect.left(), rect.right()};
}

Span down_of(const QRect& rect) {
    return {rect.top(), rect.bottom()};
}

// A start of the widget along one side: its rank among the starts tried, how far it moves the
// widget and how much of the drawing the widget hides along that side there.
struct Offer {
    int start = 0;
    int rank = 0;
    int distance = 0;
    int hidden = 0;
    Span span{0, 0};
};

// Each start once, at its first rank, and only where the widget stays inside the viewport.
template <typename SpanAt>
QList<Offer> offers_at(const QList<int>& starts, int current, Span room,
                       std::optional<Span> drawing, SpanAt span_at) {
    QList<Offer> offers;
    offers.reserve(starts.size());
    for (int rank = 0; rank < starts.size(); ++rank) {
        const Span span = span_at(starts[rank]);
        if (span.inside(room)) {
            offers.append({.start = starts[rank],
                           .rank = rank,
                           .distance = std::abs(starts[rank] - current),
                           .hidden = drawing ? span.shared(*drawing) : 0,
                           .span = span});
        }
    }
    std::ranges::sort(offers, {},
                      [](const Offer& offer) { return std::pair(offer.start, offer.rank); });
    const auto repeated = std::ranges::unique(offers, {}, &Offer::start);
    offers.erase(repeated.begin(), repeated.end());
    return offers;
}

// The covers that meet a band across the viewport, by their left sides, and for each the
// farthest right side of those up to it, so that a span is tested against them all at once.
class Band {
public:
    void fill(const QList<std::pair<Span, Span>>& covers_by_left, Span band) {
        _lefts.clear();
        _reach.clear();
        for (const auto& [across, down] : covers_by_left) {
            if (down.meets(band)) {
                _lefts.append(across.low);
                _reach.append(_reach.isEmpty() ? across.high
                                               : std::max(_reach.constLast(), across.high));
            }
        }
    }

    bool is_free(Span across) const {
        const auto reached = std::ranges::upper_bound(_lefts, across.high) - _lefts.begin();
        return reached == 0 || _reach[reached - 1] < across.low;
    }

private:
    QList<int> _lefts;
    QList<int> _reach;
};

bool shares_offset(const DrawingShape& shape) {
    return kind_spec(shape.kind).shares_panel_offset;
}

} // namespace

PanelVisibility drawing_focus_panel_visibility_plan(const DrawingShape* selected,
                                                    const DrawingFocus& focus, bool has_items,
                                                    bool draft_active) {
    if (!selected)
        return PanelVisibility::MissingShape;
    if (is_auto_rr_drawing_shape(*selected))
        return PanelVisibility::AutoRiskReward;
    if (draft_active)
        return PanelVisibility::DraftActive;
    if (focus.is_moving(selected->id))
        return PanelVisibility::Moving;
    if (!has_items)
        return PanelVisibility::MissingItem;
    if (shape_tag(*selected) == ShapeTag::PendingOrderLine)
        return PanelVisibility::PendingOrder;
    return PanelVisibility::Visible;
}

PanelSignature drawing_focus_panel_signature(const DrawingShape& shape,
                                             QList<DrawingTemplate> templates,
                                             TemplateId selected_template_id) {
    return {shape.id,    shape.kind,           shape.locked,
            shape.style, std::move(templates), selected_template_id};
}

std::optional<FocusTarget> drawing_focus_target(const DrawingShape& shape, const ChartFrame& frame,
                                                const QRectF& item_scene_rect) {
    if (!is_drawable(shape))
        return std::nullopt;
    const KindSpec& spec = kind_spec(shape.kind);
    FocusTarget target{.anchor = frame.pixels.to_scene(anchor_plot_point(shape, frame)),
                       .gap = spec.panel_gap_px};
    if (spec.panel_bounds)
        target.bounds = spec.panel_bounds(shape, frame);
    else if (spec.form == GeometryForm::Anchor && !item_scene_rect.isEmpty())
        target.bounds = VerticalBounds::of(item_scene_rect);
    return target;
}

PanelPositionPlan drawing_focus_panel_position_plan(const FocusTarget& target, QSize panel,
                                                    QSize viewport, QPoint offset) {
    const Room across(viewport.width(), panel.width());
    const Room down(viewport.height(), panel.height());
    const double center_x = (target.bounds ? target.bounds->top : target.anchor).x();

    const QPoint placement(across.clamp(center_x - panel.width() / 2.0),
                           down.clamp(panel_top(target, panel.height(), down)));
    const QPoint dragged = placement + offset;
    return {.placement = placement,
            .position = {across.clamp(dragged.x()), down.clamp(dragged.y())},
            .lock_badge = drawing_focus_lock_badge_position(target.anchor, placement, viewport)};
}

// The places tried are the widget moved across, down or both to line up with a side of each cover
// or of the drawing. Rather than testing every pair of starts against every cover, the rows (the
// starts down) go from the one that could cost least, each row takes the first start across that
// is free in its own order of cost, and the search stops once no row left can do better. Of places
// that cost the same, the earlier start across wins, then the earlier start down.
QPoint position_clear_of(const QList<QRect>& covers, const QRect& widget, QSize viewport,
                         const QRect& drawing) {
    const bool covered =
        std::ranges::any_of(covers, [&](const QRect& c) { return c.intersects(widget); });
    const QRect room({}, viewport);
    if (!covered || room.isNull())
        return widget.topLeft();

    QList<int> lefts{widget.left()};
    QList<int> tops{widget.top()};
    for (const QRect& obstacle : covers + QList{drawing}) {
        const QRect padded = obstacle + (QMargins() + COVER_GAP_PX);
        lefts << padded.right() + 1 << padded.left() - widget.width();
        tops << padded.bottom() + 1 << padded.top() - widget.height();
    }
    std::optional<Span> hides_across;
    std::optional<Span> hides_down;
    if (!drawing.isNull()) {
        hides_across.emplace(across_of(drawing));
        hides_down.emplace(down_of(drawing));
    }
    const QList<Offer> across =
        offers_at(lefts, widget.left(), across_of(room), hides_across,
                  [&](int left) { return across_of({QPoint(left, widget.top()), widget.size()}); });
    QList<Offer> down = offers_at(tops, widget.top(), down_of(room), hides_down, [&](int top) {
        return down_of({QPoint(widget.left(), top), widget.size()});
    });
    if (across.isEmpty() || down.isEmpty())
        return widget.topLeft();

    QList<Offer> nearest = across;
    std::ranges::sort(nearest, {}, [](const Offer& o) { return std::pair(o.distance, o.rank); });
    QList<Offer> least_hidden = across;
    std::ranges::sort(least_hidden, {},
                      [](const Offer& o) { return std::tuple(o.hidden, o.distance, o.rank); });
    const int fewest_hidden = least_hidden.constFirst().hidden;
    const int shortest = nearest.constFirst().distance;
    const auto row_bound = [&](const Offer& row) {
        return std::pair(row.hidden * fewest_hidden, row.distance + shortest);
    };
    std::ranges::sort(down, {},
                      [&](const Offer& row) { return std::pair(row_bound(row), row.rank); });

    QList<std::pair<Span, Span>> covers_by_left;
    for (const QRect& cover : covers) {
        if (!cover.isNull())
            covers_by_left.append({across_of(cover), down_of(cover)});
    }
    std::ranges::sort(covers_by_left, {}, [](const auto& cover) { return cover.first.low; });

    // Hidden area, distance, then the ranks across and down.
    using Cost = std::tuple<int, int, int, int>;
    std::optional<Cost> best;
    QPoint best_place = widget.topLeft();
    Band band;
    for (const Offer& row : down) {
        if (best && row_bound(row) > std::pair(std::get<0>(*best), std::get<1>(*best)))
            break;
        band.fill(covers_by_left, row.span);
        for (const Offer& column : row.hidden > 0 ? least_hidden : nearest) {
            const Cost cost(column.hidden * row.hidden, column.distance + row.distance, column.rank,
                            row.rank);
            if (best && cost > *best)
                break;
            if (band.is_free(column.span)) {
                best = cost;
                best_place = {column.start, row.start};
                break;
            }
        }
    }
    return best_place;
}

QPoint PanelOffsets::saved_offset(const DrawingShape& shape) const {
    return shares_offset(shape) ? _of_strokes : _by_shape_id.value(shape.id);
}

void PanelOffsets::store(const DrawingShape& shape, QPoint dragged_to, QPoint placement) {
    (shares_offset(shape) ? _of_strokes : _by_shape_id[shape.id]) = dragged_to - placement;
}

void PanelOffsets::prune(const DrawingsPayload& payload) {
    _by_shape_id.removeIf([&](const auto& entry) { return !payload.find(entry.key()); });
    if (std::ranges::none_of(payload.shapes, shares_offset))
        _of_strokes = {};
}

} // namespace morvane::drawings
