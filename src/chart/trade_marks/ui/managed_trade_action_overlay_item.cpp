/*
 * Draws the strip of one trade line and turns clicks on it into calls to its owner. Each layout
 * pass asks the owner for the state, gathers all it depends on into an Inputs record and stops
 * early when that equals the last one; otherwise it lays the strip out, settles collisions with
 * its neighbours and shows or hides the item. Painting copies a kept pixmap: _picture_stale forces
 * a new one, while _layout_unpainted only asks for a comparison. The mouse handlers work on the
 * same _layout that is painted. Calls that may make the owner rebuild the strips come last in
 * their methods.
 */
#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"

#include "chart/canvas/ui/chart_canvas.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace morvane {
namespace {

constexpr double RADIUS = 6.0;
constexpr double MENU_RADIUS = 8.0;
constexpr double TEXT_INSET = 7.0;
constexpr char CARET[] = " \u25BE";

struct Palette {
    QColor background;
    QColor text;
    QColor border;
    QColor accent;
};

// The same strip elsewhere is the same picture.
StripLayout moved_to_origin(StripLayout layout, QPointF origin) {
    // A strip with its corner at (300, 80) and its label at (310, 80) becomes one at (0, 0) with
    // the label at (10, 0), wherever on the chart it lay.
    const QPointF by = -origin;
    for (QRectF* rect : {&layout.label, &layout.menu}) {
        // An empty rectangle stays untouched, or an absent menu would compare unequal after each
        // pan.
        if (!rect->isEmpty())
            rect->translate(by);
    }
    for (auto* list : {&layout.buttons, &layout.menu_entries}) {
        for (StripRect& entry : *list)
            entry.rect.translate(by);
    }
    // The limit is levelled rather than shifted: it does not show in the picture, and a pan
    // changes its distance from the strip.
    layout.left_limit = 0.0;
    return layout;
}

Palette palette_for(ThemeMode theme, const QString& line_color) {
    QColor accent(line_color);
    // Text that Qt cannot read as a colour, the empty string included, gives an invalid QColor.
    if (!accent.isValid())
        accent = QColor(TRADE_PREVIEW_COLOR);
    if (theme == ThemeMode::Light)
        return {QColor(255, 255, 255, 238), QColor("#111827"), QColor(17, 24, 39, 36), accent};
    return {QColor(16, 19, 22, 232), QColor("#f8fafc"), QColor(255, 255, 255, 34), accent};
}

} // namespace

