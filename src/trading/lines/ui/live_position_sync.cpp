/*
 * Keeps the line records in _sets in step with the account's position rows, removes the lines of
 * positions no longer open, and reads the records back as one snapshot per position. Records and
 * rows meet through the uid, which joins account and ticket, so rows without a positive ticket are
 * passed over. An active drag outranks the reported levels, and the hold of a new position keeps
 * its lines while the rows do not list it yet. Syncs reach the charts through scheduled flushes,
 * while pruning also edits a chart's drawings directly.
 */
#include "trading/lines/ui/trade_rays_manager.h"

#include "chart/drawings/model/style_keys.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/lines/position_drag_policy.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_lines_host.h"

#include <algorithm>
#include <cmath>

namespace morvane {

namespace keys = drawings::keys;

namespace {

// Rows by ticket; a later row of a ticket wins.
using RowIndex = std::vector<std::pair<Ticket, const PositionRow*>>;

// Gives one entry per ticket in ascending order, as the binary search in row_of needs. The sort is
// stable, so rows of one ticket keep their sequence and the later one overwrites the earlier in
// place: tickets 7, 5, 7 sort to 5, 7, 7 and leave 5 and the last row of 7. The entries point into
// rows, which must outlive the index.
RowIndex index_rows(const std::vector<PositionRow>& rows) {
    RowIndex index;
    index.reserve(rows.size());
    for (const PositionRow& row : rows) {
        if (row.ticket > 0)
            index.emplace_back(row.ticket, &row);
    }
    std::ranges::stable_sort(index, {}, &RowIndex::value_type::first);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (kept > 0 && index[kept - 1].first == index[i].first)
            index[kept - 1] = index[i];
        else
            index[kept++] = index[i];
    }
    index.resize(kept);
    return index;
}

// The account's row of the position whose lines have that uid.
const PositionRow* row_of(const RowIndex& index, const QString& uid, const QString& account) {
    const Ticket ticket = position_uid_ticket(uid, account);
    if (ticket <= 0)
        return nullptr;
    const auto found = std::ranges::lower_bound(index, ticket, {}, &RowIndex::value_type::first);
    return found == index.end() || found->first != ticket ? nullptr : found->second;
}

Millis at_least_zero(Millis delay) {
    return std::max(delay, 0ms);
}

} // namespace

// The live positions -----------------------------------------------------------------------------

void TradeRaysManager::sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                                 const QString& account_key,
                                                 std::optional<Millis> flush_delay) {
    const QString account = account_key.trimmed();
    if (account.isEmpty())
        return;
    const auto index = index_rows(positions);
    std::set<int> flush;
    std::map<int, std::set<QString>> badges;
    for (auto& [key, set] : _sets) {
        const PositionRow* found = row_of(index, key.uid, account);
        if (!found)
            continue;
        const PositionRow& row = *found;
        // Compares what is drawn before and after the drag hold, not with the raw row. If a stop
        // was dragged from 1.10 to 1.12 and the row still says 1.10, the hold returns 1.12 again
        // and no redraw follows.
        const auto drawn = std::pair(set.sl, set.tp);
        std::tie(set.sl, set.tp) = _apply_position_drag_hold(set, row.sl, row.tp);
        PositionLineRecord& record = set.record;
        // A volume or profit that is not finite, or an open price that is not above 0, leaves the
        // record's value as it is. A volume of 0 is finite and is stored.
        const bool volume_changed =
            std::isfinite(row.volume) && record.volume != std::optional(row.volume);
        const bool entry_changed = row.price_open > 0 && record.entry != row.price_open;
        const bool structural = drawn != std::pair(set.sl, set.tp) || record.side != row.side ||
                                volume_changed || entry_changed;
        const bool profit_changed =
            std::isfinite(row.profit) && record.profit != std::optional(row.profit);
        record.side = row.side;
        if (volume_changed)
            record.volume = row.volume;
        if (entry_changed)
            record.entry = row.price_open;
        if (profit_changed)
            record.profit = row.profit;
        // An active drag holds back only the flush; the record has already taken the row's values,
        // so a later flush draws them.
        if (set.drag && set.drag->active(_clock.monotonic()))
            continue;
        if (structural)
            flush.insert(key.chart_id);
        else if (profit_changed && _entry_badges)
            badges[key.chart_id].insert(key.uid);
    }
    // An absent delay means the default one here, whereas in prune_positions it means no flush at
    // all. A negative delay counts as 0.
    const Millis delay = flush_delay ? at_least_zero(*flush_delay) : DEFAULT_FLUSH_DELAY;
    _schedule_flushes(flush, account, delay);
    for (const auto& [chart_id, uids] : badges) {
        // The full flush of the chart stands in for the badge updates of its lines.
        if (flush.contains(chart_id))
            continue;
        for (const QString& uid : uids)
            schedule_profit_badge_flush(chart_id, account, uid);
    }
}

