// The lines of open positions: taking the host's lines, drawing them, and their drags.
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/pens.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"

#include <QGuiApplication>
#include <cmath>

namespace morvane {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;

// Where a movable and a locked line share a price, the movable one lies on top and gets the
// pointer.
constexpr double MOVABLE_Z = 140.0;
constexpr double LOCKED_Z = 135.0;

bool is_position_line(const DrawingShape& shape) {
    return shape.kind == drawings::ShapeKind::HLine &&
           drawings::shape_tag(shape) == drawings::ShapeTag::PositionLine;
}

bool is_level(const DrawingShape& shape) {
    const QString role = shape.style.choice(keys::ROLE);
    return role == "sl" || role == "tp";
}

// An entry line is locked whatever its own flag says.
bool is_locked(const DrawingShape& shape) {
    return shape.locked || shape.style.choice(keys::ROLE) == "entry";
}

} // namespace

void TradeMarksLayer::set_trade_positions_state(const drawings::DrawingsPayload& payload,
                                                bool silent) {
    drawings::DrawingsPayload kept;
    // A payload with version 0 counts as having none and takes the current one.
    kept.version = payload.version != 0 ? payload.version : drawings::DRAWINGS_VERSION;
    for (DrawingShape shape : payload.shapes) {
        if (!is_position_line(shape))
            continue;
        shape = drawings::normalize_shape(std::move(shape),
                                          {_canvas.panel_id(), _canvas.timeframe_seconds()});
        kept.shapes.append(shape);
    }
    // Equal lines cause neither a render nor a signal, so a host that answers the signal with the
    // same lines starts no loop.
    if (kept.shapes == _positions.shapes && kept.version == _positions.version)
        return;
    // Stored even if the render below is put off; the later render draws from here.
    _positions = std::move(kept);
    _render_trade_positions();
    if (!silent)
        _emit_positions();
}

void TradeMarksLayer::set_trade_position_profit_badges(const QList<ProfitBadgeUpdate>& updates) {
    QSet<QString> noted;
    for (const ProfitBadgeUpdate& update : updates) {
        // The entry is sought by shape id first, then by uid, and by ticket only when the update
        // has no uid.
        DrawingShape* entry = _position(update.id);
        if (!entry) {
            for (DrawingShape& shape : _positions.shapes) {
                if (shape.style.choice(keys::ROLE) != "entry")
                    continue;
                const QString uid = update.uid.trimmed();
                if (!uid.isEmpty()) {
                    if (shape.style.get(keys::UID).trimmed() == uid) {
                        entry = &shape;
                        break;
                    }
                    continue;
                }
                const QString account = shape.style.get(keys::ACCOUNT_KEY).trimmed();
                const QString wanted = update.account_key.trimmed();
                // The accounts must agree only if both are known: ticket 7 without an account
                // matches an update for ticket 7 of any account, but two different accounts do not
                // match. A ticket of 0 or less matches nothing.
                if (update.ticket > 0 && shape.style.get(keys::TICKET) == update.ticket &&
                    (account.isEmpty() || wanted.isEmpty() || account == wanted)) {
                    entry = &shape;
                    break;
                }
            }
        }
        // The lookup by id can also find a stop or target line, and those carry no badge.
        if (!entry || entry->style.choice(keys::ROLE) != "entry")
            continue;
        bool changed = false;
        const std::pair<drawings::StyleKey<QString>, const QString*> badge[] = {
            {keys::PROFIT_BADGE_TEXT, &update.text},
            {keys::PROFIT_BADGE_FILL, &update.fill},
            {keys::PROFIT_BADGE_STROKE, &update.stroke},
            {keys::PROFIT_BADGE_TEXT_COLOR, &update.text_color}};
        for (const auto& [key, value] : badge) {
            if (entry->style.get(key) != *value) {
                entry->style.set(key, *value);
                changed = true;
            }
        }
        if (changed) {
            // A set, so two updates that change the same entry lay its strip out once, after all
            // badges are written. Unlike a dragged price, a new badge is not signalled to the
            // host.
            noted.insert(entry->id.trimmed());
            if (auto line = _lines.find(entry->id.trimmed()); line != _lines.end())
                line->state.reset();
        }
    }
    for (const QString& id : noted)
        _sync_managed_trade_overlay_item(id);
}

