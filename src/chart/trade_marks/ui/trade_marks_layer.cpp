/*
 * Keeps strips of action buttons at the price lines of a chart and turns clicks, keys and drags on
 * them into signals or new levels. Strips come from three places, the position lines in _lines,
 * the pending-order drawings in _pending_strips and the Parallel draft, and one gathering method
 * joins them for layout, hit tests, theming and cancelling. A strip asks back by id for what it
 * shows, and an id is looked for among the position lines before the drawings. A moving line, a
 * pressed strip and an open menu are each remembered by id; while one is held, a deferred render
 * of the position lines waits, and letting go of the last one runs it. Prices and styles are
 * worked out by the policy functions, and the methods here decide which store takes the result.
 */
#include "chart/trade_marks/ui/trade_marks_layer.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/plot/ui/text_item.h"
#include "chart/trade_marks/bracket_policy.h"
#include "chart/trade_marks/pending_level_policy.h"
#include "chart/trade_marks/trade_action_policy.h"
#include "chart/trade_marks/ui/history_markers_item.h"
#include "chart/trade_marks/ui/pending_strip_item.h"

#include <QKeyEvent>

#include <numeric>

namespace morvane {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;

// Applies to unforced refreshes only; a forced one lays the strips out at once.
constexpr Millis STRIP_REFRESH_INTERVAL = 80ms;
// Compared with the vertical distance in the scene between a line and the pointer.
constexpr double SOURCE_REACH = 6.0;

// A cosmetic pen keeps its width on screen whatever the scale of the plot. Qt counts dashes in pen
// widths, so the hover pen of width 1.3 draws dashes of 2.6 with gaps of 5.2, against 2 and 4 at
// width 1.
QPen preview_pen(double width = 1.0) {
    QPen pen(QColor(TRADE_PREVIEW_COLOR), width);
    pen.setCosmetic(true);
    pen.setDashPattern({2, 4});
    return pen;
}

} // namespace

// The two gestures are the last members declared, so the other fields are built before the
// gestures receive *this, and are destroyed after them.
TradeMarksLayer::TradeMarksLayer(ChartCanvas& canvas, drawings::DrawingsLayer& drawings,
                                 const Clock& clock, Scheduler& scheduler)
    : _canvas(canvas),
      _drawings(drawings),
      _clock(clock),
      _history(new HistoryMarkersItem(canvas)),
      _strip_refresh(scheduler),
      magic(canvas, drawings.magnet, *this),
      bracket(canvas, drawings.magnet, *this) {
    drawings.renderer.set_action_item_factory(
        [this](const DrawingShape& shape) { return _make_pending_strip(shape); });
    // Only the Released stage becomes true. Any other stage counts as still dragging, for which
    // _filter_pending_line changes the price and at most the label instead of the whole style.
    drawings.drag.set_pending_line_filter(
        [this](DrawingShape line, drawings::DrawingDrag::Stage stage) {
            return _filter_pending_line(std::move(line),
                                        stage == drawings::DrawingDrag::Stage::Released);
        });
    connect(&drawings.document, &drawings::DrawingsDocument::changed, this,
            &TradeMarksLayer::_follow_pending_drag);
    connect(&canvas.plot().view_box(), &plot::ViewBox::mapping_changed, this,
            &TradeMarksLayer::_follow_mapping);
    // Another symbol or timeframe ends what the hand was doing on the chart, as leaving it does.
    connect(&canvas, &ChartCanvas::context_set, this, [this](bool changed) {
        if (changed)
            interrupt();
    });
    connect(&canvas, &ChartCanvas::appearance_changed, this, [this] {
        // The cached states were made with the earlier theme. Unless they are dropped first,
        // managed_trade_overlay_state goes on returning the old look to strips that ask during the
        // refresh.
        for (Line& line : _lines)
            line.state.reset();
        magic.refresh_cursor();
        refresh_managed_trade_overlays(true);
    });
}

