/*
 * Applies a poll's orders and positions to the record store, the listed orders and the chart
 * lines, which all have to agree when a step ends. The demo path swaps in a projection as a whole,
 * while the other path walks the records one by one, matches each with a listed order and lets the
 * unmatched lapse. Both put a running drag's levels over the book's before a record is stored.
 * Lines are pruned only after the store is settled, and the change callback comes last.
 */
#include "trading/orders/pending/pending_order_sync.h"

#include "base/core/clock.h"
#include "trading/accounts/live_book.h"
#include "trading/model/row_readers.h"
#include "trading/model/trade_session.h"
#include "trading/orders/order_entry_ports.h"
#include "trading/orders/pending/pending_order_drag_policy.h"
#include "trading/orders/pending/pending_order_policy.h"
#include "trading/orders/pending/pending_order_projection.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace morvane {
namespace {

// A record with a blank account key counts as belonging to whichever account is asked about. Only
// the record's key is trimmed here, so callers pass theirs trimmed.
bool of_account(const PendingOrderState& state, const QString& account) {
    const QString own = state.account_key.trimmed();
    return own.isEmpty() || own == account;
}

std::optional<double> positive(double value) {
    return pending_order_norm_level(value);
}

} // namespace

void PendingOrderSync::_changed() const {
    if (_book_changed)
        _book_changed();
}

// Works without lines too: the projection then gets no charts and nothing is drawn, but the
// records and the listed orders are still replaced.
bool PendingOrderSync::sync_demo_pending_projection(const MonitorAccountKey& key,
                                                    const std::vector<PendingOrderRow>& orders) {
    const QString account = key.trimmed();
    if (account.isEmpty())
        return false;
    const Millis now = _p.clock.monotonic();
    DemoPendingProjection projection = build_demo_pending_projection(
        {.existing_states = _p.pending.all(),
         .pending_orders = orders,
         .account_key = account,
         .charts = _lines ? _lines->charts() : std::vector<ChartShowing>{},
         .now_ms = _p.clock.now_ms(),
         .now = now});

    // Records of other accounts stay, unlike in `sync_pending_order_lines`. One whose tag the
    // projection also holds is left out, so the projection's record doesn't take over its place in
    // the order.
    std::vector<PendingOrderState> states;
    for (const PendingOrderState& state : _p.pending.all()) {
        if (!of_account(state, account) && !projection.keep_tags.contains(state.client_tag))
            states.push_back(state);
    }
    for (const PendingOrderState& state : projection.states.all())
        states.push_back(apply_pending_drag_hold(state, state.price, state.sl, state.tp, now));
    _p.pending.replace_all(std::move(states));
    _p.book.set_pending_orders(std::move(projection.live_orders), _p.clock.now_ms());

    if (_lines) {
        // Pruning redraws from the records, so it has to follow the replacement above.
        _lines->prune(account);
        for (const QString& tag : projection.keep_tags) {
            // Read back from the store and not from the projection, because only the stored record
            // carries the levels of a drag on hold. The zero delay draws it without the lines'
            // usual wait.
            const PendingOrderState* state = _p.pending.find(tag);
            if (state && state->chart_id > 0 && positive(state->price))
                _lines->draw_line(*state, account, Millis(0));
        }
    }
    _changed();
    return true;
}

