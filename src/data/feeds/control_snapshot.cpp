/*
 * Copies the parts that a report carries; no report can clear a part that is already known.
 */
#include "data/feeds/control_snapshot.h"

namespace morvane {

void ControlSnapshot::merge(const ControlSnapshot& report) {
    if (report.storage_state)
        storage_state = report.storage_state;
    if (report.storage_time)
        storage_time = report.storage_time;
    if (report.catalog)
        catalog = report.catalog;
}

} // namespace morvane