// The drawings outlive this layer, and with them the strips of pending orders: none may be left
// pressed or with its menu open, to report to this layer once it has gone.
TradeMarksLayer::~TradeMarksLayer() {
    // Walks _pending_strips itself and not the gathered list, so a strip that has left its scene
    // but still exists is let go as well.
    for (const QPointer<ManagedTradeActionOverlayItem>& strip : _pending_strips) {
        if (strip) {
            strip->cancel_press();
            strip->hide_menu();
        }
    }
}

// The tools.

void TradeMarksLayer::set_magic_trade_mode(bool enabled, const QString& order_type) {
    // Magic and Parallel exclude each other. The draft goes without a signal of its own, and
    // switching Magic off leaves a draft where it is.
    if (enabled)
        _clear_parallel_trade_draft_internal(false);
    magic.set_armed(enabled, order_type);
    Q_EMIT trade_tool_mode_changed("magic", enabled);
}

void TradeMarksLayer::set_parallel_trade_mode(bool enabled) {
    if (enabled) {
        // The current order type is handed back, so disarming does not change which type Magic
        // holds.
        magic.set_armed(false, magic.order_type());
        _ensure_parallel_trade_draft();
    } else {
        _clear_parallel_trade_draft_internal(false);
    }
    magic.refresh_cursor();
    Q_EMIT trade_tool_mode_changed("parallel", enabled);
}

void TradeMarksLayer::clear_parallel_trade_draft() {
    _clear_parallel_trade_draft_internal(false);
}

// Can be called again while the draft is shown: the items are made once, and the later calls renew
// pens, price and theme. The price is the draft's own if positive, else the last close, else 1.0.
// With no draft and a last close of 1.0845 the line starts at 1.0845; with no candles it starts at
// 1.0. The negated test also turns away NaN.
void TradeMarksLayer::_ensure_parallel_trade_draft() {
    double price = _parallel_line ? _parallel_line->value() : 0.0;
    if (!(price > 0.0)) {
        const CandleSpan candles = _canvas.candles();
        price = !candles.empty() && candles.back().close > 0.0 ? candles.back().close : 1.0;
    }
    if (!_parallel_line) {
        _parallel_line = new plot::GuideLineItem(_canvas.plot(), Qt::Horizontal,
                                                 plot::GuideLineItem::Interactive::Yes);
        _parallel_line->setZValue(140.0);
        // During a drag the label follows each move at once, while the strips follow at the
        // throttled pace. The released handler forces one more layout, so that they end at the
        // final price.
        connect(_parallel_line, &plot::InfiniteLine::position_changed, this, [this] {
            _place_parallel_label();
            refresh_managed_trade_overlays();
        });
        _parallel_label = new plot::TextItem(_canvas.plot());
        _parallel_label->set_text("Market Stop");
        _parallel_label->set_color(QColor(TRADE_PREVIEW_COLOR));
        _parallel_label->set_anchor({1.0, 1.0});
        _parallel_label->setZValue(140.0);
        // The label is the context of this connection, so the connection ends with the label and
        // needs no disconnecting when the draft is cleared.
        connect(&_canvas.plot().view_box(), &plot::ViewBox::mapping_changed, _parallel_label,
                [this] { _place_parallel_label(); });
        connect(_parallel_line, &plot::GuideLineItem::released, this,
                [this] { refresh_managed_trade_overlays(true); });
    }
    _parallel_line->set_pen(preview_pen());
    _parallel_line->set_hover_pen(preview_pen(1.3));
    _parallel_line->set_movable(true);
    _parallel_line->set_value(price);
    _parallel_line->show();
    _place_parallel_label();
    // The strip comes after the line because its state is read from _parallel_line; without a line
    // there is no price to give it.
    if (!_parallel_strip) {
        _parallel_strip = _add_strip(PARALLEL_DRAFT_ID);
    }
    _parallel_strip->set_theme(_canvas.theme());
    _parallel_strip->sync_geometry();
    // Placed a second time because a new draft had no strip at the first call. Only now can the
    // label be kept clear of the strip's body.
    _place_parallel_label();
}

