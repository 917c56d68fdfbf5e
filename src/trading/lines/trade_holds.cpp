/*
 * Remembers for a short time which positions were closed, which pending orders were cancelled and
 * which positions were just opened, so that late reports do not undo what the trader sees. Marking
 * stores an end time on the monotonic clock in one of three maps, and the queries compare against
 * it. Close and cancel holds filter stale rows out of incoming lists; open holds work the other
 * way and keep rows when a snapshot arrives empty.
 */
#include "trading/lines/trade_holds.h"

#include <algorithm>

namespace morvane {

// A hold whose end equals the present moment has already ended. The lookup erases an ended entry,
// which is why the queries built on it are not const.
template <class Key>
bool TradeHolds::active(std::map<Key, Millis>& holds, const Key& key) {
    const auto it = holds.find(key);
    if (it == holds.end())
        return false;
    if (it->second <= _clock.monotonic()) {
        holds.erase(it);
        return false;
    }
    return true;
}

// A hold that ran out is taken off only when its row is asked about again, and most rows never are:
// a closed position, a cancelled order and an open that reports caught up with are not seen again.
// Each new hold takes those of its kind that ran out with it, so that a day's trading keeps no more
// than the holds of the last few seconds.
template <class Key>
void TradeHolds::_forget_ended(std::map<Key, Millis>& holds) const {
    const Millis now = _clock.monotonic();
    std::erase_if(holds, [now](const auto& hold) { return hold.second <= now; });
}

// Counts map entries, not trades: one cancel can store four keys and one open two. Ended holds not
// yet taken off are included.
std::size_t TradeHolds::held() const {
    return _closed.size() + _canceled.size() + _opened.size();
}

void TradeHolds::mark_recently_closed(Ticket ticket, Millis hold) {
    if (ticket <= 0)
        return;
    _forget_ended(_closed);
    // A hold lasts at least 250 ms, and marking the ticket again replaces the end, even with an
    // earlier one.
    _closed[ticket] = _clock.monotonic() + std::max(hold, 250ms);
}

bool TradeHolds::position_close_hold_active(Ticket ticket) {
    return ticket > 0 && active(_closed, ticket);
}

// Marking and asking both build their keys here, so the two must stay in step. Ticket 12 with tag
// "a" and account "X" gives (ticket, X, 12), (ticket, "", 12), (tag, X, a) and (tag, "", a). The
// keys without an account let a row match on ticket or tag whatever account it is reported under.
std::vector<TradeHolds::CancelKey> TradeHolds::cancel_keys(const QString& client_tag, Ticket ticket,
                                                           const QString& symbol,
                                                           const QString& account_key) {
    const QString account = account_key.trimmed();
    const QString tag = client_tag.trimmed();
    const QString upper = symbol.trimmed().toUpper();
    std::vector<CancelKey> keys;
    if (ticket > 0) {
        keys.emplace_back("ticket", account, QString::number(ticket));
        keys.emplace_back("ticket", "", QString::number(ticket));
    }
    if (!tag.isEmpty()) {
        keys.emplace_back("tag", account, tag);
        keys.emplace_back("tag", "", tag);
    }
    // The symbol is a last resort for a cancel without a ticket. It gets no key with a blank
    // account, which would spread the hold to the same symbol elsewhere, and a row that has a
    // ticket is not matched by it.
    if (ticket <= 0 && !upper.isEmpty())
        keys.emplace_back("symbol", account, upper);
    return keys;
}

void TradeHolds::mark_recently_canceled(const QString& client_tag, Ticket ticket,
                                        const QString& symbol, const QString& account_key,
                                        Millis hold) {
    _forget_ended(_canceled);
    const Millis until = _clock.monotonic() + std::max(hold, 1000ms);
    for (const CancelKey& key : cancel_keys(client_tag, ticket, symbol, account_key))
        _canceled[key] = until;
    // The revision rises on each call, even when the arguments gave no key.
    ++_cancel_revision;
}

bool TradeHolds::pending_cancel_hold_active(const QString& client_tag, Ticket ticket,
                                            const QString& symbol, const QString& account_key) {
    bool held = false;
    // The call to active() stands before held so that it runs for each key and erases the ended
    // ones; the other way round, the first hit would skip the rest.
    for (const CancelKey& key : cancel_keys(client_tag, ticket, symbol, account_key))
        held = active(_canceled, key) || held;
    return held;
}

bool TradeHolds::visual_open_hold_active(const QString& account_key, Ticket ticket) {
    return ticket > 0 && (active(_opened, {account_key.trimmed(), ticket}) ||
                          active(_opened, {QString(), ticket}));
}

// Only a wholly empty snapshot after a filled one can be held, and one previous row with a running
// open hold is enough. A snapshot that still has some rows is let through.
bool TradeHolds::should_hold_empty_position_snapshot(const QString& account_key,
                                                     const std::vector<PositionRow>& previous,
                                                     const std::vector<PositionRow>& incoming) {
    if (!incoming.empty() || previous.empty())
        return false;
    return std::ranges::any_of(previous, [&](const PositionRow& row) {
        return visual_open_hold_active(account_key, row.ticket);
    });
}

std::vector<PositionRow>
TradeHolds::filter_recently_closed_positions(std::vector<PositionRow> positions) {
    std::erase_if(positions, [this](const PositionRow& row) {
        return position_close_hold_active(row.ticket);
    });
    return positions;
}

std::vector<PendingOrderRow>
TradeHolds::filter_recently_canceled_pending_orders(std::vector<PendingOrderRow> orders,
                                                    const MonitorAccountKey& key) {
    // A row's client tag is the one in its comment.
    std::erase_if(orders, [&](const PendingOrderRow& row) {
        // Without a tag reader the tag is empty, and the row can match only by its ticket or,
        // lacking one, its symbol.
        const QString tag = _comment_tag ? _comment_tag(row.comment) : QString();
        return pending_cancel_hold_active(tag, row.ticket, row.symbol, key);
    });
    return orders;
}

void TradeHolds::remember_visual_open_hold(const MonitorAccountKey& key,
                                           const std::vector<Ticket>& tickets, Millis duration) {
    _forget_ended(_opened);
    // A shorter duration is raised to 1,500 ms. Tickets marked together share one end, and marking
    // one again restarts its hold.
    const Millis until = _clock.monotonic() + std::max(duration, 1500ms);
    for (const Ticket ticket : tickets) {
        if (ticket <= 0)
            continue;
        _opened[{key.trimmed(), ticket}] = until;
        // The second entry, under a blank account, lets the hold be found when the query names
        // another account or none.
        _opened[{QString(), ticket}] = until;
    }
}

} // namespace morvane
