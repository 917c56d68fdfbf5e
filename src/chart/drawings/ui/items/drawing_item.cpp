#include "chart/drawings/ui/items/drawing_item.h"

#include "chart/drawings/style/pens.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/items/selection_glow_item.h"
#include "chart/plot/ui/region_handle.h"
#include "chart/plot/ui/region_item.h"

#include <QFontMetricsF>
#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr int SHAPE_ID_KEY = 0;
constexpr double DEPTH_PER_STACK_POSITION = 1e-8;
constexpr double BELOW_HANDLES = -1.0;
constexpr double BADGE_DEPTH = 210.0;
constexpr double SELECTED_BADGE_DEPTH = 214.0;

constexpr double HANDLE_DIAMETER_PX = 16.0;
constexpr double MAX_HANDLE_DIAMETER_PX = 24.0;
constexpr double REFERENCE_DPI = 96.0;

// Handles grow with the font and with the density of the screen.
double handle_diameter(const QWidget& widget) {
    const double diameter = std::max({HANDLE_DIAMETER_PX, QFontMetricsF(widget.font()).height(),
                                      HANDLE_DIAMETER_PX * widget.logicalDpiX() / REFERENCE_DPI});
    return std::min(diameter, MAX_HANDLE_DIAMETER_PX);
}

bool looks_alike(const DrawingShape& left, const DrawingShape& right) {
    return left.kind == right.kind && left.style == right.style && left.text == right.text;
}

} // namespace

DrawingItem::~DrawingItem() {
    // Children before their parent.
    for (auto part = _parts.rbegin(); part != _parts.rend(); ++part)
        part->item->discard();
}

QString DrawingItem::shape_id_of(const QGraphicsItem& item) {
    return item.topLevelItem()->data(SHAPE_ID_KEY).toString();
}

QRectF DrawingItem::scene_rect() const {
    return _parts.empty() ? QRectF() : main_part().boundingRect();
}

void DrawingItem::show(const DrawingShape& shape, const ItemStatePlan& state) {
    const bool same_look = state == _state && looks_alike(shape, _shape);
    _shape = shape;
    _state = state;
    if (!same_look)
        _restyle();
    follow_bars();
}

void DrawingItem::set_state(const ItemStatePlan& state) {
    if (std::exchange(_state, state) != state)
        follow_appearance();
}

void DrawingItem::set_stack_position(std::size_t position) {
    if (std::exchange(_stack_position, position) != position)
        _stack_parts();
}

void DrawingItem::follow_appearance() {
    _restyle();
    follow_view();
}

void DrawingItem::follow_bars() {
    place();
    follow_view();
}

void DrawingItem::follow_view() {
    place_in_view();
    if (_glow)
        _glow->set_outline(_state.shadow_active ? outline() : QPainterPath());
}

bool DrawingItem::is_handle(const QGraphicsItem& part) const {
    return qobject_cast<const plot::RegionHandle*>(part.toGraphicsObject()) != nullptr;
}

void DrawingItem::style_line(plot::StrokedItem& line) const {
    line.set_pen(pen());
    line.set_hover_pen(guide_pen(_shape, _canvas.theme(), !_state.managed_trade_shape));
    line.set_movable(_state.can_move);
}

void DrawingItem::style_region(plot::RegionItem& region) const {
    style_line(region);
    region.set_handles_visible(_state.can_edit);
    if (_state.can_edit) {
        region.set_handle_style(handle_diameter(_canvas.plot()),
                                _canvas.appearance().palette().selection);
    }
}

void DrawingItem::report_edits_of(plot::RegionItem& region) {
    connect(&region, &plot::RegionItem::change_started, this,
            [this, &region] { Q_EMIT edit_started(region.dragging()); });
    connect(&region, &plot::RegionItem::changed, this, &DrawingItem::edit_moved);
    connect(&region, &plot::RegionItem::change_finished, this, &DrawingItem::edit_finished);
}

ChartFrame DrawingItem::frame() const {
    return frame_of(_canvas);
}

QPen DrawingItem::pen() const {
    return guide_pen(_shape, _canvas.theme(), _state.pen_selected);
}

void DrawingItem::_add_part(plot::PlotItem* item, Level level) {
    if (level == Level::Over) {
        item->setParentItem(&main_part());
        item->setZValue(BELOW_HANDLES);
    }
    _parts.push_back({item, level});
}

void DrawingItem::_restyle() {
    restyle();
    if (_state.shadow_active) {
        if (!_glow)
            _glow = add_part(new SelectionGlowItem(_canvas.plot()), Level::Under);
        _glow->set_look(_canvas.appearance().palette().selection, pen().widthF());
    }
    for (const Part& part : _parts) {
        // A child has its parent's opacity already.
        if (!part.item->parentItem())
            part.item->setOpacity(_state.opacity);
        // What lies under a drawing is larger than it, and must not decide what a press hits.
        if (part.level != Level::Under)
            part.item->setData(SHAPE_ID_KEY, _shape.id);
    }
    _stack_parts();
}

void DrawingItem::_stack_parts() {
    const double lift = DEPTH_PER_STACK_POSITION * static_cast<double>(_stack_position);
    const double badge_depth = _state.pen_selected ? SELECTED_BADGE_DEPTH : BADGE_DEPTH;
    for (const Part& part : _parts) {
        if (part.level == Level::OnAxis)
            part.item->setZValue(badge_depth + lift);
        else if (part.level != Level::Over)
            part.item->setZValue(_state.item_depth(part.level == Level::Under ? -1 : 0) + lift);
    }
}

} // namespace morvane::drawings