// Does nothing when there is no draft, and signals only if asked to and a line was there. That is
// noted before the line is dropped, since the pointer is null afterwards.
void TradeMarksLayer::_clear_parallel_trade_draft_internal(bool notify) {
    const bool shown = _parallel_line != nullptr;
    if (_parallel_line) {
        _parallel_line->cancel_drag();
        // The member is nulled before the item is discarded, so code that runs during the discard
        // sees no draft rather than one on its way out.
        std::exchange(_parallel_line, nullptr)->discard();
    }
    if (_parallel_label)
        std::exchange(_parallel_label, nullptr)->discard();
    if (_parallel_strip) {
        _parallel_strip->cancel_press();
        std::exchange(_parallel_strip, nullptr)->discard();
    }
    if (notify && shown)
        Q_EMIT trade_tool_mode_changed("parallel", false);
}

// The label sits near the right end of the line, just left of the strip's buttons.
void TradeMarksLayer::_place_parallel_label() {
    if (!_parallel_line || !_parallel_label)
        return;
    const plot::Mapping& mapping = _canvas.mapping();
    // With a time range from 100 to 150 this gives 149. If the strip's body begins at scene x 700,
    // the label may go no further right than the plot x of 694, and the smaller of the two wins.
    double x = mapping.x.low + 0.98 * mapping.x.span();
    if (_parallel_strip && !_parallel_strip->layout().is_empty() && !mapping.area.isEmpty())
        x = std::min(x, mapping.plot_x(_parallel_strip->layout().body().left() - 6.0));
    _parallel_label->set_position({x, _parallel_line->value()});
}

// Keys and presses.

bool TradeMarksLayer::key_press(const QKeyEvent& event) {
    // Shift is taken only when there is a Magic gesture to end; otherwise false is returned and
    // the key stays free for others.
    if (event.key() == Qt::Key_Shift) {
        if (!magic.armed() && !magic.held())
            return false;
        magic.set_armed(false, magic.order_type());
        Q_EMIT trade_tool_mode_changed("magic", false);
        return true;
    }
    if (event.key() != Qt::Key_Escape)
        return false;
    // Closing menus does not count as using the key. Each tool below is then checked in turn, so
    // one Escape can end Magic, a held bracket and the draft together.
    _collapse_managed_trade_action_menus();
    bool consumed = false;
    if (magic.armed() || magic.held()) {
        magic.set_armed(false, magic.order_type());
        Q_EMIT trade_tool_mode_changed("magic", false);
        consumed = true;
    }
    if (bracket.held()) {
        bracket.cancel(true);
        consumed = true;
    }
    if (_parallel_line) {
        _clear_parallel_trade_draft_internal(true);
        consumed = true;
    }
    return consumed;
}

// Closes menus as a side effect and never claims the press. A press on a strip is left out, or the
// menu would close under the click meant for it.
bool TradeMarksLayer::press(const PointerEvent& event) {
    if (event.is_left() && !scene_hits_managed_trade_action(event.scene_pos))
        _collapse_managed_trade_action_menus();
    return false;
}

// The window went to the background in the middle of a gesture: nothing may stay held, and what
// waited for the hand to let go is drawn now.
void TradeMarksLayer::interrupt() {
    magic.interrupt();
    bracket.interrupt();
    for (ManagedTradeActionOverlayItem* strip : _managed_trade_action_overlay_items())
        strip->cancel_press();
    _collapse_managed_trade_action_menus();
    // The move is ended even if its line is no longer in _lines; otherwise _moving_id would stay
    // set and hold back the deferred render.
    if (!_moving_id.isEmpty()) {
        if (auto line = _lines.find(_moving_id); line != _lines.end())
            line->item->cancel_drag();
        _end_line_move(_moving_id);
    }
    // Cleared outright and not left to the strips to report, since a strip that has gone cannot
    // take its id out. One leftover id would keep the interaction active for good. This must come
    // before the flush, which tests both sets.
    _pressed_ids.clear();
    _open_menu_ids.clear();
    _flush_deferred_trade_positions_render_if_idle();
}