// A record is dropped when a position matches it and its ticket isn't in the book's order list.
// That list must therefore already be the current poll's when this runs. Nothing happens without
// lines or with a blank account.
std::set<QString> PendingOrderSync::drop_converted_pending_projection_for_positions(
    const QString& key, const std::vector<PositionRow>& positions) {
    const QString account = key.trimmed();
    std::set<QString> tags;
    if (account.isEmpty() || !_lines)
        return tags;
    std::set<Ticket> listed;
    for (const PendingOrderRow& order : _p.book.pending_orders()) {
        if (order.ticket > 0)
            listed.insert(order.ticket);
    }
    std::set<Ticket> tickets;
    // A copy, since the loop removes records from the store while it walks them and still needs
    // each one's tag and ticket afterwards.
    const std::vector<PendingOrderState> records = _p.pending.all();
    for (const PendingOrderState& state : records) {
        // An order that this very poll lists is still pending, whatever position resembles it.
        if (!of_account(state, account) ||
            (state.order_ticket > 0 && listed.contains(state.order_ticket)))
            continue;
        if (!find_position_for_pending_state(state, positions))
            continue;
        _lines->remove_line(state.client_tag, state.order_ticket, account);
        _p.pending.remove(state.client_tag);
        tags.insert(state.client_tag);
        if (state.order_ticket > 0)
            tickets.insert(state.order_ticket);
    }
    if (tags.empty())
        return tags;
    // The listed orders lose the same orders, found by the tag in their comment or by ticket, as a
    // row may carry only one of the two.
    std::vector<PendingOrderRow> kept;
    for (const PendingOrderRow& order : _p.book.pending_orders()) {
        if (!tags.contains(pending_client_tag_from_comment(order.comment)) &&
            !tickets.contains(order.ticket))
            kept.push_back(order);
    }
    // The old update time is passed on because the list was only filtered here, not fetched again.
    if (kept.size() != _p.book.pending_orders().size())
        _p.book.set_pending_orders(std::move(kept), _p.book.pending_orders_last_update_ms());
    _changed();
    return tags;
}

void PendingOrderSync::drop_converted_pending_projection(
    const MonitorAccountKey& key, const std::vector<PositionRow>& positions) {
    drop_converted_pending_projection_for_positions(key, positions);
}