ManagedTradeActionOverlayItem::ManagedTradeActionOverlayItem(ChartCanvas& canvas, StripOwner& owner,
                                                             QString shape_id)
    : PlotItem(canvas.plot()),
      _canvas(canvas),
      _owner(owner),
      _shape_id(std::move(shape_id)),
      _theme(canvas.theme()),
      _font(QApplication::font()) {
    // The widths in _text_widths are keyed by text alone, so the font must stay as set here unless
    // that table is emptied too.
    _font.setPointSizeF(8.5);
    _font.setBold(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setZValue(Z);
    hide();
    // The owner lays all strips out at once when the window moves, which spares each of them
    // gathering the others.
    disconnect(&canvas.plot().view_box(), &plot::ViewBox::mapping_changed, this, nullptr);
}

void ManagedTradeActionOverlayItem::set_theme(ThemeMode theme) {
    if (theme == _theme)
        return;
    // The theme changes colours only, so the picture is drawn anew without a layout pass.
    _theme = theme;
    _picture_stale = true;
    update();
}

void ManagedTradeActionOverlayItem::sync_geometry() {
    lay_out_among(_owner.sibling_overlay_items(*this));
}

StripNeighbour ManagedTradeActionOverlayItem::as_neighbour() const {
    // A strip that is not shown gives its id and role with empty rectangles, not the place it last
    // had.
    if (!isVisible() || _layout.is_empty())
        return {_shape_id, _role, {}, {}};
    return {_shape_id, _role, _layout.label, _layout.body()};
}

void ManagedTradeActionOverlayItem::lay_out_among(const std::vector<StripNeighbour>& others,
                                                  std::optional<std::size_t> winners_key) {
    // Read before _layout is replaced, as the end of the pass needs it to tell whether a menu
    // closed.
    const bool menu_was_open = _layout.menu_open;
    const StripState previous_state = _state;
    _state = _owner.managed_trade_overlay_state(_shape_id);
    _role = _state.role;
    const StripPlace place{_canvas.plot_data_scene_rect(), _canvas.right_axis_scene_rect(),
                           _state.visible ? _canvas.scene_y_for_price(_state.price) : std::nullopt,
                           _canvas.controls_floor()};
    // A menu that the owner holds open counts as closed once the state has no actions for it; the
    // end of the pass then reports that to the owner.
    const bool menu_open =
        !_state.menu_actions.isEmpty() && _owner.managed_trade_menu_is_open(_shape_id);
    // Only the strips that go before this one enter the key, so a move of a later one does not
    // cause a new layout here. A key handed in has to be folded the same way, or equal inputs
    // would look different.
    if (!winners_key) {
        const StripNeighbour self(_shape_id, _role, {}, {});
        winners_key = 0;
        for (const StripNeighbour& other : others) {
            if (strip_goes_before(other, self))
                winners_key = fold_winner_place(*winners_key, other);
        }
    }
    Inputs inputs{_state, place.plot, place.axis, place.y, place.floor, menu_open, *winners_key};
    // Leaves the layout, the visibility and both paint flags as they are. Code that alters _layout
    // by hand therefore has to see that the next pass is not skipped.
    if (_inputs == inputs)
        return;
    _inputs = std::move(inputs);
    _layout = lay_out_strip(_state, place, menu_open,
                            [this](const QString& text) { return _text_width(text); });
    _layout_unpainted = true;
    if (!_layout.is_empty())
        resolve_label_collisions(_layout, _shape_id, _role, others);

    // Actions and colours are painted from _state, so a layout that came out equal would hide
    // their change from paint. The label's texts are painted from _layout and need no check here.
    if (_state.actions != previous_state.actions ||
        _state.menu_actions != previous_state.menu_actions ||
        _state.line_color != previous_state.line_color ||
        _state.label_color != previous_state.label_color ||
        _state.label_pnl_color != previous_state.label_pnl_color)
        _picture_stale = true;
    if (_layout.is_empty()) {
        _layout = {};
        set_bounds({});
        hide();
    } else {
        set_bounds(_layout.bounds());
        show();
    }
    // Set once _layout is final, because itemChange picks the height from _layout.menu_open and
    // overrides the value passed in.
    setZValue(_layout.menu_open ? MENU_Z : Z);
    // Last, as the owner may answer by rebuilding the lines, this strip among them.
    if (menu_was_open && !_layout.menu_open)
        _owner.set_managed_trade_menu_open(_shape_id, false);
}

double ManagedTradeActionOverlayItem::_text_width(const QString& text) {
    if (const auto known = _text_widths.constFind(text); known != _text_widths.cend())
        return *known;
    const double width = QFontMetricsF(_font).horizontalAdvance(text);
    // Running profits keep bringing new texts, so the table is bounded. The check comes before the
    // insert: it grows to 257 entries, and the next new text empties it first.
    if (_text_widths.size() > 256)
        _text_widths.clear();
    _text_widths.insert(text, width);
    return width;
}

void ManagedTradeActionOverlayItem::hide_menu() {
    if (!_layout.menu_open)
        return;
    // Cleared by hand first, so that the pass below does not see a menu closing and report it a
    // second time.
    _layout.menu_open = false;
    _layout_unpainted = true;
    // The kept inputs no longer describe the altered layout; without this the pass could return
    // early.
    _inputs.reset();
    // The owner has to know before the pass, which asks it whether the menu is open.
    _owner.set_managed_trade_menu_open(_shape_id, false);
    sync_geometry();
}

bool ManagedTradeActionOverlayItem::contains_scene_pos(QPointF scene_pos) const {
    // The layout is in scene coordinates and its bounds become the item's, so the position needs
    // no mapping.
    return isVisible() && !boundingRect().isEmpty() && boundingRect().contains(scene_pos);
}

void ManagedTradeActionOverlayItem::cancel_press() {
    _pressed.reset();
    // The flag falls before the call, so a call back into this method reports nothing twice.
    if (std::exchange(_press_reported, false))
        _owner.set_managed_trade_action_active(_shape_id, false);
}

const StripAction* ManagedTradeActionOverlayItem::_action(const QString& id) const {
    // The buttons are searched first, so an id in both lists gives the button's action. The
    // pointer leads into _state and lasts only until the next layout pass replaces it.
    for (const auto* list : {&_state.actions, &_state.menu_actions}) {
        for (const StripAction& action : *list) {
            if (action.id.trimmed() == id)
                return &action;
        }
    }
    return nullptr;
}

void ManagedTradeActionOverlayItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const QString target = action_at(_layout, event->scenePos());
    // The hovered button is part of the picture, so only crossing from one target to another costs
    // a redraw.
    if (target != _hover) {
        _hover = target;
        _picture_stale = true;
        update();
    }
}

void ManagedTradeActionOverlayItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (!std::exchange(_hover, QString()).isEmpty()) {
        _picture_stale = true;
        update();
    }
}

void ManagedTradeActionOverlayItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    const QString target = action_at(_layout, event->scenePos());
    if (target.isEmpty() && !contains_scene_pos(event->scenePos())) {
        event->ignore();
        return;
    }
    // A press between the buttons is kept as an empty target, unlike no press at all: the strip
    // takes the click, so it does not reach what lies beneath, and the release does nothing with
    // it.
    _pressed = target;
    event->accept();
    if (!std::exchange(_press_reported, true))
        _owner.set_managed_trade_action_active(_shape_id, true);
}

void ManagedTradeActionOverlayItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    const QString target = action_at(_layout, event->scenePos());
    // Emptied at once, so the ungrab that follows the release finds no press to cancel in
    // sceneEvent.
    const std::optional<QString> pressed = std::exchange(_pressed, std::nullopt);
    event->accept();
    // A click counts only if it ends where it began: pressed on one button and let go on another,
    // it asks for nothing.
    if (pressed && !pressed->isEmpty() && *pressed == target) {
        if (target == STRIP_LABEL_TARGET) {
            _owner.set_managed_trade_menu_open(_shape_id, !_layout.menu_open);
            sync_geometry();
        } else {
            // Any action closes the menu, and the signal goes out after that, while the owner
            // still counts the strip as pressed.
            _layout.menu_open = false;
            _layout_unpainted = true;
            _owner.set_managed_trade_menu_open(_shape_id, false);
            sync_geometry();
            Q_EMIT action_requested(_shape_id, target);
        }
    }
    // Last: the owner may now rebuild the lines, and this strip with them.
    if (std::exchange(_press_reported, false))
        _owner.set_managed_trade_action_active(_shape_id, false);
}

bool ManagedTradeActionOverlayItem::sceneEvent(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse && _pressed)
        cancel_press();
    return PlotItem::sceneEvent(event);
}

QVariant ManagedTradeActionOverlayItem::itemChange(GraphicsItemChange change,
                                                   const QVariant& value) {
    // Qt applies the value returned here in place of the one asked for: setZValue(50) leaves the
    // strip at 205, or at 205.5 with its menu open.
    if (change == ItemZValueChange)
        return _layout.menu_open ? MENU_Z : Z;
    return PlotItem::itemChange(change, value);
}

void ManagedTradeActionOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*,
                                          QWidget*) {
    if (_layout.is_empty())
        return;
    // Rounded, translucent and lettered, a strip costs far more to draw than to copy.
    const QRectF bounds = boundingRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A frame of a pan paints every strip again, mostly with its layout as it was: only a new
    // layout is compared with the one in the picture.
    const bool ratio_changed = _picture.devicePixelRatio() != ratio;
    // A pan from (300, 80) to (290, 80) enters here, finds the layout equal once both are moved to
    // the origin, and reuses the pixmap at the new place.
    if (_picture_stale || _layout_unpainted || bounds.topLeft() != _picture_origin ||
        ratio_changed) {
        StripLayout at_origin = moved_to_origin(_layout, bounds.topLeft());
        if (_picture_stale || at_origin != _picture_layout || ratio_changed) {
            // The pixmap is sized in device pixels: 120 by 24 at a ratio of 1.5 makes 180 by 36.
            // With the ratio set on it, the painter still works in logical units.
            _picture = QPixmap((bounds.size() * ratio).toSize());
            _picture.setDevicePixelRatio(ratio);
            _picture.fill(Qt::transparent);
            QPainter picture(&_picture);
            picture.translate(-bounds.topLeft());
            _paint_strip(picture);
            _picture_layout = std::move(at_origin);
            _picture_stale = false;
        }
        // Cleared even when the pixmap was reused, as the comparison has shown that it fits this
        // layout.
        _layout_unpainted = false;
        _picture_origin = bounds.topLeft();
    }
    painter->drawPixmap(bounds.topLeft(), _picture);
}