// Strips.

std::unique_ptr<drawings::DrawingItem>
TradeMarksLayer::_make_pending_strip(const DrawingShape& shape) {
    // Returns null for anything but the entry line of a pending order, so its stop and target
    // lines carry no strip.
    if (drawings::shape_tag(shape) != drawings::ShapeTag::PendingOrderLine ||
        shape.style.choice(keys::ROLE) != "order")
        return nullptr;
    auto item = std::make_unique<PendingStripItem>(_canvas, *this, shape.id);
    ManagedTradeActionOverlayItem& strip = item->strip();
    connect(&strip, &ManagedTradeActionOverlayItem::action_requested, this,
            &TradeMarksLayer::_on_managed_trade_action_requested);
    // Entries whose strip has gone or left its scene are dropped here, so the list does not grow
    // each time the drawings are built anew. The new strip is added afterwards and is not put to
    // this test.
    std::erase_if(_pending_strips, [](const QPointer<ManagedTradeActionOverlayItem>& each) {
        return !each || !each->scene();
    });
    // Held weakly: the strip belongs with the item that is returned, and may vanish at any time
    // from this list's point of view.
    _pending_strips.emplace_back(&strip);
    return item;
}

ManagedTradeActionOverlayItem* TradeMarksLayer::_add_strip(const QString& id) {
    auto* strip = new ManagedTradeActionOverlayItem(_canvas, *this, id);
    connect(strip, &ManagedTradeActionOverlayItem::action_requested, this,
            &TradeMarksLayer::_on_managed_trade_action_requested);
    return strip;
}

// Position lines, drawing lines, then the Parallel draft: the order in which they make room.
std::vector<ManagedTradeActionOverlayItem*>
TradeMarksLayer::_managed_trade_action_overlay_items() const {
    std::vector<ManagedTradeActionOverlayItem*> strips;
    // Ids are trimmed to match the keys of _lines. Two shapes with the ids "17" and " 17" meet in
    // the same line, and its strip must enter the list only once.
    for (const DrawingShape& shape : _positions.shapes) {
        const auto line = _lines.constFind(shape.id.trimmed());
        if (line != _lines.cend() && line->strip &&
            std::ranges::find(strips, line->strip) == strips.end())
            strips.push_back(line->strip);
    }
    for (const QPointer<ManagedTradeActionOverlayItem>& strip : _pending_strips) {
        if (strip && strip->scene())
            strips.push_back(strip.data());
    }
    if (_parallel_strip)
        strips.push_back(_parallel_strip);
    return strips;
}

void TradeMarksLayer::refresh_managed_trade_overlays(bool force) {
    // The first unforced call starts the timer and those that follow are absorbed until it fires.
    // Calls at 0, 30 and 70 ms lead to a single layout at about 80 ms, which uses the state of
    // that moment.
    if (!force) {
        if (!_strip_refresh.is_active())
            _strip_refresh.start(STRIP_REFRESH_INTERVAL,
                                 [this] { refresh_managed_trade_overlays(true); });
        return;
    }
    for (ManagedTradeActionOverlayItem* strip : _managed_trade_action_overlay_items())
        strip->set_theme(_canvas.theme());
    _lay_out_overlays();
}

TradeMarksLayer::StripGround TradeMarksLayer::_strip_ground() const {
    return {_canvas.mapping().y, _canvas.plot_data_scene_rect(), _canvas.right_axis_scene_rect(),
            _canvas.controls_floor()};
}

// The strips stand at their prices by the price axis: a move along the time axis alone leaves
// each where it was, and laying them out again would only find that.
void TradeMarksLayer::_follow_mapping() {
    // _strips_laid_on is empty until the first layout and then differs from any ground, so the
    // first change of the mapping lays the strips out.
    if (_strips_laid_on != _strip_ground())
        _lay_out_overlays();
}

