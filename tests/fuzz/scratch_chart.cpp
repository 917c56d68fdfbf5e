/*
 * Reuses one shown view for many inputs: fresh_view() resets it, and paint() runs due timers,
 * draws it and delivers queued calls and deletions.
 */
#include "scratch_chart.h"

#include <QCoreApplication>

namespace morvane::fuzz {
namespace {

constexpr int BAR_COUNT = 60;

Bars plain_bars() {
    Bars bars;
    for (int age = BAR_COUNT; age > 0; --age) {
        // The age falls from 60 to 1, so the bars ascend and end one minute before the clock's
        // start.
        const EpochSeconds time = FakeClock::DEFAULT_START - age * SECONDS_PER_MINUTE;
        bars.push_back({time, time, 1.101, 1.108, 1.1, 1.105, 10.0});
    }
    return bars;
}

} // namespace

ScratchChart::ScratchChart() {
    _view.resize(480, 320);
    _view.set_context("EURUSD", "M1");
    _view.set_price_precision(5, 0.00001);
    _view.show();
    QCoreApplication::processEvents();
}

NativeChartView& ScratchChart::fresh_view() {
    _view.set_drawings_state({});
    _view.set_pending_view_state({});
    _view.set_candles(plain_bars());
    _view.reset_view_to_chart_end(BAR_COUNT);
    return _view;
}

void ScratchChart::paint() {
    _scheduler.advance(1s);
    _view.grab();
    // Queued calls go first, as one may call deleteLater; the next send frees such objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace morvane::fuzz
