// The control channel's reports, merged into the one snapshot that everybody else reads.
#pragma once

#include "base/core/clock.h"
#include "data/feeds/control_snapshot.h"

#include <QObject>

namespace morvane {

// It knows no network: DpControlSession fills it from the data proxy.
class ControlReports : public QObject {
    Q_OBJECT

public:
    explicit ControlReports(const Clock& clock, QObject* parent = nullptr);

    void apply_report(const ControlSnapshot& report);

    const ControlSnapshot& snapshot() const { return _snapshot; }

    // The broker's clock in the latest time report; 0 when none has come.
    EpochMillis latest_broker_time_msc() const;
    // How long ago the current time report first arrived; a repeated one does not count as new.
    Millis storage_time_age() const;

Q_SIGNALS:
    // After every report, with all parts that are known.
    void snapshot_changed(const morvane::ControlSnapshot& snapshot);

private:
    const Clock& _clock;
    ControlSnapshot _snapshot;
    Millis _storage_time_arrived{0};
};

} // namespace morvane