// Winners first, each strip making room for those laid out before it. A strip learns its role in
// its layout, so a pass in which one changed is run again in the new order.
void TradeMarksLayer::_lay_out_overlays() {
    _strips_laid_on = _strip_ground();
    const std::vector<ManagedTradeActionOverlayItem*> strips =
        _managed_trade_action_overlay_items();
    // Begins with the places the strips had before this call and is overwritten one by one. A
    // strip thus sees fresh places for those laid out before it and earlier ones for the rest.
    std::vector<StripNeighbour> laid_out;
    laid_out.reserve(strips.size());
    for (const ManagedTradeActionOverlayItem* strip : strips)
        laid_out.push_back(strip->as_neighbour());
    // Holds indexes shared by strips and laid_out, so sorting changes the order of visits while
    // the two lists stay aligned.
    std::vector<std::size_t> order(strips.size());
    // Two passes are the limit, even if a rank changes again in the second, so strips that keep
    // swapping roles cannot loop here.
    for (int pass = 0; pass < 2; ++pass) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
            return strip_goes_before(laid_out[a], laid_out[b]);
        });
        bool reranked = false;
        // Starts at zero in each pass and folds in every strip once it is placed, so each strip
        // receives a key made only from those that went before it.
        std::size_t winners_key = 0;
        for (const std::size_t i : order) {
            // A strip may go in the middle: its menu closing can rebuild the lines.
            const QPointer<ManagedTradeActionOverlayItem> strip = strips[i];
            const int rank = laid_out[i].rank;
            // If this strip vanishes in its own layout, the whole call ends and not just this
            // turn: strips holds plain pointers, and the others may have gone with it.
            strip->lay_out_among(laid_out, winners_key);
            if (!strip)
                return;
            laid_out[i] = strip->as_neighbour();
            reranked = reranked || laid_out[i].rank != rank;
            winners_key = fold_winner_place(winners_key, laid_out[i]);
        }
        if (!reranked)
            return;
    }
}

// A position line's strip takes precedence and ends the search. Among the pending strips every
// match in a scene is synced, as more than one may carry the id.
void TradeMarksLayer::_sync_managed_trade_overlay_item(const QString& id) {
    const QString key = id.trimmed();
    if (const auto line = _lines.constFind(key); line != _lines.cend() && line->strip) {
        line->strip->set_theme(_canvas.theme());
        line->strip->sync_geometry();
        return;
    }
    for (const QPointer<ManagedTradeActionOverlayItem>& strip : _pending_strips) {
        if (strip && strip->scene() && strip->shape_id() == key)
            strip->sync_geometry();
    }
}

bool TradeMarksLayer::scene_hits_managed_trade_action(QPointF scene_pos) const {
    return std::ranges::any_of(_managed_trade_action_overlay_items(),
                               [&](const ManagedTradeActionOverlayItem* strip) {
                                   return strip->contains_scene_pos(scene_pos);
                               });
}

void TradeMarksLayer::_collapse_managed_trade_action_menus() {
    for (ManagedTradeActionOverlayItem* strip : _managed_trade_action_overlay_items())
        strip->hide_menu();
}

bool TradeMarksLayer::managed_trade_action_interaction_active() const {
    return !_moving_id.isEmpty() || !_pressed_ids.isEmpty() || !_open_menu_ids.isEmpty();
}

// Called after each release, and renders only after the last one. If a strip is pressed while a
// menu is open, letting go of the press changes nothing yet; closing the menu then draws the
// lines.
void TradeMarksLayer::_flush_deferred_trade_positions_render_if_idle() {
    if (_render_deferred && !managed_trade_action_interaction_active())
        _render_trade_positions();
}