DrawingShape* TradeMarksLayer::_position(const QString& raw_id) {
    const QString id = raw_id.trimmed();
    if (id.isEmpty())
        return nullptr;
    // The later of two shapes with one id is the one drawn.
    for (auto shape = _positions.shapes.rbegin(); shape != _positions.shapes.rend(); ++shape) {
        if (shape->id.trimmed() == id)
            return &*shape;
    }
    return nullptr;
}

const DrawingShape* TradeMarksLayer::_position(const QString& id) const {
    // The other overload changes nothing itself, so casting const away only shares its search.
    return const_cast<TradeMarksLayer*>(this)->_position(id);
}

bool TradeMarksLayer::scene_hits_movable_trade_position(QPointF scene_pos) const {
    // Goes through all items at the point, not just the topmost, so a movable line beneath another
    // item counts too.
    for (const QGraphicsItem* item : _canvas.plot().plot_scene().items(scene_pos)) {
        for (const Line& line : _lines) {
            if (line.item == item && line.item->movable())
                return true;
        }
    }
    return false;
}

void TradeMarksLayer::_render_trade_positions() {
    // A rebuild now could remove the strip under a click, so it is only noted here and made up for
    // later.
    if (managed_trade_action_interaction_active()) {
        _render_deferred = true;
        return;
    }
    _render_deferred = false;
    QHash<QString, const DrawingShape*> wanted;
    QStringList order;
    for (const DrawingShape& shape : _positions.shapes) {
        const QString id = shape.id.trimmed();
        if (id.isEmpty())
            continue;
        // With the ids A, B, A the order is A, B, and A is drawn from the third shape, the same
        // one that _position finds. The pointers lead into _positions.shapes, which must not
        // change during this pass.
        if (!wanted.contains(id))
            order.append(id);
        wanted.insert(id, &shape);
    }
    for (auto line = _lines.begin(); line != _lines.end();) {
        if (wanted.contains(line.key())) {
            ++line;
            continue;
        }
        _remove_line(*line);
        line = _lines.erase(line);
    }
    for (const QString& id : order) {
        if (auto line = _lines.find(id); line != _lines.end())
            _update_line(*line, *wanted.value(id));
        else
            _create_line(*wanted.value(id));
    }
    // Done once all lines stand, since strips are laid out with regard to each other.
    refresh_managed_trade_overlays(true);
}

void TradeMarksLayer::_style_line(plot::GuideLineItem& item, const DrawingShape& shape) const {
    QPen pen = drawings::shape_pen(shape, _canvas.theme());
    pen.setWidthF(std::max(1.0, pen.widthF()));
    item.set_pen(pen);
    // The same pen for hovering, so the pointer does not change the line's look.
    item.set_hover_pen(pen);
    item.set_movable(!is_locked(shape));
    item.setZValue(is_locked(shape) ? LOCKED_Z : MOVABLE_Z);
}

void TradeMarksLayer::_create_line(const DrawingShape& shape) {
    const QString id = shape.id.trimmed();
    Line line;
    line.item = new plot::GuideLineItem(_canvas.plot(), Qt::Horizontal,
                                        plot::GuideLineItem::Interactive::Yes);
    _style_line(*line.item, shape);
    // A price that is not finite puts the line at 0. The value is set before the signals are
    // connected, so this first placing is not taken for a drag.
    line.item->set_value(std::isfinite(shape.price()) ? shape.price() : 0.0);
    line.last_price = shape.price();
    line.shape = shape;
    // The handlers capture the id and look the line up anew, because the local Line is copied into
    // the table and may be gone from it later.
    connect(line.item, &plot::InfiniteLine::position_changed, this,
            [this, id] { _on_line_moved(id); });
    connect(line.item, &plot::GuideLineItem::released, this,
            [this, id](bool moved) { _on_line_released(id, moved); });
    connect(line.item, &plot::GuideLineItem::pressed, this,
            [this] { _canvas.interaction().mark_active(); });
    line.strip = _add_strip(id);
    _lines.insert(id, line);
}

