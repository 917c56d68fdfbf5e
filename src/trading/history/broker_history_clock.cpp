#include "trading/history/broker_history_clock.h"

#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_texts.h"

namespace morvane {

void BrokerHistoryClock::enrich(std::vector<HistoryRow>& rows, const MonitorAccountKey& account) {
    if (!_time.context_is_broker(account))
        return;
    for (HistoryRow& row : rows) {
        for (auto [time_msc, broker_text] :
             {std::pair{&row.trade.open_time_msc, &row.open_time_broker_text},
              std::pair{&row.trade.close_time_msc, &row.close_time_broker_text}}) {
            if (*time_msc <= 0)
                continue;
            const Json placed =
                _time.enrich_time_fields_for_row(Json{{"time_msc", *time_msc}}, account, "time");
            const auto raw = as_number(field(placed, "time_broker_raw"));
            if (!raw)
                continue;
            *broker_text = format_broker_raw_time_text(*raw);
            *time_msc = as_integer(field(placed, "time_msc")).value_or(*time_msc);
        }
    }
}

} // namespace morvane