StripState TradeMarksLayer::managed_trade_overlay_state(const QString& shape_id) const {
    const QString id = shape_id.trimmed();
    if (id == PARALLEL_DRAFT_ID)
        return parallel_draft_strip_state(_parallel_line ? std::optional(_parallel_line->value())
                                                         : std::nullopt);
    // A strip asks at every move of the window: a position line's strip keeps its state, and only
    // follows the price of its line.
    if (const auto line = _lines.constFind(id); line != _lines.cend()) {
        // The 1.0 never reaches a strip: the price is overwritten straight away with that of the
        // shape, or with 0.0 if the shape is missing or its price is not finite.
        if (!line->state) {
            const DrawingShape* shape = _position(id);
            line->state =
                shape ? trade_line_strip_state(*shape, 1.0, _canvas.theme()) : StripState{};
            line->state->price = shape && std::isfinite(shape->price()) ? shape->price() : 0.0;
        }
        StripState state = *line->state;
        if (!state.visible)
            return {};
        // The live price wins over the cached one. A cached 0.0 with the line shown at 1.25 gives
        // a strip at 1.25; with no live price the state stays at 0.0 and an empty one is returned.
        if (const auto live = managed_trade_live_price(id))
            state.price = *live;
        if (!(state.price > 0.0))
            return {};
        return state;
    }
    // Pending orders have no cache: their state is built anew from the drawing at each request.
    const DrawingShape* shape = managed_trade_shape_by_id(id);
    return shape ? trade_line_strip_state(*shape, managed_trade_live_price(id), _canvas.theme())
                 : StripState{};
}

bool TradeMarksLayer::managed_trade_menu_is_open(const QString& shape_id) const {
    return !shape_id.isEmpty() && _open_menu_ids.contains(shape_id);
}

void TradeMarksLayer::set_managed_trade_action_active(const QString& shape_id, bool pressed) {
    if (shape_id.isEmpty())
        return;
    if (pressed) {
        _pressed_ids.insert(shape_id);
        _canvas.interaction().mark_active();
        return;
    }
    // Removed before the flush, which reads this set to decide whether anything is still held.
    _pressed_ids.remove(shape_id);
    _flush_deferred_trade_positions_render_if_idle();
}

void TradeMarksLayer::set_managed_trade_menu_open(const QString& shape_id, bool open) {
    if (shape_id.isEmpty())
        return;
    if (open) {
        _open_menu_ids.insert(shape_id);
        return;
    }
    _open_menu_ids.remove(shape_id);
    _flush_deferred_trade_positions_render_if_idle();
}

std::vector<StripNeighbour>
TradeMarksLayer::sibling_overlay_items(const ManagedTradeActionOverlayItem& self) const {
    std::vector<StripNeighbour> others;
    for (const ManagedTradeActionOverlayItem* strip : _managed_trade_action_overlay_items()) {
        // Told apart by address and not by id, so another strip with the same id still counts as a
        // neighbour.
        if (strip != &self)
            others.push_back(strip->as_neighbour());
    }
    return others;
}

void TradeMarksLayer::_on_managed_trade_action_requested(const QString& raw_id,
                                                         const QString& action_id) {
    const QString id = raw_id.trimmed();
    const QString action = action_id.trimmed().toLower();
    if (id == PARALLEL_DRAFT_ID) {
        // The price is read from the line, so the signal has to leave before the draft is cleared.
        // An action other than these two leaves the draft standing.
        if (action == "parallel_set" && _parallel_line)
            Q_EMIT parallel_trade_requested(_parallel_line->value());
        if (action == "parallel_set" || action == "parallel_cancel")
            _clear_parallel_trade_draft_internal(true);
        return;
    }
    // Looked up at the moment of the click, so a request for a line that has meanwhile gone is
    // dropped without a signal.
    const DrawingShape* shape = managed_trade_shape_by_id(id);
    if (!shape)
        return;
    const TradeLineRequest request = trade_line_request(*shape, action, _canvas.context().symbol);
    switch (request.kind) {
    case TradeLineRequest::Kind::PendingSet:
        Q_EMIT pending_order_set_requested(request.client_tag, request.price);
        break;
    case TradeLineRequest::Kind::PendingCancel:
        Q_EMIT pending_order_cancel_requested(request.client_tag, request.ticket, request.symbol);
        break;
    case TradeLineRequest::Kind::Position:
        Q_EMIT trade_line_action_requested(request.ticket, request.symbol, request.action);
        break;
    case TradeLineRequest::Kind::None:
        break;
    }
}

