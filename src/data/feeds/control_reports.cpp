/*
 * Merges each report into one snapshot and notes on the monotonic clock when its time part last
 * changed, which gives that part an age.
 */
#include "data/feeds/control_reports.h"

namespace morvane {

ControlReports::ControlReports(const Clock& clock, QObject* parent)
    : QObject(parent), _clock(clock) {}

void ControlReports::apply_report(const ControlSnapshot& report) {
    // Compared before the merge; afterwards both would be equal and no arrival would be noted.
    if (report.storage_time && report.storage_time != _snapshot.storage_time)
        _storage_time_arrived = _clock.monotonic();
    _snapshot.merge(report);
    Q_EMIT snapshot_changed(_snapshot);
}

EpochMillis ControlReports::latest_broker_time_msc() const {
    return _snapshot.storage_time ? _snapshot.storage_time->broker_time_msc : 0;
}

Millis ControlReports::storage_time_age() const {
    return _snapshot.storage_time ? _clock.monotonic() - _storage_time_arrived : 0ms;
}

} // namespace morvane
