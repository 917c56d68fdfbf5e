// What the data proxy's control channel reports: the state of its storage, its clock, its catalog.
#pragma once

#include "base/core/time_units.h"

#include <QString>
#include <optional>

namespace morvane {

// The data proxy's clock. Stamps are 0 and texts empty when they were not sent.
struct StorageTime {
    EpochMillis broker_time_msc = 0;
    QString broker_time_text;
    QString utc_time; // of the proxy's reference tick, in ISO form
    // Broker clock minus UTC. Absent only in the record that is seeded from the proxy's report.
    std::optional<int> broker_offset_minutes;
    QString symbol;
    QString updated_at;
    // From "utc_time_msc", "utc_time_ms", "tick_time_us" or "tick_time_msc", which are optional.
    EpochMillis utc_time_msc = 0;

    bool operator==(const StorageTime&) const = default;
};

struct StorageState {
    QString state; // "ready" while history can be served
    QString detail;

    bool operator==(const StorageState&) const = default;
};

struct CatalogState {
    QString revision;
    int symbol_count = 0;

    bool operator==(const CatalogState&) const = default;
};

struct ControlSnapshot {
    std::optional<StorageState> storage_state;
    std::optional<StorageTime> storage_time;
    std::optional<CatalogState> catalog;

    // A report replaces only the parts that it carries.
    void merge(const ControlSnapshot& report);

    bool operator==(const ControlSnapshot&) const = default;
};

} // namespace morvane