// Lookups.

const DrawingShape* TradeMarksLayer::managed_trade_shape_by_id(const QString& raw_id) const {
    // The result points at a held shape and not at a copy, so it should not be kept across a
    // change of the position lines or the drawings.
    const QString id = raw_id.trimmed();
    if (id.isEmpty())
        return nullptr;
    if (const DrawingShape* position = _position(id))
        return position;
    const DrawingShape* drawing = _drawings.document.payload().find(id);
    return drawing && drawings::is_managed_trade_overlay_shape(*drawing) ? drawing : nullptr;
}

// The line item of a position comes first. A drawing counts only if its live geometry is a single
// price. Zero, negative and non-finite values come back as no price, so callers need not test for
// them.
std::optional<double> TradeMarksLayer::managed_trade_live_price(const QString& id) const {
    std::optional<double> value;
    if (const auto line = _lines.constFind(id); line != _lines.cend() && line->item)
        value = line->item->value();
    else if (const drawings::DrawingItem* item = _drawings.renderer.item(id)) {
        const drawings::Geometry geometry = item->live_geometry();
        if (const auto* at = std::get_if<drawings::AtPrice>(&geometry))
            value = at->price;
    }
    return value && std::isfinite(*value) && *value > 0.0 ? value : std::nullopt;
}

