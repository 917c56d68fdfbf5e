/*
 * Runs two pointer gestures that share one temporary ruler. When armed, a drag from entry to stop
 * ends in a trade request; when not armed, a press in cursor mode just measures. The ruler's magic
 * flag tells the two apart, and the drag record exists only for the trade gesture. Presses create
 * this state, moves update it, and release, cancel or interrupt takes it down. The cursor is
 * derived from the same state, so it is refreshed after each change.
 */
#include "chart/trade_marks/ui/magic_gesture.h"

#include "base/theming/icons.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/items/item_factory.h"
#include "chart/drawings/ui/magnet.h"
#include "chart/trade_marks/strip_layout_policy.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"

#include <QGraphicsPixmapItem>
#include <cmath>

namespace morvane {
namespace {

constexpr double ICON_Z = 146.0;
constexpr int ICON_SIZE = 18;
constexpr int CURSOR_SIZE = 20;
constexpr char RULER_ID[] = "__transient_ruler__";

} // namespace

MagicGesture::MagicGesture(ChartCanvas& canvas, const drawings::Magnet& magnet,
                           TradeMarksLayer& layer)
    : _canvas(canvas), _magnet(magnet), _layer(layer) {
    _icon = new QGraphicsPixmapItem();
    _icon->setZValue(ICON_Z);
    _icon->hide();
    canvas.plot().plot_scene().addItem(_icon);
}

MagicGesture::~MagicGesture() = default;

// Any order type other than stop or limit, after trimming and lower-casing, becomes "market". The
// armed flag is set before cancel() because the cursor refresh in there reads it.
void MagicGesture::set_armed(bool armed, const QString& order_type) {
    const QString type = order_type.trimmed().toLower();
    _order_type = type == "stop" || type == "limit" ? type : QString("market");
    _armed = armed;
    if (!armed)
        cancel(false);
    refresh_cursor();
}

// Ends the trade drag and its ruler, but leaves a measuring ruler in place and does not change the
// armed flag. A caller that wants the tool off must clear that flag itself.
void MagicGesture::cancel(bool notify) {
    const bool was_held = _drag.has_value();
    _drag.reset();
    _canvas.interaction().set_active(Activity::MagicDrag, false);
    if (_ruler && _ruler->magic)
        _end_ruler(false);
    _show_icon(std::nullopt);
    refresh_cursor();
    if (notify)
        _layer.report_tool_mode("magic", false);
    if (was_held)
        _canvas.interaction().clear_if_idle_after(0ms);
}

bool MagicGesture::_can_start_at(QPointF scene_pos) const {
    return _canvas.plot_data_scene_rect().contains(scene_pos) &&
           !_canvas.is_in_price_scale_area(scene_pos);
}

// The price straight under the pointer, without the magnet; nothing while the plot has no area or
// the result is not finite.
std::optional<double> MagicGesture::_price_at(QPointF scene_pos) const {
    const plot::Mapping& mapping = _canvas.mapping();
    if (mapping.area.isEmpty())
        return std::nullopt;
    const double price = mapping.plot_y(scene_pos.y());
    return std::isfinite(price) ? std::optional(price) : std::nullopt;
}

bool MagicGesture::press(const PointerEvent& event) {
    if (!event.is_left() || event.double_click || !_can_start_at(event.scene_pos))
        return false;
    if (_armed) {
        const auto price = _price_at(event.scene_pos);
        if (!price)
            return false;
        // Entry and stop start equal, so a release without movement describes no trade.
        _drag = Drag{event.scene_pos, *price, *price};
        _canvas.interaction().set_active(Activity::MagicDrag, true);
        _canvas.interaction().mark_active();
        _start_ruler(event.scene_pos, true);
        _show_icon(event.scene_pos);
        return true;
    }
    if (_canvas.tool_mode() == ToolMode::Cursor) {
        _start_ruler(event.scene_pos, false);
        // Over an empty plot area no ruler is placed, and the press is then left to other
        // handlers.
        return _ruler.has_value();
    }
    return false;
}

bool MagicGesture::move(const PointerEvent& event) {
    if (_drag) {
        const auto price = _price_at(event.scene_pos);
        if (!price)
            return false;
        const QPointF travel = event.scene_pos - _drag->start_scene;
        // Movement along either axis starts the drag, and the flag stays set after that.
        if (std::abs(travel.x()) >= START_DISTANCE || std::abs(travel.y()) >= START_DISTANCE)
            _drag->started = true;
        _drag->stop = *price;
        _canvas.interaction().mark_active();
        _move_ruler(event.scene_pos);
        // The icon stays at the start of the drag to mark the entry, while the ruler's far end
        // follows the pointer.
        _show_icon(_drag->start_scene);
        return true;
    }
    if (_ruler && !_ruler->magic) {
        _move_ruler(event.scene_pos);
        return true;
    }
    return false;
}

bool MagicGesture::release(const PointerEvent& event) {
    if (!event.is_left())
        return false;
    if (_drag) {
        // A release over the trade box has called the gesture off before it comes here.
        _finish();
        return true;
    }
    if (_ruler && !_ruler->magic) {
        _end_ruler(true);
        return true;
    }
    return false;
}

// Strips and the stops and targets of positions take their own presses; entry lines are left to
// the bracket drag.
bool MagicGesture::claims(QPointF scene_pos) const {
    return _layer.scene_hits_managed_trade_action(scene_pos) ||
           _layer.scene_hits_movable_trade_position(scene_pos);
}

// Cancelling a trade drag already removes its ruler, so the second test then finds nothing. It is
// there for a measuring ruler, which cancel() leaves alone.
void MagicGesture::interrupt() {
    if (_drag)
        cancel(false);
    if (_ruler)
        _end_ruler(true);
}

void MagicGesture::_finish() {
    // Copied first, because cancel() resets the record.
    const Drag drag = *_drag;
    cancel(false);
    // A purely horizontal drag can count as started yet has no distance between entry and stop. It
    // asks for nothing, and the tool stays armed for another try.
    const bool request = drag.started && std::isfinite(drag.entry) && std::isfinite(drag.stop) &&
                         std::abs(drag.entry - drag.stop) > 1e-9;
    if (!request)
        return;
    // Disarmed before the signal, so directly connected receivers find the gesture finished. The
    // cursor is refreshed afterwards from whatever state they leave.
    _armed = false;
    Q_EMIT _layer.magic_trade_requested(drag.entry, drag.stop, _order_type);
    refresh_cursor();
    _layer.report_tool_mode("magic", false);
}

// The order sets the priority: a price scale drag overrides the armed cursor, which overrides the
// measuring arrow. With none of them, the canvas gets its default choice back.
void MagicGesture::refresh_cursor() {
    QWidget* viewport = _canvas.plot().viewport();
    if (!viewport)
        return;
    if (_canvas.interaction().is_active(Activity::PriceScaleDrag))
        return _canvas.set_cursor(Qt::SizeVerCursor);
    if (_armed)
        return viewport->setCursor(_magic_cursor());
    if (_ruler && !_ruler->magic)
        return _canvas.set_cursor(Qt::ArrowCursor);
    _canvas.set_cursor(std::nullopt);
}

QCursor MagicGesture::_magic_cursor() {
    // One drawing, in the ink of each theme: dark on light charts, gold on dark ones.
    const bool light = _canvas.theme() == ThemeMode::Light;
    const QString key = light ? "light" : "dark";
    if (const auto cached = _cursors.constFind(key); cached != _cursors.cend())
        return *cached;
    const QPixmap image =
        tinted_icon("trade_magic_cursor", light ? QColor("#111827") : QColor("#d4af37"))
            .pixmap(CURSOR_SIZE, CURSOR_SIZE);
    // The arrow remains if the icon gives no image, and it is cached like a drawn cursor, so the
    // icon is not requested again for that theme.
    QCursor cursor(Qt::ArrowCursor);
    if (!image.isNull()) {
        const auto spot = [](double share, int size) {
            // The hot spot is given as a share of the image and clamped to its pixels. For a 20 by
            // 20 image it lies at 14, 4, from 14.4 and 4.4 rounded.
            return std::clamp(static_cast<int>(std::lround(share * size)), 0, size - 1);
        };
        cursor = QCursor(image, spot(0.72, image.width()), spot(0.22, image.height()));
    }
    _cursors.insert(key, cursor);
    return cursor;
}

void MagicGesture::_show_icon(std::optional<QPointF> scene_pos) {
    if (!_icon)
        return;
    if (!scene_pos) {
        _icon->hide();
        return;
    }
    const bool light = _canvas.theme() == ThemeMode::Light;
    const QPixmap image =
        tinted_icon("magic", light ? QColor(TRADE_PREVIEW_COLOR) : QColor("#d4af37"))
            .pixmap(ICON_SIZE, ICON_SIZE);
    if (image.isNull()) {
        _icon->hide();
        return;
    }
    _icon->setPixmap(image);
    // Shifts the image by half its size so that its centre, not its corner, sits on the given
    // position.
    _icon->setOffset(-image.width() / 2.0, -image.height() / 2.0);
    _icon->setPos(*scene_pos);
    _icon->show();
}

std::optional<drawings::Anchor> MagicGesture::_ruler_point(QPointF scene_pos, bool magic) const {
    const plot::Mapping& mapping = _canvas.mapping();
    if (mapping.area.isEmpty())
        return std::nullopt;
    const QPointF plot_point = mapping.to_plot(scene_pos);
    // The stop of a trade is where the trader points, never a candle's price.
    if (magic)
        return drawings::frame_of(_canvas).anchor_at(plot_point);
    return _magnet.snap_point(plot_point);
}

void MagicGesture::_start_ruler(QPointF scene_pos, bool magic) {
    const auto point = _ruler_point(scene_pos, magic);
    if (!point)
        return;
    drawings::ShapeStyle style =
        drawings::default_shape_style(drawings::ShapeKind::Ruler, _canvas.theme());
    if (magic)
        style.set(drawings::keys::STROKE_COLOR, TRADE_PREVIEW_COLOR);
    drawings::DrawingShape shape;
    shape.id = RULER_ID;
    shape.kind = drawings::ShapeKind::Ruler;
    shape.owner_slot = _canvas.panel_id();
    shape.locked = true;
    shape.style = style;
    // Both ends start at the same point; later moves replace only the second one.
    shape.geometry = drawings::TwoPoints{*point, *point};
    // Must be set before the cursor refresh and the rendering below, as both read it. The item is
    // still null, which makes the first rendering create it.
    _ruler = Ruler{magic, shape, nullptr};
    _canvas.interaction().set_active(Activity::TransientRuler, true);
    if (_hide_crosshair)
        _hide_crosshair();
    refresh_cursor();
    _render_ruler();
}

void MagicGesture::_move_ruler(QPointF scene_pos) {
    const auto point = _ruler ? _ruler_point(scene_pos, _ruler->magic) : std::nullopt;
    if (!point)
        return;
    auto ends = std::get<drawings::TwoPoints>(_ruler->shape.geometry);
    ends.second = *point;
    _ruler->shape.geometry = ends;
    _render_ruler();
}

void MagicGesture::_end_ruler(bool restore_cursor) {
    // Reset before the cursor refresh, which would otherwise still choose the measuring arrow.
    _ruler.reset();
    _canvas.interaction().set_active(Activity::TransientRuler, false);
    _canvas.interaction().clear_if_idle_after(0ms);
    if (restore_cursor) {
        refresh_cursor();
        // While the trade tool is armed the crosshair stays hidden, even though the ruler is gone.
        if (_show_crosshair && !_armed)
            _show_crosshair();
    }
}

// Needs a ruler to be set. The first call creates the drawing item and later ones update it, so a
// drag does not build a new item for every move.
void MagicGesture::_render_ruler() {
    const drawings::ItemStatePlan state{.selected = true, .pen_selected = true};
    if (!_ruler->item)
        _ruler->item = drawings::create_drawing_item(_canvas, _ruler->shape, state);
    else
        _ruler->item->show(_ruler->shape, state);
}

} // namespace morvane
