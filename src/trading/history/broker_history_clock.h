// The history of a broker account on the broker's clock: deal times arrive as the broker's wall
// clock, and each trade's times become UTC with the broker's reading kept beside them.
#pragma once

#include "trading/history/trade_history.h"

namespace morvane {

class BrokerTime;

class BrokerHistoryClock final : public HistoryBrokerClock {
public:
    explicit BrokerHistoryClock(BrokerTime& time) : _time(time) {}

    // Other accounts' rows pass unchanged, and so does a time that cannot be placed yet.
    void enrich(std::vector<HistoryRow>& rows, const MonitorAccountKey& account) override;

private:
    BrokerTime& _time;
};

} // namespace morvane