void TradeRaysManager::update_existing_position_profits(const std::vector<PositionRow>& positions,
                                                        const QString& account_key) {
    const QString account = account_key.trimmed();
    if (account.isEmpty())
        return;
    const auto index = index_rows(positions);
    for (auto& [key, set] : _sets) {
        const PositionRow* found = row_of(index, key.uid, account);
        if (!found || !std::isfinite(found->profit))
            continue;
        const double profit = found->profit;
        // The comparison is with the last stored profit, so small steps add up: from 10.000, a
        // report of 10.004 is passed over and one of 10.007 is taken.
        if (set.record.profit && std::abs(*set.record.profit - profit) < 0.005)
            continue;
        // Leaves before the profit is stored, unlike the sync above, so the next update still sees
        // the difference and can schedule the badge.
        if (set.drag && set.drag->active(_clock.monotonic()))
            continue;
        set.record.profit = profit;
        if (_entry_badges)
            schedule_profit_badge_flush(key.chart_id, account, key.uid);
    }
}

// Works on two stores: the records in _sets are dropped here at once, while a posted task for each
// open chart filters the shapes drawn on it. An empty account keeps no position at all. Without a
// flush delay no flush is scheduled.
void TradeRaysManager::prune_positions(const std::vector<PositionRow>& positions,
                                       const QString& account_key,
                                       std::optional<Millis> flush_delay) {
    const QString account = account_key.trimmed();
    std::set<Ticket> open_tickets;
    std::set<QString> open_uids;
    if (!account.isEmpty()) {
        for (const PositionRow& row : positions) {
            if (row.ticket > 0) {
                open_tickets.insert(row.ticket);
                open_uids.insert(make_position_uid(account, row.ticket));
            }
        }
    }
    for (const int chart_id : _host.open_chart_ids()) {
        // The sets and the account are captured by value, since the task can run after this method
        // has returned.
        _scheduler.post(this, [this, chart_id, open_uids, open_tickets, account] {
            _prune_chart(chart_id, open_uids, open_tickets, account);
        });
    }
    if (account.isEmpty()) {
        _sets.clear();
        if (flush_delay) {
            for (const int id : _host.open_chart_ids())
                schedule_chart_flush(id, {}, at_least_zero(*flush_delay));
        }
        return;
    }
    const Millis now = _clock.monotonic();
    // The colon closes the account part, so that account 12 does not claim a uid that starts with
    // "123:".
    const QString prefix = account + ":";
    std::set<int> noted;
    for (auto it = _sets.begin(); it != _sets.end();) {
        const QString uid = it->first.uid.trimmed();
        LineSet& set = it->second;
        bool drop = false;
        // An unlisted position of this account goes unless its hold is still running. A listed one
        // loses its hold, so its next absence removes it without delay. Records of other accounts
        // go in any case.
        if (uid.startsWith(prefix) && !open_uids.contains(uid))
            drop = !(set.new_hold_until && *set.new_hold_until > now);
        else if (uid.startsWith(prefix))
            set.new_hold_until.reset();
        else
            drop = true;
        if (drop) {
            noted.insert(it->first.chart_id);
            it = _sets.erase(it);
        } else {
            ++it;
        }
    }
    if (flush_delay)
        _schedule_flushes(noted, account, at_least_zero(*flush_delay));
}

