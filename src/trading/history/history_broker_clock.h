// The broker's clock for closed trades: a broker account's deal times are its server's, and the
// history shows them in UTC with the broker's own reading beside them.
#pragma once

#include "trading/history/trade_history.h"

namespace morvane {

class BrokerTime;

class BrokerHistoryClock final : public HistoryBrokerClock {
public:
    explicit BrokerHistoryClock(BrokerTime& broker_time) : _broker_time(broker_time) {}

    // Rows of any other account stay as they are; so do the times of a broker account whose
    // offset is not known yet.
    void enrich(std::vector<HistoryRow>& rows, const MonitorAccountKey& account) override;

private:
    BrokerTime& _broker_time;
};

} // namespace morvane