// A line that the host sends as it is drawn is left alone.
void TradeMarksLayer::_update_line(Line& line, const DrawingShape& shape) {
    // The item's value is checked as well, because a drag writes to _positions and not to
    // line.shape. A line dragged from 1.10 to 1.20 that the host sends at 1.10 again has an equal
    // shape, yet must go back.
    if (shape == line.shape && line.item->value() == shape.price())
        return;
    line.shape = shape;
    line.state.reset();
    const double price = std::isfinite(shape.price()) ? shape.price() : 0.0;
    if (line.item->value() != price)
        line.item->set_value(price);
    _style_line(*line.item, shape);
    line.last_price = price;
}

void TradeMarksLayer::_remove_line(Line& line) {
    if (line.strip) {
        // Ends a press while the strip can still tell the owner, which would otherwise go on
        // counting it as pressed.
        line.strip->cancel_press();
        line.strip->discard();
    }
    line.item->cancel_drag();
    line.item->discard();
}

void TradeMarksLayer::_on_line_moved(const QString& id) {
    auto line = _lines.find(id);
    if (line == _lines.end())
        return;
    _canvas.interaction().mark_active();
    // Does nothing after the first step of a drag, so the mode is announced once.
    _begin_line_move(id);
    const double live = line->item->value();
    if (std::isfinite(live))
        _write_line_price(id, live, false);
    _sync_managed_trade_overlay_item(id);
}

void TradeMarksLayer::_on_line_released(const QString& id, bool moved) {
    // A click without movement writes no price and tells the host nothing; it only ends a move
    // that had begun.
    if (!moved) {
        if (_moving_id == id)
            _end_line_move(id);
        return;
    }
    const auto line = _lines.constFind(id);
    // The price is written before the move ends, as ending it may run a render that was put off,
    // and that draws from _positions.
    if (line != _lines.cend() && std::isfinite(line->item->value()))
        _write_line_price(id, line->item->value(), true);
    _end_line_move(id);
    _emit_positions();
}

// While the button is held the text keeps its old amount; the new one shows once let go.
void TradeMarksLayer::_write_line_price(const QString& id, double price, bool with_label) {
    DrawingShape* shape = _position(id);
    if (shape) {
        shape->geometry = drawings::AtPrice{price};
        // Only stop and target lines have a text that depends on their own price; it is worked out
        // against their entry line.
        if (with_label && is_level(*shape)) {
            const DrawingShape* entry = trade_position_entry_shape(_positions.shapes, *shape);
            shape->style.set(keys::TEXT, trade_position_live_level_label(
                                             *shape, entry, price, _canvas.price_format(), _specs));
        }
    }
    if (auto line = _lines.find(id); line != _lines.end()) {
        line->last_price = price;
        line->state.reset();
    }
}

void TradeMarksLayer::_begin_line_move(const QString& id) {
    if (id.isEmpty() || _moving_id == id)
        return;
    _moving_id = id;
    _canvas.interaction().set_active(Activity::TradeLineDrag, true);
    Q_EMIT trade_tool_mode_changed("trade_line_drag", true);
}

void TradeMarksLayer::_end_line_move(const QString& id) {
    if (_moving_id != id)
        return;
    // Cleared before the signal, so a listener finds the move already over.
    _moving_id.clear();
    _canvas.interaction().set_active(Activity::TradeLineDrag, false);
    _canvas.interaction().clear_if_idle_after(0ms);
    Q_EMIT trade_tool_mode_changed("trade_line_drag", false);
    // A render that was put off is caught up first, so that the strip is then laid out among the
    // current lines.
    _flush_deferred_trade_positions_render_if_idle();
    _sync_managed_trade_overlay_item(id);
}

void TradeMarksLayer::_emit_positions() {
    // Sends the whole set of lines with the symbol, not just the one that changed.
    Q_EMIT trade_positions_changed(_canvas.context().symbol, _positions);
}

} // namespace morvane
