// Which source the charts take their bars from, and why.
#pragma once

#include <QString>

namespace morvane {

inline const QString CHART_SOURCE_MORVANE = "morvane_server";

struct ChartSourceDecision {
    QString key;
    QString display;
    QString reason;
    bool fallback = false;

    bool operator==(const ChartSourceDecision&) const = default;
};

} // namespace morvane
