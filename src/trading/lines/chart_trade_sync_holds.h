// Keeps a chart's trade lines still while the trader drags one of them: from the start of a drag
// until a moment after its end, the chart's trade sync waits.
#pragma once

#include "base/core/clock.h"

#include <QString>
#include <map>
#include <set>

namespace morvane {

class ChartTradeSyncHolds {
public:
    static constexpr Millis HOLD_AT_START = 900ms;
    static constexpr Millis HOLD_AFTER_END = 650ms;

    explicit ChartTradeSyncHolds(const Clock& clock) : _clock(clock) {}

    // Only the drags of trade lines count; the tools' own modes are ignored.
    void on_trade_tool_mode_changed(int chart_id, const QString& mode, bool active);
    bool is_suspended(int chart_id) const;

private:
    struct ChartHold {
        std::set<QString> modes;
        Millis until{0}; // Monotonic, so that a clock set back does not freeze the chart.
    };

    const Clock& _clock;
    std::map<int, ChartHold> _charts;
};

} // namespace morvane