void ManagedTradeActionOverlayItem::_paint_strip(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(_font);
    _paint_label(painter);
    for (const StripRect& button : _layout.buttons) {
        if (const StripAction* action = _action(button.id))
            _paint_button(painter, button.rect, *action, _hover == button.id);
    }
    // The menu comes last, so that it covers the label and buttons where they overlap.
    if (!_layout.menu.isEmpty() && !_layout.menu_entries.empty()) {
        const Palette colours = palette_for(_theme, _state.line_color);
        painter.setPen(QPen(colours.border, 1.0));
        painter.setBrush(colours.background);
        painter.drawRoundedRect(_layout.menu, MENU_RADIUS, MENU_RADIUS);
        for (const StripRect& entry : _layout.menu_entries) {
            if (const StripAction* action = _action(entry.id))
                _paint_button(painter, entry.rect, *action, _hover == entry.id);
        }
    }
}

void ManagedTradeActionOverlayItem::_paint_button(QPainter& painter, const QRectF& rect,
                                                  const StripAction& action, bool hovered) const {
    const Palette colours = palette_for(_theme, _state.line_color);
    QColor fill = action.accent ? colours.accent : colours.background;
    if (hovered)
        fill = fill.lighter(110);
    painter.setPen(QPen(action.accent ? colours.accent : colours.border, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, RADIUS, RADIUS);
    painter.setPen(action.accent ? QColor("#ffffff") : colours.text);
    painter.drawText(rect, Qt::AlignCenter, action.label);
}

void ManagedTradeActionOverlayItem::_paint_label(QPainter& painter) const {
    if (_layout.label.isEmpty() || _layout.label_text.isEmpty())
        return;
    const Palette colours = palette_for(_theme, _state.line_color);
    // An empty label colour falls back to the line's; one that is given but unreadable goes
    // straight to the theme's text colour.
    QColor colour(_state.label_color.isEmpty() ? _state.line_color : _state.label_color);
    if (!colour.isValid())
        colour = colours.text;
    QColor background = colours.background;
    background.setAlpha(std::min(255, background.alpha() + 10));
    QColor border = colour;
    border.setAlpha(185);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(background);
    painter.drawRoundedRect(_layout.label, RADIUS, RADIUS);

    const QFontMetricsF metrics(_font);
    const QRectF inner = _layout.label.adjusted(TEXT_INSET, 0, -TEXT_INSET, 0);
    const QString caret = _layout.label_clickable ? QString::fromUtf8(CARET) : QString();
    // A label that was not split into parts is drawn whole from the left, with the caret straight
    // after it.
    if (_layout.main_text.isEmpty() && _layout.pnl_prefix.isEmpty() &&
        _layout.pnl_value.isEmpty()) {
        painter.setPen(colour);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, _layout.label_text + caret);
        return;
    }
    // The parts are set from the right edge inwards. With the edge at 200 and widths of 8, 40 and
    // 20, the caret starts at 192, the value at 152 and the prefix at 132.
    double right = inner.right();
    const auto segment = [&](const QString& text, const QColor& pen) {
        if (text.isEmpty())
            return;
        const double w = metrics.horizontalAdvance(text);
        painter.setPen(pen);
        painter.drawText(QRectF(right - w, inner.top(), w, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
        right -= w;
    };
    segment(caret, colour);
    segment(_layout.pnl_value, _layout.pnl_color.value_or(colour));
    segment(_layout.pnl_prefix, colour);
    const bool has_pnl = !_layout.pnl_prefix.isEmpty() || !_layout.pnl_value.isEmpty();
    // The main text gets what is left: from 40 to 132, less the gap of 6 before a profit, is 86.
    const double room = right - inner.left() - (has_pnl ? 6.0 : 0.0);
    if (room <= 0.0 || _layout.main_text.isEmpty())
        return;
    painter.save();
    const QRectF main_rect(inner.left(), inner.top(), room, inner.height());
    // A longer text is cut off here instead of running under the profit; the restore below lifts
    // the clip.
    painter.setClipRect(main_rect, Qt::IntersectClip);
    painter.setPen(colour);
    painter.drawText(main_rect, Qt::AlignLeft | Qt::AlignVCenter, _layout.main_text);
    painter.restore();
}

} // namespace morvane
