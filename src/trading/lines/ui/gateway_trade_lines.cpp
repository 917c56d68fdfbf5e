/*
 * Turns one report of a gateway account into line changes in a single pass. The rows go through
 * the holds' filters and are compared with the book's previous positions, and the difference
 * decides which lines go, which stay a moment and which are drawn. Tickets kept drawn though
 * unlisted are handed to TradeLineSteps and taken back by the next pass, which treats them as
 * listed before. Lines of closed tickets are removed before the reconcile draws, and the touched
 * charts are flushed together near the end.
 */
#include "trading/lines/ui/gateway_trade_lines.h"

#include "trading/accounts/live_book.h"
#include "trading/lines/classic_latency.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/ui/trade_line_steps.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/model/trade_session.h"

#include <algorithm>
#include <map>
#include <set>

namespace morvane {

namespace {

Json ticket_list(const std::set<Ticket>& tickets) {
    Json list = Json::array();
    for (const Ticket ticket : tickets)
        list.push_back(ticket);
    return list;
}

} // namespace

void GatewayTradeLines::apply_fast_trade_visuals(const TradeSessionId& session,
                                                 const MonitorAccountKey& key,
                                                 const std::vector<PositionRow>& positions,
                                                 const std::vector<PendingOrderRow>& orders,
                                                 bool orders_ok) {
    const QString account = key.trimmed();
    if (!is_broker_gateway_session(session) || account.isEmpty())
        return;
    const std::vector<PositionRow> incoming = _p.holds.filter_recently_closed_positions(positions);
    _p.latency.clear_matching_provisional_visuals(account, incoming);
    // When orders_ok is false the book's orders stand in. An empty list would leave no live tags,
    // and the reconcile would then drop the order line of a position whose order is still pending.
    const std::vector<PendingOrderRow> pending = _p.holds.filter_recently_canceled_pending_orders(
        orders_ok ? orders : _p.book.pending_orders(), account);

    // The book's rows count as previous only if they belong to this account. After a switch the
    // comparison starts from nothing, so the old account's tickets are not taken for closed
    // positions of the new one.
    const MonitorAccountKey previous_key = _p.book.snapshot_account_key().trimmed();
    const std::vector<PositionRow> previous =
        previous_key == account ? _p.book.positions() : std::vector<PositionRow>();
    // Points into previous, which has to stay unchanged while the map is in use. The first row of
    // a repeated ticket wins.
    std::map<Ticket, const PositionRow*> previous_rows;
    for (const PositionRow& row : previous) {
        if (row.ticket > 0)
            previous_rows.try_emplace(row.ticket, &row);
    }
    std::set<Ticket> now_listed;
    for (const PositionRow& row : incoming) {
        if (row.ticket > 0)
            now_listed.insert(row.ticket);
    }
    std::vector<Ticket> opened;
    for (const Ticket ticket : now_listed) {
        if (!previous_rows.contains(ticket))
            opened.push_back(ticket);
    }
    if (!opened.empty())
        _p.holds.remember_visual_open_hold(account, opened, TradeHolds::VISUAL_OPEN_HOLD);

    std::vector<PositionRow> final_rows = incoming;
    std::set<Ticket> held;
    std::set<Ticket> vanished;
    for (const auto& [ticket, row] : previous_rows) {
        if (!now_listed.contains(ticket))
            vanished.insert(ticket);
    }
    // One position swapped for another is more likely a report caught between two states than
    // a close: the vanished one stays a moment.
    if (!previous_rows.empty() && !now_listed.empty() && !vanished.empty() && !opened.empty()) {
        // With 11 and 12 before and 11 and 13 now, 12 has vanished and 13 is new: the old row of
        // 12 is drawn along with both.
        for (const Ticket ticket : vanished)
            final_rows.push_back(*previous_rows[ticket]);
        held = vanished;
        _p.latency.trace("partial_open_visual_snapshot_held",
                         {{"account_key", account.toStdString()},
                          {"opened_tickets", ticket_list({opened.begin(), opened.end()})},
                          {"held_tickets", ticket_list(held)}});
    }
    if (_p.holds.should_hold_empty_position_snapshot(account, previous, incoming)) {
        final_rows = previous;
        std::set<Ticket> previous_tickets;
        for (const auto& [ticket, row] : previous_rows)
            previous_tickets.insert(ticket);
        held = previous_tickets;
        _p.latency.trace("empty_snapshot_held", {{"account_key", account.toStdString()},
                                                 {"previous_tickets", ticket_list(held)}});
    }

    // What the last update kept drawn without listing it counts as listed before this one.
    std::set<Ticket> before;
    for (const auto& [ticket, row] : previous_rows)
        before.insert(ticket);
    const std::set<Ticket> carried = _p.steps.take_held_tickets(account);
    before.insert(carried.begin(), carried.end());
    std::set<Ticket> kept;
    for (const PositionRow& row : final_rows)
        kept.insert(row.ticket);

    std::set<int> touched;
    bool closed = false;
    // A ticket is closed when it was listed or held before and is not among the rows to draw. If
    // 12 was held by the last pass and is missing again with nothing newly opened, it comes in
    // through carried, is not in kept, and its lines go.
    for (const Ticket ticket : before) {
        if (kept.contains(ticket))
            continue;
        closed = true;
        const std::set<int> charts = _p.lines.remove_position_lines(ticket, account, 0ms);
        touched.insert(charts.begin(), charts.end());
    }
    // The window's positions will not list what was held here: the next update decides.
    _p.steps.hold_missing_tickets(account, held);

    const std::set<int> drawn = _p.steps.reconcile(account, final_rows, pending, true);
    touched.insert(drawn.begin(), drawn.end());
    _p.lines.sync_open_positions_cache(final_rows, account, 0ms);
    // Pruning reads the drawings of the open charts, so it runs only after a close or a change of
    // account; an empty previous key is no change.
    if (closed || (!previous_key.isEmpty() && previous_key != account))
        _p.lines.prune_positions(final_rows, account, 0ms);
    if (!touched.empty())
        _p.lines.flush_position_overlays_now(std::vector<int>(touched.begin(), touched.end()),
                                             account);
    if (_auto_rr)
        _auto_rr(account, final_rows);
}

} // namespace morvane
