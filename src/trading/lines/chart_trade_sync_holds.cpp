/*
 * Holds back a chart's trade sync with a set of running drag modes and an end time on the
 * monotonic clock. Mode changes update both; is_suspended only reads them.
 */
#include "trading/lines/chart_trade_sync_holds.h"

#include <algorithm>

namespace morvane {

void ChartTradeSyncHolds::on_trade_tool_mode_changed(int chart_id, const QString& mode_text,
                                                     bool active) {
    const QString mode = mode_text.trimmed().toLower();
    if (chart_id <= 0 ||
        (mode != "trade_line_drag" && mode != "trade_bracket_drag" && mode != "pending_line_drag"))
        return;
    ChartHold& hold = _charts[chart_id];
    const Millis now = _clock.monotonic();
    if (active) {
        hold.modes.insert(mode);
        hold.until = std::max(hold.until, now + HOLD_AT_START);
        return;
    }
    hold.modes.erase(mode);
    // While another drag runs, the hold stays open. The last end replaces the time set at the
    // start: a drag from 0 to 100 ms holds until 750 ms, not 900.
    if (hold.modes.empty())
        hold.until = now + HOLD_AFTER_END;
}

bool ChartTradeSyncHolds::is_suspended(int chart_id) const {
    const auto it = _charts.find(chart_id);
    if (chart_id <= 0 || it == _charts.end())
        return false;
    return !it->second.modes.empty() || it->second.until > _clock.monotonic();
}

} // namespace morvane
