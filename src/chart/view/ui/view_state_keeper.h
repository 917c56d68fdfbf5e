// Reports a chart's zoom and pan once they have come to rest, and holds a saved one for the next
// bars.
#pragma once

#include "base/core/scheduler.h"
#include "chart/series/view_range.h"

#include <QObject>
#include <optional>

namespace morvane {

class ChartCanvas;

class ViewStateKeeper : public QObject {
    Q_OBJECT

public:
    ViewStateKeeper(ChartCanvas& canvas, Scheduler& scheduler);

    QString state_json() const;
    void set_report_delay(Millis delay);
    void queue_report();

    // A change of symbol or timeframe drops the pending state.
    void set_pending(const QString& state_json) { _pending = state_json.trimmed(); }
    // Its window on the bars now held; nothing when there are none or the state is unusable.
    std::optional<ViewRange> pending_range() const;
    // The same, and forgets the state once there were bars to try it on.
    std::optional<ViewRange> take_pending_range();

Q_SIGNALS:
    void view_state_changed(const QString& symbol, const QString& timeframe,
                            const QString& state_json);

private:
    void _report();

    ChartCanvas& _canvas;
    QString _pending;
    Millis _report_delay = 500ms;
    Timer _report_timer;
};

} // namespace morvane
