// Minutes that were recorded, or that a test has written, at the times they were given.
#pragma once

#include "base/core/result.h"
#include "standin/market/minute_source.h"

namespace morvane::standin {

class RecordedMinutes : public MinuteSource {
public:
    // Oldest first, and not empty.
    explicit RecordedMinutes(std::vector<BrokerBar> minutes) : _minutes(std::move(minutes)) {}

    Days days(BrokerSeconds now) const override;
    std::vector<BrokerBar> minutes_of(BrokerSeconds day_start) const override;

private:
    std::vector<BrokerBar> _minutes;
};

// Reads lines of "YYYY.MM.DD,HH:MM,open,high,low,close,tick volume" on the broker's clock, oldest
// first and without a header. A failure names the file and the line.
Result<std::vector<BrokerBar>> read_minutes_file(const QString& path);

} // namespace morvane::standin
