// Lists the time zones with their offsets, and also takes a zone that is typed in.
#pragma once

#include "base/core/time_units.h"

#include <QComboBox>

namespace morvane {

class TimeZoneComboBox : public QComboBox {
    Q_OBJECT

public:
    // The offsets are those at the given time.
    explicit TimeZoneComboBox(EpochSeconds now, QWidget* parent = nullptr);

    // Never empty.
    QString zone_id() const;
    void set_zone_id(const QString& zone_id);

private:
    void _add_zones(const QStringList& zone_ids);

    EpochSeconds _now;
};

} // namespace morvane
