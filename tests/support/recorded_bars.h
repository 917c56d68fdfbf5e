// Recorded EURUSD bars of a real broker. They are not ours to publish, so they lie outside the
// repository (the CMake option MORVANE_RECORDED_BARS_DIR); a test skips when they are missing.
#pragma once

#include "base/core/time_units.h"

#include <QString>
#include <vector>

namespace morvane {

struct RecordedBar {
    EpochSeconds broker_time;
    double open, high, low, close, volume;
};

// `name` is "EURUSD_M1.csv" or "EURUSD_H1.csv". Both give an empty answer for a missing file.
QString recorded_bars_file(const QString& name);
std::vector<RecordedBar> read_recorded_bars(const QString& name);

} // namespace morvane
