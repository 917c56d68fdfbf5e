// Writes a chart's times in the zone that the user chose.
#pragma once

#include "base/platform/time_zones.h"
#include "chart/series/time_index.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <span>

namespace morvane {

class DisplayTime {
public:
    // A text that names no zone shows the system's local time.
    explicit DisplayTime(const QString& zone_id = SYSTEM_ZONE_ID);

    const QString& zone_id() const { return _zone.id; }

    std::optional<QDateTime> datetime(EpochSeconds time) const;
    // "2024-03-05 14:30"; empty for a time that has no date.
    QString crosshair_text(EpochSeconds time) const;

    // One label for each tick, coarser the more time the window `x` spans.
    QStringList axis_labels(std::span<const double> ticks, const TimeIndex& index, Range x) const;

private:
    // A pan shows the same ticks again: each time's day and texts, as they were worked out.
    struct Shown {
        QDate day;
        QHash<QString, QString> texts; // By pattern.
    };
    Shown* _shown(EpochSeconds time) const;

    ResolvedZone _zone;
    mutable QHash<EpochSeconds, Shown> _shown_times;
    // The crosshair's time, asked again as the pointer passes over a bar again.
    mutable QHash<EpochSeconds, QString> _crosshair_texts;
};

} // namespace morvane
