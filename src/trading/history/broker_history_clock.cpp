#include "trading/history/broker_history_clock.h"

#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_texts.h"

namespace morvane {

void BrokerHistoryClock::enrich(std::vector<HistoryRow>& rows, const MonitorAccountKey& account) {
    if (!_time.context_is_broker(account))
        return;
    // The clock is read once for all the rows: a thousand trades made two thousand reads of it.
    const auto offset = _time.chart_offset(account);
    if (!offset)
        return;
    for (HistoryRow& row : rows) {
        for (auto [time_msc, broker_text] :
             {std::pair{&row.trade.open_time_msc, &row.open_time_broker_text},
              std::pair{&row.trade.close_time_msc, &row.close_time_broker_text}}) {
            const auto placed = BrokerTime::place_time_msc(*time_msc, *offset);
            if (!placed)
                continue;
            *broker_text = format_broker_raw_time_text(double(placed->broker_raw));
            *time_msc = placed->utc_msc;
        }
    }
}

} // namespace morvane
