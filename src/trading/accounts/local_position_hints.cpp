// What a trade command is expected to have done to the book, shown until the next applied poll.
#include "base/core/clock.h"
#include "base/core/guarded_call.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/model/trade_traces.h"

#include <cmath>

namespace morvane {
namespace {

constexpr std::int64_t DEFAULT_HINT_MAGIC = 2026;

double level_or_none(std::optional<double> level) {
    return level && std::isfinite(*level) && *level > 0 ? *level : 0.0;
}

} // namespace

// A command's answer may come after the trader switched accounts, or left them.
bool LiveTradesMonitor::_hint_applies(const MonitorAccountKey& account_key) const {
    const MonitorAccountKey current = _parts.selection.monitor_account_key();
    return !current.isEmpty() && (account_key.isEmpty() || account_key == current);
}

void LiveTradesMonitor::apply_local_position_volume_hint(Ticket ticket, double new_volume,
                                                         const MonitorAccountKey& account_key) {
    if (ticket <= 0 || !std::isfinite(new_volume) || new_volume < 0 || !_hint_applies(account_key))
        return;
    const EpochMillis now = _parts.clock.now_ms() / 1000 * 1000;
    std::vector<PositionRow> rows = _parts.book.positions();
    bool changed = false;
    for (PositionRow& row : rows) {
        if (row.ticket != ticket)
            continue;
        row.volume = new_volume;
        row.time_update_msc = now;
        changed = true;
    }
    if (!changed)
        return;
    broker_partial_trace(
        "windows.local_position_volume_hint.apply",
        {{"ticket", ticket}, {"new_volume", new_volume}, {"rows_count", rows.size()}});
    _parts.book.set_positions(std::move(rows));
    const MonitorAccountKey key = _parts.selection.monitor_account_key();
    guarded_call("show the hinted volume",
                 [&] { _steps->set_position_line_volume(key, ticket, new_volume); });
    _parts.book.notify_changed();
}

void LiveTradesMonitor::apply_local_position_level_hint(Ticket ticket, std::optional<double> sl,
                                                        std::optional<double> tp,
                                                        const MonitorAccountKey& account_key) {
    if (ticket <= 0 || !_hint_applies(account_key))
        return;
    const EpochMillis now = _parts.clock.now_ms() / 1000 * 1000;
    std::vector<PositionRow> rows = _parts.book.positions();
    bool changed = false;
    for (PositionRow& row : rows) {
        if (row.ticket != ticket)
            continue;
        row.sl = level_or_none(sl);
        row.tp = level_or_none(tp);
        row.time_update_msc = now;
        changed = true;
    }
    if (!changed)
        return;
    _parts.book.set_positions(std::move(rows));
    _parts.book.notify_changed();
}

void LiveTradesMonitor::apply_local_position_open_hint(const PositionRow& hint,
                                                       const MonitorAccountKey& account_key) {
    const QString symbol = hint.symbol.trimmed().toUpper();
    if (hint.ticket <= 0 || symbol.isEmpty() || !_hint_applies(account_key))
        return;
    const EpochMillis now = _parts.clock.now_ms();
    PositionRow row = hint;
    row.symbol = symbol;
    row.price_open = hint.price_open != 0 ? hint.price_open : hint.price_current;
    row.price_current = hint.price_current > 0 ? hint.price_current : row.price_open;
    if (row.time_msc <= 0)
        row.time_msc = now;
    if (row.time_update_msc <= 0)
        row.time_update_msc = now;
    row.comment = hint.comment.trimmed();
    if (row.magic == 0)
        row.magic = DEFAULT_HINT_MAGIC;

    std::vector<PositionRow> rows = _parts.book.positions();
    bool replaced = false;
    for (PositionRow& cached : rows) {
        if (cached.ticket == row.ticket) {
            cached = row;
            replaced = true;
        }
    }
    if (!replaced)
        rows.push_back(row);
    _parts.book.set_positions(std::move(rows));
    _parts.book.notify_changed();
}

void LiveTradesMonitor::apply_local_position_closed_hint(Ticket ticket,
                                                         const MonitorAccountKey& account_key) {
    if (ticket <= 0 || !_hint_applies(account_key))
        return;
    std::vector<PositionRow> rows = _parts.book.positions();
    const auto removed =
        std::erase_if(rows, [&](const PositionRow& row) { return row.ticket == ticket; });
    if (removed == 0)
        return;
    broker_partial_trace("windows.local_position_closed_hint.apply",
                         {{"ticket", ticket}, {"remaining_count", rows.size()}});
    _parts.book.set_positions(std::move(rows));
    const MonitorAccountKey key = _parts.selection.monitor_account_key();
    guarded_call("remove the closed lines", [&] {
        if (_steps->has_trade_lines())
            _steps->remove_position_lines(ticket, key);
    });
    // The next poll finds the position already gone and sees no close, so the closed trade is
    // fetched from here.
    guarded_call("refresh the trade history", [&] {
        _steps->schedule_trade_history_auto_refresh("position.closed", CLOSE_REFRESH_DELAY);
    });
    _parts.book.notify_changed();
}

} // namespace morvane
