/*
 * Handles the drag that starts on a trade's entry line and ends by writing a stop or target level.
 * A press records the source line, its side and its entry price. Each move then updates the price
 * and role in that record, and the release hands them to the layer. The optional drag record is
 * the only sign that the gesture is held, so move and release do nothing without it. Every way out
 * hides the preview and clears the canvas activity.
 */
#include "chart/trade_marks/ui/bracket_gesture.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/magnet.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/trade_marks/bracket_policy.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"

#include <cmath>

namespace morvane {
namespace {

constexpr double PREVIEW_Z = 145.0;

// Any role but "sl", an empty one included, gets the target's colour. The cosmetic pen keeps its
// width at any zoom, and the dash lengths count in pen widths: two drawn, four blank.
QPen bracket_pen(const QString& role) {
    QPen pen(QColor(role == "sl" ? "#FF3B30" : "#34C759"), 1.0);
    pen.setCosmetic(true);
    pen.setDashPattern({2, 4});
    return pen;
}

} // namespace

BracketGesture::BracketGesture(ChartCanvas& canvas, const drawings::Magnet& magnet,
                               TradeMarksLayer& layer)
    : _canvas(canvas),
      _magnet(magnet),
      _layer(layer),
      _preview(new plot::GuideLineItem(canvas.plot(), Qt::Horizontal,
                                       plot::GuideLineItem::Interactive::No)) {
    _preview->setZValue(PREVIEW_Z);
}

bool BracketGesture::press(const PointerEvent& event) {
    if (!event.is_left() || _drag || !is_navigation_tool(_canvas.tool_mode()) ||
        _canvas.interaction().is_active(Activity::Draft) ||
        _canvas.is_in_price_scale_area(event.scene_pos))
        return false;
    // The tests above leave the press to other handlers when a drag is already held, a drawing is
    // in progress or the pointer is over the price scale.
    const auto source = _layer.trade_entry_shape_at_scene_pos(event.scene_pos);
    if (!source)
        return false;
    const double entry = std::isfinite(source->price()) ? source->price() : 0.0;
    const std::int64_t order_ticket = source->style.get(drawings::keys::ORDER_TICKET);
    // An order ticket takes precedence over the position ticket, and zero means there is none.
    const std::int64_t ticket =
        order_ticket != 0 ? order_ticket : source->style.get(drawings::keys::TICKET);
    QString symbol = source->style.get(drawings::keys::SYMBOL).trimmed();
    if (symbol.isEmpty())
        symbol = _canvas.context().symbol.trimmed();
    // All three are checked before any state changes, so a refused press leaves nothing to undo.
    if (!(entry > 0.0) || ticket <= 0 || symbol.isEmpty())
        return false;

    _drag = Drag{source->id.trimmed(), trade_bracket_drag_side_for_style(*source), entry, entry, {},
                 event.scene_pos};
    _show_preview(std::nullopt, {});
    _canvas.interaction().set_active(Activity::TradeBracketDrag, true);
    _canvas.interaction().mark_active();
    _layer.report_tool_mode("trade_bracket_drag", true);
    return true;
}

bool BracketGesture::move(const PointerEvent& event) {
    if (!_drag || _canvas.mapping().area.isEmpty())
        return false;
    _canvas.interaction().mark_active();
    // Once set, the flag stays set, so the pointer may come back close to its start and still
    // adjust the level. Moves below the distance are consumed without showing a preview.
    if (std::abs(event.scene_pos.y() - _drag->start_scene.y()) >= START_DISTANCE)
        _drag->started = true;
    if (!_drag->started)
        return true;
    double price = _magnet.snap_point(_canvas.mapping().to_plot(event.scene_pos)).price;
    if (!std::isfinite(price))
        price = _canvas.mapping().plot_y(event.scene_pos.y());
    _drag->price = price;
    // The role is worked out anew on every move, so crossing the entry price can swap stop and
    // target within one drag.
    _drag->role = trade_bracket_role_for_price(_drag->side, _drag->entry, price);
    _show_preview(price, _drag->role);
    return true;
}

bool BracketGesture::release(const PointerEvent& event) {
    if (!_drag || !event.is_left())
        return false;
    // The record is taken out first, so held() is already false while the canvas and the layer are
    // being called.
    const Drag drag = *std::exchange(_drag, std::nullopt);
    _show_preview(std::nullopt, {});
    _canvas.interaction().set_active(Activity::TradeBracketDrag, false);
    _canvas.interaction().clear_if_idle_after(0ms);
    _layer.report_tool_mode("trade_bracket_drag", false);
    // The level comes from the last move, not from the release position. A plain click never sets
    // started and so writes nothing.
    if (drag.started && !drag.role.isEmpty() && std::isfinite(drag.price) && drag.price > 0.0)
        _layer.write_bracket_level(drag.source_id, drag.role, drag.price);
    return true;
}

// Can be called with no drag held: the clean-up is repeatable, and the layer is told only if a
// drag really ended.
void BracketGesture::cancel(bool notify) {
    const bool was_held = std::exchange(_drag, std::nullopt).has_value();
    _show_preview(std::nullopt, {});
    _canvas.interaction().set_active(Activity::TradeBracketDrag, false);
    if (was_held && notify)
        _layer.report_tool_mode("trade_bracket_drag", false);
}

void BracketGesture::interrupt() {
    cancel(true);
}

void BracketGesture::_show_preview(std::optional<double> price, const QString& role) {
    if (!price) {
        _preview->hide();
        return;
    }
    const QPen pen = bracket_pen(role);
    _preview->set_pen(pen);
    _preview->set_hover_pen(pen);
    _preview->set_value(*price);
    _preview->show();
}

} // namespace morvane