std::optional<DrawingShape>
TradeMarksLayer::trade_entry_shape_at_scene_pos(QPointF scene_pos) const {
    // A strip covers the line beneath it: a point on its buttons never starts a drag from that
    // line.
    if (!_canvas.plot_data_scene_rect().contains(scene_pos) ||
        scene_hits_managed_trade_action(scene_pos))
        return std::nullopt;
    const DrawingShape* best = nullptr;
    double best_distance = SOURCE_REACH;
    for (const drawings::ShapeList* shapes :
         {&_positions.shapes, &_drawings.document.payload().shapes}) {
        for (const DrawingShape& shape : *shapes) {
            if (!is_bracket_source(shape))
                continue;
            const auto y = _canvas.scene_y_for_price(shape.price());
            if (!y)
                continue;
            const double distance = std::abs(*y - scene_pos.y());
            // The second condition lets in a first line at exactly 6.0. After that only a strictly
            // nearer one replaces it: lines at 6.0 and 4.0 give the one at 4.0, and of two at 4.0
            // the first met stays, which puts positions before drawings.
            if (distance < best_distance || (!best && distance <= best_distance)) {
                best = &shape;
                best_distance = distance;
            }
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

// The level goes to the store its source came from. A pending order's level is put in the drawings
// document, while a position's list is replaced, rendered and reported. An unknown source or an
// unchanged level writes nothing.
void TradeMarksLayer::write_bracket_level(const QString& source_id, const QString& role,
                                          double price) {
    const DrawingShape* found = managed_trade_shape_by_id(source_id);
    if (!found)
        return;
    // Copied so that the work below does not lean on a pointer into a held list.
    const DrawingShape source = *found;
    const bool pending = drawings::shape_tag(source) == drawings::ShapeTag::PendingOrderLine;
    const drawings::ShapeList& shapes =
        pending ? _drawings.document.payload().shapes : _positions.shapes;
    const BracketUpsert upsert =
        upsert_trade_bracket_level(shapes, source, role, price, _canvas.context().symbol,
                                   _canvas.panel_id(), _canvas.price_format().min_move);
    if (!upsert.changed)
        return;
    if (pending) {
        const DrawingShape* level = nullptr;
        for (const DrawingShape& shape : upsert.shapes) {
            if (shape.id == upsert.level_id)
                level = &shape;
        }
        // Only the level is put, since the list it was worked out from is the document's own.
        if (level)
            _drawings.document.put_managed_shapes({*level});
        return;
    }
    // Stored first, so that the render and the report both start from the new list.
    _positions.shapes = upsert.shapes;
    _render_trade_positions();
    _emit_positions();
}

void TradeMarksLayer::set_history_trade_overlays(QList<HistoryTradeOverlayPayload> trades) {
    _history->set_trades(std::move(trades));
}

void TradeMarksLayer::clear_history_trade_overlays() {
    _history->clear();
}

// Automatic risk/reward boxes. They follow the position, so undo never touches them.

bool TradeMarksLayer::create_auto_rr(double entry, double stop, int candles,
                                     const AutoRrMeta& meta) {
    const CandleSpan bars = _canvas.candles();
    const AutoRrPlace place{drawings::ShapeHome{_canvas.panel_id(), _canvas.timeframe_seconds()},
                            _canvas.context().symbol, _canvas.theme(),
                            bars.empty() ? 0 : bars.back().time, _clock.now()};
    // Worked out before the earlier boxes are removed: if no box can be made, those stay on the
    // chart and false is returned.
    const auto box = auto_rr_box(entry, stop, candles, meta, _canvas.time_index(), place);
    if (!box)
        return false;
    remove_auto_rr(&meta);
    _drawings.document.put_managed_shapes({*box});
    // Success means that the document now holds the box, not merely that it was offered.
    return _drawings.document.payload().find(box->id) != nullptr;
}

void TradeMarksLayer::remove_auto_rr(const AutoRrMeta* meta) {
    drawings::ShapeIds ids;
    // The ids are gathered first and removed together afterwards, because removing within the loop
    // would change the list being walked.
    for (const DrawingShape& shape : _drawings.document.payload().shapes) {
        if (auto_rr_shape_matches_meta(shape, meta))
            ids.insert(shape.id);
    }
    if (!ids.isEmpty())
        _drawings.document.remove_shapes(ids);
}

// Pending-order lines while they are dragged.

DrawingShape TradeMarksLayer::_filter_pending_line(DrawingShape line, bool released) const {
    // Works on its own copy of the line and leaves the document alone. If the policy gives no
    // price, the line goes back as it came.
    const drawings::ShapeList& shapes = _drawings.document.payload().shapes;
    const DrawingShape* order = pending_entry_shape(shapes, line);
    const auto price =
        pending_constrain_level_price(line, order, line.price(), _canvas.price_format().min_move);
    if (!price)
        return line;
    line.geometry = drawings::AtPrice{*price};
    if (released)
        return with_pending_level_live_style(std::move(line), order, *price);
    const QString role = line.style.choice(keys::ROLE);
    // During the drag only stop and target lines get a new label; the entry line changes nothing
    // but its price.
    if (role == "sl" || role == "tp")
        line.style.set(keys::TEXT, pending_level_live_label(line, order, *price));
    return line;
}

// Runs at every change of the document but signals only when the dragged line changes. From none
// to A it sends true, from A to A nothing, from A to B false and then true, and from B to none
// false. Drawings that are not pending-order lines count as none.
void TradeMarksLayer::_follow_pending_drag() {
    const QString& moving = _drawings.document.focus().moving_id;
    const DrawingShape* shape =
        moving.isEmpty() ? nullptr : _drawings.document.payload().find(moving);
    const QString now = shape && drawings::shape_tag(*shape) == drawings::ShapeTag::PendingOrderLine
                            ? moving
                            : QString();
    if (now == _pending_drag_id)
        return;
    if (!_pending_drag_id.isEmpty())
        Q_EMIT trade_tool_mode_changed("pending_line_drag", false);
    _pending_drag_id = now;
    if (!now.isEmpty())
        Q_EMIT trade_tool_mode_changed("pending_line_drag", true);
}

} // namespace morvane