// Passes shapes that are not position lines through untouched and in their order, and writes the
// drawings back only if a line was dropped or got a new identity.
void TradeRaysManager::_prune_chart(int chart_id, const std::set<QString>& open_uids,
                                    const std::set<Ticket>& open_tickets, const QString& account) {
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    drawings::DrawingsPayload payload = view->export_drawings_state();
    const Millis now = _clock.monotonic();
    bool changed = false;
    drawings::ShapeList kept;
    for (drawings::DrawingShape shape : payload.shapes) {
        const TradeShapeRef ref = shape_ref(shape, account);
        if (!ref.is_position_line()) {
            kept.append(shape);
            continue;
        }
        // Looks at the record of this same chart when the task runs. A line without a record is
        // not held, nor is one whose hold ends exactly now.
        const auto held = [&] {
            const auto it = _sets.find({chart_id, ref.uid});
            return it != _sets.end() && it->second.new_hold_until &&
                   *it->second.new_hold_until > now;
        };
        const auto end_hold = [&](const QString& uid) {
            if (const auto it = _sets.find({chart_id, uid}); it != _sets.end())
                it->second.new_hold_until.reset();
        };
        if (account.isEmpty() || ref.account_key != account) {
            changed = true;
        } else if (open_uids.contains(ref.uid)) {
            end_hold(ref.uid);
            kept.append(shape);
        } else if (open_tickets.contains(ref.ticket)) {
            // The ticket is open but the shape carries a different uid. The line is kept and its
            // style rewritten to the uid of account and ticket, under which the records are looked
            // up.
            const QString uid = make_position_uid(account, ref.ticket);
            if (shape.style.get(keys::ACCOUNT_KEY) != account ||
                shape.style.get(keys::UID) != uid) {
                shape.style.set(keys::ACCOUNT_KEY, account);
                shape.style.set(keys::UID, uid);
                changed = true;
            }
            end_hold(uid);
            kept.append(shape);
        } else if (held()) {
            kept.append(shape);
        } else {
            changed = true;
        }
    }
    if (!changed)
        return;
    payload.shapes = kept;
    payload.timestamp_ms = _clock.now_ms();
    view->set_drawings_state(payload);
}

// Fills only the fields that are still empty, so the set added first has precedence: one with a
// stop of 1.10 and no take profit, followed by one with 1.12 and 1.20, gives 1.10 and 1.20. The
// callers therefore add the sets by their created number.
void TradeRaysManager::add_to_snapshot(PositionLinesSnapshot& snapshot, int chart_id,
                                       const LineSet& set) {
    snapshot.chart_ids.push_back(chart_id);
    if (snapshot.symbol.isEmpty())
        snapshot.symbol = set.record.symbol;
    if (!snapshot.side)
        snapshot.side = set.record.side;
    if (!snapshot.volume)
        snapshot.volume = set.record.volume;
    if (!snapshot.entry)
        snapshot.entry = set.record.entry;
    if (!snapshot.sl)
        snapshot.sl = set.sl;
    if (!snapshot.tp)
        snapshot.tp = set.tp;
}

// The result is sorted by ticket, and TradeLineSteps::reconcile searches it by halves, so that
// order must be kept. Sorting by ticket and then by created also puts the sets of one position
// side by side, which lets the loop below start a new snapshot whenever the ticket changes.
std::vector<PositionLinesSnapshot>
TradeRaysManager::position_snapshots(const QString& account_key) const {
    const QString account = _account(account_key);
    struct Found {
        Ticket ticket;
        std::uint64_t created;
        const std::pair<const LineKey, LineSet>* entry;
    };
    std::vector<Found> found;
    found.reserve(_sets.size());
    for (const auto& entry : _sets) {
        if (const Ticket ticket = position_uid_ticket(entry.first.uid, account); ticket > 0)
            found.push_back({ticket, entry.second.created, &entry});
    }
    std::ranges::sort(found, {}, [](const Found& f) { return std::pair(f.ticket, f.created); });
    std::vector<PositionLinesSnapshot> snapshots;
    snapshots.reserve(found.size());
    for (const Found& f : found) {
        if (snapshots.empty() || snapshots.back().ticket != f.ticket) {
            PositionLinesSnapshot& snapshot = snapshots.emplace_back();
            snapshot.ticket = f.ticket;
            snapshot.account_key = account;
            snapshot.uid = f.entry->first.uid;
        }
        add_to_snapshot(snapshots.back(), f.entry->first.chart_id, f.entry->second);
    }
    return snapshots;
}

// A position without lines still gets its ticket, account and uid; its list of charts is then
// empty.
PositionLinesSnapshot TradeRaysManager::get_position_snapshot(Ticket ticket,
                                                              const QString& account_key) const {
    PositionLinesSnapshot snapshot;
    snapshot.ticket = ticket;
    snapshot.account_key = _account(account_key);
    snapshot.uid = make_position_uid(snapshot.account_key, ticket);
    // A few charts at most: look the position up on each rather than go through every record.
    std::vector<const std::pair<const LineKey, LineSet>*> sets;
    for (const auto& [chart_id, chart] : _charts) {
        if (const auto it = _sets.find({chart_id, snapshot.uid}); it != _sets.end())
            sets.push_back(&*it);
    }
    std::ranges::sort(sets, {}, [](const auto* e) { return e->second.created; });
    for (const auto* entry : sets)
        add_to_snapshot(snapshot, entry->first.chart_id, entry->second);
    return snapshot;
}

} // namespace morvane
