// A small chart on which a harness shows what a reader made of its input: a number that reads well
// can still overflow or never finish when it is painted.
#pragma once

#include "chart/view/ui/native_chart_view.h"
#include "support/fake_time.h"

namespace morvane::fuzz {

class ScratchChart {
public:
    ScratchChart();

    // The view without drawings, on the hour of one-minute bars before the clock's time.
    NativeChartView& fresh_view();
    void paint();

private:
    FakeClock _clock;
    FakeScheduler _scheduler{_clock};
    NativeChartView _view{_clock, _scheduler};
};

} // namespace morvane::fuzz
