/*
 * Carries drags of pending-order lines from the chart to the broker. A report of the chart's
 * shapes is grouped by order, and each group may be shown as a preview, dropped, or queued as a
 * change; a delayed step then sends the change on a worker, and its answer settles the record or
 * puts the old levels back. The record in the pending store is the shared state, and it may change
 * between these steps. For that reason delayed work carries a tag and token, finds the record
 * again and gives up when the token is no longer the drag's.
 */
#include "trading/orders/pending/pending_order_drags.h"

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "trading/orders/pending/pending_order_policy.h"
#include "trading/orders/pending/pending_order_volume.h"
#include "trading/orders/risk_sizing_policy.h"

#include <cmath>
#include <map>

namespace morvane {
namespace {

namespace keys = drawings::keys;

constexpr Millis FAILURE_SHOWN{9000};
constexpr Millis REFUSAL_SHOWN{12000};

// The trader is working on the order's lines: it counts as seen, whatever the polls miss.
PendingOrderState seen(PendingOrderState state, Millis now) {
    state.last_seen = now;
    state.missing_since = Millis(0);
    return state;
}

} // namespace

PendingOrderDrags::PendingOrderDrags(Parts parts, QObject* parent)
    : QObject(parent), _parts(std::move(parts)) {}

bool PendingOrderDrags::_connected() const {
    return _account && _account->connection().is_ready();
}

void PendingOrderDrags::_draw(const PendingOrderState& state, Millis delay) {
    if (_lines && state.chart_id > 0 && pending_order_norm_level(state.price))
        _lines->draw(state, delay);
}

void PendingOrderDrags::request_place_from_chart(const QString&, double price) {
    // A SET that carries no price is no request at all.
    if (!(std::isfinite(price) && price > 0))
        return;
    _parts.status.show("Chart SET controls for pending orders are disabled. Use the Magic tool "
                       "to place pending orders.",
                       StatusKind::Error, REFUSAL_SHOWN);
}

void PendingOrderDrags::process_drawings(int chart_id, const QString& symbol,
                                         const drawings::ShapeList& shapes) {
    const QString key = _parts.account_key ? _parts.account_key().trimmed() : QString();
    if (key.isEmpty())
        return;
    // Tags in the order of their first line.
    std::vector<QString> order;
    std::map<QString, Group> groups;
    for (const drawings::DrawingShape& shape : shapes) {
        if (shape.kind != drawings::ShapeKind::HLine ||
            shape.style.get(keys::TAG) != drawings::TAG_PENDING_ORDER_LINE)
            continue;
        const QString tag = shape.style.get(keys::CLIENT_TAG).trimmed();
        const PendingOrderState* state = tag.isEmpty() ? nullptr : _parts.pending.find(tag);
        if (!state || !pending_order_norm_level(shape.price()))
            continue;
        // A record without an account is taken as the current one's, and charts are compared only
        // when both ids are known.
        const QString owner = state->account_key.trimmed().isEmpty() ? key : state->account_key;
        if (owner.trimmed() != key ||
            (state->chart_id > 0 && chart_id > 0 && state->chart_id != chart_id))
            continue;
        auto [group, fresh] = groups.try_emplace(tag);
        if (fresh) {
            order.push_back(tag);
            QString name = shape.style.get(keys::SYMBOL).trimmed();
            if (name.isEmpty())
                name = state->symbol.isEmpty() ? symbol : state->symbol;
            group->second.symbol = name.toUpper();
        }
        const QString role = shape.style.get(keys::ROLE).trimmed().toLower();
        PendingOrderLines& lines = group->second.lines;
        // Stop and target are rounded to the symbol's step before they are compared, or a drawn
        // position a hair off the level would exceed the tiny tolerance of level_changed and count
        // as a drag.
        if (role == "sl")
            lines.sl = _at_digits(*state, group->second.symbol, shape.price());
        else if (role == "tp")
            lines.tp = _at_digits(*state, group->second.symbol, shape.price());
        else if (role.isEmpty() || role == "order")
            lines.order = shape.price();
    }
    // Runs once all lines are read, since _process needs the stop, target and order lines of a
    // group together and writes to the store that the loop reads.
    for (const QString& tag : order)
        _process(tag, groups[tag], chart_id, key);
}

// The record's own sizing data comes first and local_math is asked only when that gives neither
// digits nor point; either one is enough to round. With neither, or when rounding fails, the price
// comes back unchanged.
double PendingOrderDrags::_at_digits(const PendingOrderState& state, const QString& symbol,
                                     double price) const {
    int digits = state.risk_sizing_meta ? state.risk_sizing_meta->digits : 0;
    double point = state.risk_sizing_meta ? state.risk_sizing_meta->point : 0.0;
    if (digits <= 0 && point <= 0 && _sizing.local_math) {
        if (const auto math = _sizing.local_math(symbol)) {
            digits = math->digits;
            point = math->point;
        }
    }
    if (digits <= 0 && point <= 0)
        return price;
    return round_level(price, digits, point).value_or(price);
}

// The order of the tests matters: the quiet period after an answer, a line still in motion, a
// broker out of reach, and only then a comparison that may send something.
void PendingOrderDrags::_process(const QString& tag, const Group& group, int chart_id,
                                 const QString& key) {
    const PendingOrderState* found = _parts.pending.find(tag);
    if (!found || found->state != "placed")
        return;
    PendingOrderState state = *found;
    const Millis now = _parts.clock.monotonic();
    const auto moving = _lines ? _lines->moving_line(chart_id) : std::nullopt;
    const bool preview = moving && moving->client_tag == tag &&
                         (moving->role == "sl" || moving->role == "tp" || moving->role == "order");
    const bool user_drag = preview || (_lines && _lines->sync_suspended(chart_id));
    // Just after an answer the drawn lines may not have caught up with the record, so reading them
    // now could take an old position for a new drag. A drag by the user is let through.
    if (state.ignore_until > now && !user_drag) {
        _parts.pending.put(seen(std::move(state), now));
        return;
    }
    const double order_price = group.lines.order.value_or(state.price);
    // A moving stop or target is written to the record but not sent. A moving order line does not
    // stop here and goes on to the tests below.
    if (preview && (moving->role == "sl" || moving->role == "tp")) {
        const bool change_sl = moving->role == "sl" && group.lines.sl.has_value();
        const bool change_tp = moving->role == "tp" && group.lines.tp.has_value();
        _parts.pending.put(
            seen(apply_pending_drag_preview(state, order_price, group.lines.sl, group.lines.tp,
                                            change_sl, change_tp, now),
                 now));
        return;
    }
    if (!_connected() || state.order_ticket <= 0) {
        if (state.drag)
            _put_back(std::move(state), std::nullopt);
        return;
    }
    const PendingDragChange change = pending_drag_change(state, group.lines);
    // A line brought back to where it started ends here: a stop at 1.0900 dragged to 1.0920 and
    // back no longer differs from prev_sl. With the drag gone, a send still waiting finds none and
    // stops.
    if (!change.changes_anything()) {
        if (!state.drag)
            return;
        // Measured from before the drag, so a level whose line is gone shows what it was.
        state.drag.reset();
        state.price = order_price;
        state.sl = group.lines.sl ? pending_order_norm_level(group.lines.sl) : change.prev_sl;
        state.tp = group.lines.tp ? pending_order_norm_level(group.lines.tp) : change.prev_tp;
        _parts.pending.put(std::move(state));
        return;
    }
    const int home = state.chart_id > 0 ? state.chart_id : chart_id;
    _queue(std::move(state), change, home, group.symbol, key);
}

void PendingOrderDrags::_queue(PendingOrderState state, const PendingDragChange& change,
                               int chart_id, const QString& symbol, const QString& key) {
    const Millis now = _parts.clock.monotonic();
    const QString name = (symbol.isEmpty() ? state.symbol : symbol).trimmed().toUpper();
    if (state.client_tag.isEmpty() || !pending_order_norm_level(change.price) || chart_id <= 0 ||
        name.isEmpty())
        return;
    // Reached during a drag by the user, as _process has already returned otherwise. The lines are
    // set back to the record and nothing is queued.
    if (state.ignore_until > now) {
        if (state.drag)
            _put_back(std::move(state), std::nullopt);
        else
            _draw(state, Millis(0));
        return;
    }
    const PendingOrderDrag earlier = state.drag.value_or(PendingOrderDrag{});
    state.chart_id = chart_id;
    state.symbol = name;
    if (state.account_key.isEmpty())
        state.account_key = key;
    state.price = change.price;
    if (change.change_sl)
        state.sl = change.sl;
    if (change.change_tp)
        state.tp = change.tp;
    // A new token makes earlier sends, resizes and answers for this order stale, so of several
    // drags within SEND_DELAY the last one is sent. prev_volume stays that of the first: an order
    // of 0.50 resized to 0.30 still goes back to 0.50 if a second stop drag fails.
    state.drag = PendingOrderDrag{.token = ++_token_seq,
                                  .dirty = true,
                                  .hold_until = now + PENDING_DRAG_QUEUED_HOLD,
                                  .change_sl = change.change_sl,
                                  .change_tp = change.change_tp,
                                  .prev_price = pending_order_norm_level(change.prev_price),
                                  .prev_sl = pending_order_norm_level(change.prev_sl),
                                  .prev_tp = pending_order_norm_level(change.prev_tp),
                                  .prev_volume = earlier.prev_volume ? earlier.prev_volume
                                                 : state.volume > 0  ? std::optional(state.volume)
                                                                     : std::nullopt,
                                  .desired_price = change.price,
                                  .desired_sl = change.sl,
                                  .desired_tp = change.tp};
    // Filled before the resize can alter state.volume; later it would take the new size.
    if (state.broker_volume <= 0 && state.volume > 0)
        state.broker_volume = state.volume;
    state = seen(std::move(state), now);
    const QString tag = state.client_tag;
    const std::uint64_t token = state.drag->token;
    // The record must be stored first, as _flush and _resize_for_stop look it up again by tag and
    // token.
    _parts.pending.put(state);
    _draw(state, REDRAW_DELAY);
    _parts.scheduler.after(SEND_DELAY, this, [this, tag, token] { _flush(tag, token); });
    if (change.change_sl && pending_order_norm_level(change.sl))
        _resize_for_stop(tag, token, *change.sl, change.price);
}

// Sizes the order anew for its moved stop, alongside the send and not before it. Without settings
// or an account the volume stays as it is.
void PendingOrderDrags::_resize_for_stop(const QString& tag, std::uint64_t token, double sl,
                                         double entry) {
    const PendingOrderState* found = _parts.pending.find(tag);
    if (!found || !_sizing.settings || !_account)
        return;
    PendingVolumeInputs inputs{.settings = _sizing.settings()};
    if (_sizing.local_math)
        inputs.local = _sizing.local_math(found->symbol);
    const bool percent = inputs.settings.risk_mode == RiskMode::Percent;
    _parts.workers.run(
        this,
        [trading = _account->trading(), symbol = found->symbol, percent,
         inputs](std::stop_token stop) -> Result<PendingVolumeInputs> {
            PendingVolumeInputs asked = inputs;
            const AccountQueries queries = trading.queries().stoppable_by(stop);
            // A query that fails leaves its input as it was, and the sizing goes on with the rest.
            if (const auto info = queries.symbol_info(symbol))
                asked.info = *info;
            if (const auto costs = queries.symbol_costs(symbol, 1.0))
                asked.costs = *costs;
            if (percent) {
                if (const auto values = queries.client().account_info(queries.account().connection))
                    asked.account_value = values->equity > 0 ? values->equity : values->balance;
            }
            return asked;
        },
        [this, tag, token, sl, entry](Result<PendingVolumeInputs> asked) {
            // Starts from the record as it is now, not as it was at the request, so other changes
            // made meanwhile survive.
            const PendingOrderState* now = _parts.pending.find(tag);
            if (!asked || !now || !now->drag || now->drag->token != token)
                return;
            PendingOrderState sized = pending_order_volume_for_stop(*now, sl, entry, *asked);
            if (sized.volume == now->volume)
                return;
            _parts.pending.put(sized);
            _draw(sized, REDRAW_DELAY);
            Q_EMIT book_changed();
            if (_lines)
                _lines->refresh_book();
        });
}

void PendingOrderDrags::_flush(const QString& tag, std::uint64_t token) {
    const PendingOrderState* found = _parts.pending.find(tag);
    // The dirty flag is cleared before sending, so a second timer for the same token finds nothing
    // left to do.
    if (!found || !found->drag || found->drag->token != token || !found->drag->dirty)
        return;
    PendingOrderState state = *found;
    if (state.state != "placed") {
        state.drag->dirty = false;
        state.drag->inflight = false;
        _parts.pending.put(std::move(state));
        return;
    }
    // An earlier modification of the order is still out: this one follows once it is answered.
    if (_parts.pending.is_modifying(tag)) {
        _parts.scheduler.after(SEND_DELAY, this, [this, tag, token] { _flush(tag, token); });
        return;
    }
    const PendingOrderDrag drag = *state.drag;
    const std::optional<double> price =
        pending_order_norm_level(drag.desired_price ? drag.desired_price : state.price);
    if (!_connected() || state.order_ticket <= 0 || !price || state.symbol.isEmpty()) {
        if (!_connected())
            _parts.status.show("Pending order modify failed: not connected", StatusKind::Error,
                               FAILURE_SHOWN);
        _put_back(std::move(state), std::nullopt);
        return;
    }
    // A changed level without a value goes out as 0.0 and an unchanged one as an empty optional,
    // which keeps the two cases apart.
    const PendingOrderChange change{
        .ticket = state.order_ticket,
        .symbol = state.symbol,
        .price = price,
        .sl = drag.change_sl ? drag.desired_sl.value_or(0.0) : std::optional<double>(),
        .tp = drag.change_tp ? drag.desired_tp.value_or(0.0) : std::optional<double>()};
    const std::optional<double> final_sl = drag.change_sl ? drag.desired_sl : state.sl;
    const std::optional<double> final_tp = drag.change_tp ? drag.desired_tp : state.tp;
    // Both flags change in one put, so apply_pending_drag_hold sees the drag as busy until the
    // answer comes, past hold_until if need be. set_modifying makes the send of a newer drag wait.
    state.drag->dirty = false;
    state.drag->inflight = true;
    _parts.pending.put(state);
    _parts.pending.set_modifying(tag, true);
    const AccountTrading trading = _account->trading();
    _parts.workers.run(
        this,
        [trading, change](std::stop_token stop) -> Result<OrderResult> {
            const auto sent = trading.stoppable_by(stop).pending_order_modify(change);
            if (!sent)
                return fail(sent.error().message);
            return *sent;
        },
        [this, tag, token, change, final_sl, final_tp](Result<OrderResult> answer) {
            // Cleared before the token is tested: if a newer drag has taken over, its _flush is
            // waiting for this flag and would otherwise go on retrying.
            _parts.pending.set_modifying(tag, false);
            const PendingOrderState* now_found = _parts.pending.find(tag);
            if (!now_found || !now_found->drag || now_found->drag->token != token)
                return;
            PendingOrderState state = *now_found;
            if (!answer) {
                const QString error = answer.error().message.trimmed();
                // The quiet period keeps lines still drawn at the refused levels from being read
                // as a fresh drag: with the clock at 20000 ms they are left alone until 20800.
                _put_back(std::move(state), PENDING_DRAG_IGNORE_AFTER_FAILURE);
                _parts.status.show("Pending order modify failed: " +
                                       (error.isEmpty() ? QString("error") : error),
                                   StatusKind::Error, FAILURE_SHOWN);
                return;
            }
            const Millis now = _parts.clock.monotonic();
            state.state = "placed";
            state.price = *change.price;
            state.sl = final_sl;
            state.tp = final_tp;
            PendingOrderDrag& drag = *state.drag;
            drag.dirty = false;
            drag.inflight = false;
            // The drag stays on the record after success. A poll taken before the change may still
            // report the old levels, and for 5000 ms those do not win; a poll with the wanted
            // levels ends the hold sooner.
            drag.hold_until = now + PENDING_DRAG_SENT_HOLD;
            drag.desired_price = change.price;
            drag.desired_sl = drag.change_sl ? final_sl : std::nullopt;
            drag.desired_tp = drag.change_tp ? final_tp : std::nullopt;
            state.ignore_until = now + PENDING_DRAG_IGNORE_AFTER_SUCCESS;
            _parts.pending.put(state);
            _draw(state, Millis(0));
            Q_EMIT book_changed();
            if (_lines) {
                _lines->refresh_book();
                _lines->kick_sync_burst();
            }
        });
}

// With no ignore_for an earlier quiet period is left as it stands. The old levels are stored
// before drawing and signalling, so that whoever reacts to book_changed reads the restored record.
void PendingOrderDrags::_put_back(PendingOrderState state, std::optional<Millis> ignore_for) {
    state = restore_before_pending_drag(std::move(state));
    if (ignore_for)
        state.ignore_until = _parts.clock.monotonic() + *ignore_for;
    _parts.pending.put(state);
    _draw(state, Millis(0));
    Q_EMIT book_changed();
}

} // namespace morvane
