/*
 * Turns the opening and closing times of a broker account's trades into UTC, in place, and keeps
 * the broker's reading as text. Each time is wrapped in a small JSON record, enriched by
 * BrokerTime, and read back from fields named after the prefix.
 */
#include "trading/history/history_broker_clock.h"

#include "base/core/json.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_texts.h"

namespace morvane {
namespace {

// One of the two times of a row, in UTC, and the broker's reading as a text.
void enrich_time(BrokerTime& broker_time, const MonitorAccountKey& account, const QString& prefix,
                 EpochMillis& time_msc, QString& broker_text) {
    if (time_msc <= 0)
        return;
    const std::string p = prefix.toStdString();
    const Json row{{p, time_msc / 1000}, {p + "_msc", time_msc}};
    const Json enriched = broker_time.enrich_time_fields_for_row(row, account, prefix);
    if (const auto raw = as_number(field(enriched, p + "_broker_raw")))
        broker_text = format_broker_raw_time_text(*raw);
    // Overwrites the input, so rows must pass through only once: a second pass would feed a UTC
    // value in as broker time.
    if (const auto utc = as_integer(field(enriched, p + "_msc_utc")); utc && *utc > 0)
        time_msc = *utc;
}

} // namespace

void BrokerHistoryClock::enrich(std::vector<HistoryRow>& rows, const MonitorAccountKey& account) {
    if (!_broker_time.context_is_broker(account))
        return;
    for (HistoryRow& row : rows) {
        enrich_time(_broker_time, account, "open_time", row.trade.open_time_msc,
                    row.open_time_broker_text);
        enrich_time(_broker_time, account, "close_time", row.trade.close_time_msc,
                    row.close_time_broker_text);
    }
}

} // namespace morvane
