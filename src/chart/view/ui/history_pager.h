// Asks for older bars when the window nears the first one, and puts the answer in without moving
// the picture.
#pragma once

#include "base/core/scheduler.h"
#include "chart/series/lazy_history_policy.h"
#include "data/market/candle_payload.h"

#include <QObject>
#include <QStringList>

namespace morvane {

class ChartCanvas;
class ChartNavigator;

// One request is in flight at a time. It has no time-out: the host answers each with bars or an
// error.
class HistoryPager : public QObject {
    Q_OBJECT

public:
    HistoryPager(ChartCanvas& canvas, ChartNavigator& navigator, Scheduler& scheduler);

    void maybe_request();
    void prepend(const Bars& bars, const QString& request_id, bool has_more);
    void request_failed() { _state.in_flight = false; }

    void suspend(Millis duration);
    // For a new series, which has a past of its own.
    void start_over();

Q_SIGNALS:
    // The receiver may answer before it returns.
    void history_before_requested(const QString& symbol, const QString& timeframe,
                                  morvane::EpochSeconds before, int count,
                                  const QString& request_id);
    void lazy_render_complete(const QString& request_id);

private:
    void _forget_request();
    void _report_after_paint(const QString& request_id);
    void _report_answers();

    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    LazyState _state;
    int _request_number = 0;
    Timer _resume;
    QStringList _unreported_answers;
    Timer _report_without_paint;
};

} // namespace morvane