// First picks the rows that can be pending orders, then settles each record as matched, missing or
// dropped. Rows without a record don't get one here.
void PendingOrderSync::sync_pending_order_lines(const MonitorAccountKey& key,
                                                const std::vector<PositionRow>&,
                                                const std::vector<PendingOrderRow>& orders) {
    const QString account = key.trimmed();
    if (!_lines || account.isEmpty())
        return;
    const Millis now = _p.clock.monotonic();
    const EpochMillis now_ms = _p.clock.now_ms();
    const std::vector<ChartShowing> charts = _lines->charts();

    std::map<QString, const PendingOrderRow*> by_tag;
    std::map<Ticket, const PendingOrderRow*> by_ticket;
    std::vector<PendingOrderRow> supported;
    for (const PendingOrderRow& order : orders) {
        const QString tag = pending_client_tag_from_comment(order.comment);
        // A row whose cancel is on hold is passed over, so that a poll which still lists it can't
        // match it to a record.
        if (_lines->cancel_hold_active(tag, order.ticket, order.symbol.trimmed().toUpper(),
                                       account))
            continue;
        // A row that says it is a market order is none of these, whatever kind it names.
        if (pending_order_row_is_explicit_market(order.fields))
            continue;
        bool known = order.kind_is_known && !is_market_order(order.kind);
        // A row of unknown kind is accepted only if its tag names a record that is itself no
        // market order.
        if (!order.kind_is_known && !tag.isEmpty()) {
            const PendingOrderState* named = _p.pending.find(tag);
            known = named && !is_market_order(named->order_kind);
        }
        if (!known)
            continue;
        supported.push_back(order);
    }
    // The maps point into `supported`, so they are filled in a second pass: adding rows while
    // pointers are held could move the rows and leave the pointers dangling.
    for (const PendingOrderRow& order : supported) {
        if (const QString tag = pending_client_tag_from_comment(order.comment); !tag.isEmpty())
            by_tag[tag] = &order;
        if (order.ticket > 0)
            by_ticket[order.ticket] = &order;
    }

    const std::vector<PendingOrderState> records = _p.pending.all();
    for (PendingOrderState state : records) {
        const QString tag = state.client_tag;
        // Here a record of another account goes, and its line is removed under that record's own
        // key.
        if (!of_account(state, account)) {
            _lines->remove_line(tag, state.order_ticket, state.account_key);
            _p.pending.remove(tag);
            continue;
        }
        const QString symbol = state.symbol.trimmed().toUpper();
        // Stays empty when no open chart shows the symbol. The record is then still updated, with
        // its old chart id, but no line is drawn.
        std::optional<int> chart;
        if (state.chart_id > 0 && chart_id_matches_symbol(state.chart_id, symbol, charts)) {
            chart = state.chart_id;
        } else if (const std::vector<int> ids = candidate_chart_ids_for_symbol(symbol, charts);
                   !ids.empty() && ids.front() > 0) {
            chart = ids.front();
            state.chart_id = ids.front();
        }
        if (_lines->cancel_hold_active(tag, state.order_ticket, symbol, account)) {
            _lines->remove_line(tag, state.order_ticket, account);
            _p.pending.remove(tag);
            continue;
        }

        // The surest match comes first: the tag, then the ticket, and only then a search by the
        // record's other data. Ticket 0 means none yet and is never looked up.
        std::optional<PendingOrderRow> order;
        if (const auto found = by_tag.find(tag); found != by_tag.end())
            order = *found->second;
        else if (const auto found = by_ticket.find(state.order_ticket);
                 state.order_ticket > 0 && found != by_ticket.end())
            order = *found->second;
        else
            order = find_pending_order_for_state(state, supported);

        if (order) {
            if (order->ticket > 0)
                state.order_ticket = order->ticket;
            // Price and volume fall back to the record's when the row has none, but a missing stop
            // or target stays none, as an order may well have neither.
            const double live_price = positive(order->price).value_or(state.price);
            const double live_volume = positive(order->volume).value_or(state.volume);
            const std::optional<double> live_sl = positive(order->sl);
            const std::optional<double> live_tp = positive(order->tp);
            state.state = "placed";
            if (live_volume > 0)
                state.broker_volume = live_volume;
            // The record's own figures win and the book only fills gaps. With 0.30 in the record
            // and 0.10 at the broker, `volume` stays 0.30 while `broker_volume` becomes 0.10.
            if (state.book_authoritative) {
                if (!positive(state.price))
                    state.price = live_price;
                if (!state.sl)
                    state.sl = live_sl;
                if (!state.tp)
                    state.tp = live_tp;
                if (!(state.volume > 0))
                    state.volume = live_volume;
            } else {
                // The book wins, so a stop or target that it no longer has is cleared from the
                // record too.
                state.price = live_price;
                state.sl = live_sl;
                state.tp = live_tp;
                if (live_volume > 0)
                    state.volume = live_volume;
            }
            if (state.placed_ms <= 0)
                state.placed_ms = now_ms;
            state.last_seen = now;
            state.missing_since = Millis(0);
            state = apply_pending_drag_hold(std::move(state), live_price, live_sl, live_tp, now);
            _p.pending.put(state);
            if (chart) {
                // The fallbacks for drawing go into a copy, so they don't reach the stored record.
                PendingOrderState shown = state;
                if (!positive(shown.price))
                    shown.price = live_price;
                if (!(shown.volume > 0))
                    shown.volume = live_volume;
                _lines->draw_line(shown, account, std::nullopt);
            }
            continue;
        }

        // Set at the first miss only and stored with the record, so later polls measure from the
        // same moment.
        if (state.missing_since <= Millis(0))
            state.missing_since = std::max(now, Millis(1)); // 0 stands for never.
        // Missed first at 12000 ms, a record is kept by a poll at 13800 and dropped by one at
        // 13801. The first miss itself never drops it, however long ago the last poll was.
        const Millis since = std::max(state.last_seen, state.missing_since);
        if (now - since <= MISSING_GRACE) {
            _p.pending.put(std::move(state));
            continue;
        }
        _lines->remove_line(tag, state.order_ticket, account);
        _p.pending.remove(tag);
    }
    _lines->prune(account);
    _changed();
}

// Only the records are cleared in this step; it removes no lines and leaves the listed orders
// alone.
void PendingOrderSync::clear_pending_order_states() {
    _p.pending.clear();
    _changed();
}

bool PendingOrderSync::refresh_demo_pending_projection_snapshot_now(
    const OrderAccountSource& source) {
    const TradeConnectionContext connection = source.connection();
    const std::optional<MonitorAccountKey> key = source.selection().monitor_account_key();
    if (!is_demo_session(connection.session) || !key || key->trimmed().isEmpty())
        return false;
    const AccountTrading trading = source.trading();
    const auto listed = trading.queries().pending_orders_list();
    // A failed listing must not pass for an empty one: it returns before anything is changed,
    // whereas an empty list is applied.
    if (!listed)
        return false;
    return sync_demo_pending_projection(*key, *listed);
}

} // namespace morvane
